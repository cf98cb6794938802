/*
 * Loads skin images on first request and keeps them for the cache's life. Get looks the path up
 * first, otherwise reads the bytes from the archive and decodes them through Decode. The result is
 * stored even when it is nullptr, so a missing or broken image is logged once and never retried.
 */
#include "uikit/ImageCache.h"

#include <shlwapi.h>

#include "uikit/UiLog.h"
#include "uikit/Win32Owners.h"

namespace uikit {

namespace {

// Decodes from a memory stream, then redraws the image into a fresh 32bpp premultiplied bitmap, so
// the returned bitmap does not depend on the stream, which is released when this function returns.
std::unique_ptr<Gdiplus::Bitmap> Decode(const std::string& path, const std::vector<uint8_t>& bytes) {
    ComPtr<IStream> stream(SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size())));
    if (!stream) {
        LogWin32Error("SHCreateMemStream failed for " + path, GetLastError());
        return nullptr;
    }
    std::unique_ptr<Gdiplus::Bitmap> decoded(Gdiplus::Bitmap::FromStream(stream.Get()));
    if (!decoded || decoded->GetLastStatus() != Gdiplus::Ok) {
        Log(LogLevel::Warn, "image does not decode: " + path);
        return nullptr;
    }
    // GDI+ may read the stream lazily: copy into a bitmap of our own while it is alive.
    auto copy = std::make_unique<Gdiplus::Bitmap>(static_cast<INT>(decoded->GetWidth()),
                                                  static_cast<INT>(decoded->GetHeight()), PixelFormat32bppPARGB);
    if (copy->GetLastStatus() != Gdiplus::Ok) return nullptr;
    {
        Gdiplus::Graphics g(copy.get());
        // SourceCopy writes the decoded pixels, alpha included, instead of blending them over the
        // new bitmap's initial content.
        g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
        g.DrawImage(decoded.get(), 0, 0, static_cast<INT>(decoded->GetWidth()), static_cast<INT>(decoded->GetHeight()));
    }
    return copy;
}

}  // namespace

Gdiplus::Bitmap* ImageCache::Get(const std::string& path) {
    auto it = images_.find(path);
    if (it != images_.end()) return it->second.get();
    std::unique_ptr<Gdiplus::Bitmap> image;
    if (auto bytes = archive_.Read(path)) image = Decode(path, *bytes);
    else Log(LogLevel::Warn, "image not in the skin: " + path);
    // The find above failed, so this emplace inserts; std::map nodes do not move, so the returned
    // pointer stays valid while the cache lives.
    return images_.emplace(path, std::move(image)).first->second.get();
}

}  // namespace uikit
