/*
 * Hashes a file's content with MD5, and optionally SHA-256, in a single pass. The path-based and
 * MD5-only entry points all lead to GetHandleDigests. It takes the file size once and then reads
 * exactly that many bytes in fixed blocks, feeding each block to both hashes. Any open, size or
 * read failure is logged and gives empty digests.
 */
#include "utils/FileMd5.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/UniqueHandle.h"
#include "utils/Md5.h"
#include "utils/Sha256.h"

namespace utils {
namespace {
// Bytes asked for per ReadFile; the heap buffer is allocated at this size.
constexpr DWORD kBlockSize = 65536;
}

std::wstring GetFileHexMd5(const std::wstring& path) { return GetFileDigests(path, false).md5; }

std::wstring GetHandleHexMd5(HANDLE file, const std::wstring& path) { return GetHandleDigests(file, path, false).md5; }

FileDigests GetFileDigests(const std::wstring& path, bool withSha256) {
  // With only read sharing, no other handle can open the file for writing while it is hashed.
  minilib::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    MLOG_ERROR(kTagUtils) << "open " << path << " failed." << minilib::ErrorCode(GetLastError());
    return {};
  }
  return GetHandleDigests(file.Get(), path, withSha256);
}

FileDigests GetHandleDigests(HANDLE file, const std::wstring& path, bool withSha256) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) {
    MLOG_ERROR(kTagUtils) << "get " << path << " file size failed." << minilib::ErrorCode(GetLastError());
    return {};
  }
  auto buffer = std::make_unique<uint8_t[]>(kBlockSize);
  Md5 md5;
  std::unique_ptr<Sha256> sha256;
  if (withSha256) sha256 = std::make_unique<Sha256>();
  // The size taken here bounds the loop, so bytes appended later are not hashed. For example,
  // 150000 bytes are read as 65536, 65536 and 18928.
  const uint64_t total = static_cast<uint64_t>(size.QuadPart);
  uint64_t done = 0;
  while (done < total) {
    const DWORD want = static_cast<DWORD>(std::min<uint64_t>(kBlockSize, total - done));
    DWORD got = 0;
    if (!ReadFile(file, buffer.get(), want, &got, nullptr)) {
      MLOG_ERROR(kTagUtils) << "read file buffer failed." << minilib::ErrorCode(GetLastError());
      return {};
    }
    if (got == 0) {
      // The file shrank while being read: its digest would describe no stable content.
      MLOG_ERROR(kTagUtils) << "read file buffer failed." << minilib::ErrorCode(ERROR_HANDLE_EOF);
      return {};
    }
    md5.Update(buffer.get(), got);
    if (sha256) sha256->Update(buffer.get(), got);
    std::memset(buffer.get(), 0, got);
    done += got;
  }
  // Md5Hex gives narrow text, which is widened character by character into the wide result.
  const std::string hex = Md5Hex(md5.Final());
  FileDigests digests;
  digests.md5.assign(hex.begin(), hex.end());
  if (sha256) digests.sha256 = sha256->FinalHex();
  return digests;
}

}  // namespace utils
