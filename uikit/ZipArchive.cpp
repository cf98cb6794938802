/*
 * Reads entries of an in-memory ZIP by giving minizip file callbacks that treat the caller's
 * buffer as a read-only file. Each public call opens the archive afresh over a MemoryStream on its
 * own stack, so nothing is kept between calls and UnzOwner closes the handle before the call
 * returns. The caller's stream only seeds the copies that MemOpen hands to minizip, which reads
 * through them until MemClose frees them. Paths are normalised before lookup and matched
 * case-sensitively.
 */
#include "uikit/ZipArchive.h"

#include <cstring>
#include <memory>
#include <new>

#include "unzip.h"

namespace uikit {

namespace {

// The stream minizip reads through: a window on the caller's bytes.
struct MemoryStream {
    // Start of the caller's archive bytes; nothing is ever written through it.
    const uint8_t* data;
    uint64_t size;
    // Read position; MemSeek and MemRead keep it within 0..size.
    uint64_t pos;
};

voidpf ZCALLBACK MemOpen(voidpf opaque, const void*, int mode) {
    // Only pure read opens are served; a write or append request gets nullptr, which minizip
    // treats as a failed open. The file name argument is ignored.
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    auto* source = static_cast<MemoryStream*>(opaque);
    // Each open gets a copy of the source window whose position starts at 0.
    return new (std::nothrow) MemoryStream{source->data, source->size, 0};  // no exception through zlib's C code
}

uLong ZCALLBACK MemRead(voidpf, voidpf stream, void* buf, uLong size) {
    auto* s = static_cast<MemoryStream*>(stream);
    // Bytes left to read. With size 100, pos 90 and a request of 16, 10 bytes are copied and pos
    // becomes 100, so the next read returns 0, which is end of file.
    uint64_t left = s->size - s->pos;
    uLong n = static_cast<uLong>(left < size ? left : size);
    std::memcpy(buf, s->data + s->pos, n);
    s->pos += n;
    return n;
}

// Writes are refused by reporting zero bytes written.
uLong ZCALLBACK MemWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK MemTell(voidpf, voidpf stream) { return static_cast<MemoryStream*>(stream)->pos; }

long ZCALLBACK MemSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* s = static_cast<MemoryStream*>(stream);
    uint64_t base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
        case ZLIB_FILEFUNC_SEEK_CUR: base = s->pos; break;
        case ZLIB_FILEFUNC_SEEK_END: base = s->size; break;
        default: return -1;
    }
    // Written as a subtraction so that base + offset cannot overflow. Seeking to exactly size is
    // allowed, but offset 5 from SEEK_END fails with -1 and leaves pos unchanged.
    if (offset > s->size - base) return -1;
    s->pos = base + offset;
    return 0;
}

int ZCALLBACK MemClose(voidpf, voidpf stream) {
    delete static_cast<MemoryStream*>(stream);
    return 0;
}

// No stream error is reported here; failures surface through the read and seek results instead.
int ZCALLBACK MemError(voidpf, voidpf) { return 0; }

struct UnzCloser {
    void operator()(void* z) const { unzClose(z); }
};
using UnzOwner = std::unique_ptr<void, UnzCloser>;

// Opens the archive; `source` must outlive the handle (minizip keeps the opaque pointer).
UnzOwner Open(MemoryStream& source) {
    zlib_filefunc64_def funcs{};
    funcs.zopen64_file = MemOpen;
    funcs.zread_file = MemRead;
    funcs.zwrite_file = MemWrite;
    funcs.ztell64_file = MemTell;
    funcs.zseek64_file = MemSeek;
    funcs.zclose_file = MemClose;
    funcs.zerror_file = MemError;
    funcs.opaque = &source;
    // The name only reaches MemOpen, which ignores it. When the bytes are not an archive,
    // unzOpen2_64 returns nullptr and the owner is empty.
    return UnzOwner(unzOpen2_64("skin", &funcs));
}

// For example "\\img\\a.png" becomes "img/a.png". A path made only of separators becomes "", which
// the callers treat as not found.
std::string Normalise(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    size_t start = out.find_first_not_of('/');
    return start == std::string::npos ? std::string() : out.substr(start);
}

}  // namespace

std::vector<std::string> ZipArchive::List() const {
    std::vector<std::string> names;
    if (Empty()) return names;
    MemoryStream source{data_, size_, 0};
    UnzOwner zip = Open(source);
    if (!zip) return names;
    // The walk ends at the first result other than UNZ_OK, including the end of the entry list.
    for (int rc = unzGoToFirstFile(zip.get()); rc == UNZ_OK; rc = unzGoToNextFile(zip.get())) {
        unz_file_info64 info{};
        char name[1024];
        if (unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        std::string entry(name);
        // Folder entries end in '/', so they are left out.
        if (!entry.empty() && entry.back() != '/') names.push_back(entry);
    }
    return names;
}

bool ZipArchive::Exists(std::string_view path) const {
    if (Empty()) return false;
    std::string name = Normalise(path);
    if (name.empty()) return false;
    MemoryStream source{data_, size_, 0};
    UnzOwner zip = Open(source);
    // Case-sensitive, as the paths in layouts and the program are written exactly.
    return zip && unzLocateFile(zip.get(), name.c_str(), 1) == UNZ_OK;
}

std::optional<std::vector<uint8_t>> ZipArchive::Read(std::string_view path) const {
    if (Empty()) return std::nullopt;
    std::string name = Normalise(path);
    if (name.empty()) return std::nullopt;
    MemoryStream source{data_, size_, 0};
    UnzOwner zip = Open(source);
    if (!zip || unzLocateFile(zip.get(), name.c_str(), 1) != UNZ_OK) return std::nullopt;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return std::nullopt;
    // The declared size only sizes the first allocation (bounded); the data decides.
    std::vector<uint8_t> bytes;
    // A declared size of 64 MiB or more reserves nothing, so a false header cannot force a huge
    // allocation; the vector then grows only with the bytes actually inflated.
    bytes.reserve(static_cast<size_t>(info.uncompressed_size < (64u << 20) ? info.uncompressed_size : 0));
    if (unzOpenCurrentFile(zip.get()) != UNZ_OK) return std::nullopt;
    uint8_t buf[16384];
    bool ok = true;
    for (;;) {
        int n = unzReadCurrentFile(zip.get(), buf, sizeof buf);
        // A negative count is a read or inflate error; 0 means the entry is exhausted.
        if (n < 0) { ok = false; break; }
        if (n == 0) break;
        bytes.insert(bytes.end(), buf, buf + n);
    }
    // unzCloseCurrentFile reports a CRC mismatch once the whole entry was read.
    if (unzCloseCurrentFile(zip.get()) != UNZ_OK) ok = false;
    if (!ok) return std::nullopt;
    return bytes;
}

}  // namespace uikit
