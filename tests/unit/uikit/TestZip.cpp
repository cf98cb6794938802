/*
 * Builds a ZIP archive entirely in memory by giving minizip a set of file callbacks that all act
 * on one Sink, a growable byte vector with a cursor. MakeZip installs the callbacks, opens the
 * archive in create mode, writes each entry either stored or deflated, then closes the archive and
 * returns the Sink's bytes. Any minizip failure throws std::runtime_error naming the step or
 * entry.
 */
#include "TestZip.h"

#include <cstring>
#include <stdexcept>

#include "zip.h"

namespace uikit_test {

namespace {

// The in-memory file: bytes holds the archive written so far, and pos is the cursor that reads,
// writes and seeks move.
struct Sink {
    std::vector<uint8_t> bytes;
    uint64_t pos = 0;
};

// The opaque pointer set in funcs is returned as the stream handle, so every later callback
// receives the Sink; the file name and mode are ignored.
voidpf ZCALLBACK SinkOpen(voidpf opaque, const void*, int) { return opaque; }
uLong ZCALLBACK SinkRead(voidpf, voidpf stream, void* buf, uLong size) {
    auto* s = static_cast<Sink*>(stream);
    uLong n = static_cast<uLong>(std::min<uint64_t>(size, s->bytes.size() - s->pos));
    std::memcpy(buf, s->bytes.data() + s->pos, n);
    s->pos += n;
    return n;
}
uLong ZCALLBACK SinkWrite(voidpf, voidpf stream, const void* buf, uLong size) {
    auto* s = static_cast<Sink*>(stream);
    // A write past the end grows the vector first. Writing 4 bytes at pos 10 into 12 bytes resizes
    // to 14, overwrites 2 bytes and appends 2.
    if (s->pos + size > s->bytes.size()) s->bytes.resize(s->pos + size);
    std::memcpy(s->bytes.data() + s->pos, buf, size);
    s->pos += size;
    return size;
}
ZPOS64_T ZCALLBACK SinkTell(voidpf, voidpf stream) { return static_cast<Sink*>(stream)->pos; }
long ZCALLBACK SinkSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* s = static_cast<Sink*>(stream);
    // The origin picks the base (cursor, end of data, otherwise the start), and the offset is
    // added to it; 0 reports success.
    uint64_t base = origin == ZLIB_FILEFUNC_SEEK_CUR ? s->pos : origin == ZLIB_FILEFUNC_SEEK_END ? s->bytes.size() : 0;
    s->pos = base + offset;
    return 0;
}
int ZCALLBACK SinkClose(voidpf, voidpf) { return 0; }
int ZCALLBACK SinkError(voidpf, voidpf) { return 0; }

}  // namespace

std::vector<uint8_t> MakeZip(const std::vector<ZipEntry>& entries) {
    Sink sink;
    zlib_filefunc64_def funcs{};
    funcs.zopen64_file = SinkOpen;
    funcs.zread_file = SinkRead;
    funcs.zwrite_file = SinkWrite;
    funcs.ztell64_file = SinkTell;
    funcs.zseek64_file = SinkSeek;
    funcs.zclose_file = SinkClose;
    funcs.zerror_file = SinkError;
    funcs.opaque = &sink;
    // The name "mem" only reaches SinkOpen, which ignores it.
    zipFile zip = zipOpen2_64("mem", APPEND_STATUS_CREATE, nullptr, &funcs);
    if (!zip) throw std::runtime_error("zipOpen2_64 failed");
    for (const ZipEntry& e : entries) {
        zip_fileinfo info{};
        // Stored entries pass method 0 and level 0; the others are deflated at the default level.
        if (zipOpenNewFileInZip64(zip, e.path.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  e.stored ? 0 : Z_DEFLATED, e.stored ? 0 : Z_DEFAULT_COMPRESSION, 0) != ZIP_OK ||
            zipWriteInFileInZip(zip, e.bytes.data(), static_cast<unsigned>(e.bytes.size())) != ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK)
            throw std::runtime_error("writing " + e.path + " failed");
    }
    // zipClose writes the archive's trailing directory; only after it do the Sink's bytes form a
    // complete archive.
    if (zipClose(zip, nullptr) != ZIP_OK) throw std::runtime_error("zipClose failed");
    return sink.bytes;
}

}  // namespace uikit_test
