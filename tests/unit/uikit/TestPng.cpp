/*
 * Builds PNG test images with GDI+, which must already be started. MakePng fills a bitmap with one
 * ARGB colour, encodes it into a memory stream and returns the encoded bytes. SavePng writes a
 * given bitmap to a file. Both look up the encoder through PngEncoder, which throws when no PNG
 * encoder is registered.
 */
#include "TestPng.h"

#include <shlwapi.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "uikit/GdiplusInclude.h"
#include "uikit/Win32Owners.h"

namespace uikit_test {

namespace {

CLSID PngEncoder() {
    UINT count = 0, bytes = 0;
    // The first call gives the size, and the second fills the buffer with the codec array followed
    // by the strings it points into. This is why the buffer must outlive the loop.
    Gdiplus::GetImageEncodersSize(&count, &bytes);
    std::vector<uint8_t> buffer(bytes);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, bytes, codecs);
    for (UINT i = 0; i < count; ++i)
        if (std::wstring(codecs[i].MimeType) == L"image/png") return codecs[i].Clsid;
    throw std::runtime_error("no PNG encoder");
}

}  // namespace

std::string MakePng(int w, int h, uint32_t argb) {
    Gdiplus::Bitmap bitmap(w, h, PixelFormat32bppARGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bitmap.SetPixel(x, y, Gdiplus::Color(static_cast<Gdiplus::ARGB>(argb)));
    uikit::ComPtr<IStream> stream(SHCreateMemStream(nullptr, 0));
    CLSID png = PngEncoder();
    // Throws if the stream cannot be created or encoding fails, so a test never receives partial
    // bytes.
    if (!stream || bitmap.Save(stream.Get(), &png, nullptr) != Gdiplus::Ok) throw std::runtime_error("PNG save failed");
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    std::string out(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
    LARGE_INTEGER zero{};
    // Writing left the stream position at its end, so it is moved back to the start before
    // reading. The result is then cut to the bytes actually read.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    stream->Read(out.data(), static_cast<ULONG>(out.size()), &read);
    out.resize(read);
    return out;
}

bool SavePng(Gdiplus::Bitmap& bitmap, const std::wstring& path) {
    const CLSID png = PngEncoder();
    return bitmap.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
}

}  // namespace uikit_test
