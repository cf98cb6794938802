#include "ZipReader.h"

#include <unzip.h>

#include <algorithm>
#include <cstring>

namespace skintest {
namespace {

// minizip's file interface over a byte string: the "file" is a cursor into it.
struct MemoryFile {
  const std::string* bytes;
  size_t pos;
};

voidpf ZCALLBACK OpenMemory(voidpf opaque, const char*, int) {
  return new MemoryFile{static_cast<const std::string*>(opaque), 0};
}

uLong ZCALLBACK ReadMemory(voidpf, voidpf stream, void* buf, uLong size) {
  auto* f = static_cast<MemoryFile*>(stream);
  size_t n = std::min<size_t>(size, f->bytes->size() - f->pos);
  std::memcpy(buf, f->bytes->data() + f->pos, n);
  f->pos += n;
  return static_cast<uLong>(n);
}

uLong ZCALLBACK WriteMemory(voidpf, voidpf, const void*, uLong) { return 0; }

long ZCALLBACK TellMemory(voidpf, voidpf stream) {
  return static_cast<long>(static_cast<MemoryFile*>(stream)->pos);
}

long ZCALLBACK SeekMemory(voidpf, voidpf stream, uLong offset, int origin) {
  auto* f = static_cast<MemoryFile*>(stream);
  size_t base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0
                : origin == ZLIB_FILEFUNC_SEEK_CUR ? f->pos
                                                   : f->bytes->size();
  if (offset > f->bytes->size() - base) return -1;
  f->pos = base + offset;
  return 0;
}

int ZCALLBACK CloseMemory(voidpf, voidpf stream) {
  delete static_cast<MemoryFile*>(stream);
  return 0;
}

int ZCALLBACK ErrorMemory(voidpf, voidpf) { return 0; }

}  // namespace

ZipContents ReadZip(const std::string& archive) {
  ZipContents out;
  zlib_filefunc_def io{OpenMemory, ReadMemory, WriteMemory, TellMemory, SeekMemory,
                       CloseMemory, ErrorMemory, const_cast<std::string*>(&archive)};
  unzFile zip = unzOpen2("skin", &io);
  if (!zip) {
    out.error = "not a ZIP archive";
    return out;
  }
  int rc = unzGoToFirstFile(zip);
  while (rc == UNZ_OK) {
    char name[512];
    unz_file_info info;
    if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
      out.error = "unreadable directory entry";
      break;
    }
    std::string data(info.uncompressed_size, '\0');
    int read = -1;
    if (unzOpenCurrentFile(zip) == UNZ_OK) {
      read = data.empty() ? 0 : unzReadCurrentFile(zip, data.data(), static_cast<unsigned>(data.size()));
      // Closing checks the CRC once the whole entry has been read.
      if (unzCloseCurrentFile(zip) != UNZ_OK) read = -1;
    }
    if (read != static_cast<int>(data.size())) {
      out.error = std::string("damaged entry ") + name;
      break;
    }
    if (!out.entries.emplace(name, std::move(data)).second) {
      out.error = std::string("duplicate entry ") + name;
      break;
    }
    rc = unzGoToNextFile(zip);
  }
  unzClose(zip);
  out.ok = out.error.empty() && rc == UNZ_END_OF_LIST_OF_FILE;
  if (!out.ok && out.error.empty()) out.error = "directory walk failed";
  return out;
}

}  // namespace skintest
