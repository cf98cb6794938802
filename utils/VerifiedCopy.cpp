/*
 * Copies source into a newly created target, rewinds the target's handle and digests the bytes
 * through that same handle. CopyFileAndHash is the MD5-only form of CopyFileAndDigest. Once the
 * target exists, every failure goes through one path that closes and deletes it and then restores
 * the error code.
 */
#include "utils/VerifiedCopy.h"

#include <windows.h>

#include <memory>
#include <utility>

#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/UniqueHandle.h"
#include "utils/FileMd5.h"

namespace utils {
namespace {

constexpr DWORD kBlockSize = 65536;

bool CopyContent(HANDLE from, HANDLE to) {
  auto buffer = std::make_unique<char[]>(kBlockSize);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(from, buffer.get(), kBlockSize, &got, nullptr)) return false;
    // On this synchronous handle, a successful read of zero bytes means end of file.
    if (got == 0) return true;
    DWORD written = 0;
    if (!WriteFile(to, buffer.get(), got, &written, nullptr)) return false;
    // A short write that reports no error becomes ERROR_WRITE_FAULT, so the caller still sees a
    // non-zero error.
    if (written != got) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
  }
}

void LogCopyFailed(const std::wstring& source, const std::wstring& target, DWORD error) {
  MLOG_ERROR(kTagUtils) << "copy " << source << " to " << target << " failed." << minilib::ErrorCode(error);
}

}  // namespace

std::optional<std::wstring> CopyFileAndHash(const std::wstring& source, const std::wstring& target) {
  std::optional<FileDigests> digests = CopyFileAndDigest(source, target, false);
  if (!digests) return std::nullopt;
  return std::move(digests->md5);
}

std::optional<FileDigests> CopyFileAndDigest(const std::wstring& source, const std::wstring& target,
                                             bool withSha256) {
  // FILE_SHARE_READ alone lets others read the source during the copy but not write it.
  minilib::UniqueHandle from(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!from) {
    LogCopyFailed(source, target, GetLastError());
    return std::nullopt;
  }
  // CREATE_NEW fails if the target exists. The handle also asks for GENERIC_READ, since the same
  // handle is read back for the digest.
  minilib::UniqueHandle to(CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!to) {
    LogCopyFailed(source, target, GetLastError());
    return std::nullopt;
  }
  const auto fail = [&](DWORD error) -> std::optional<FileDigests> {
    LogCopyFailed(source, target, error);
    // The handle is opened without delete sharing, so it must be closed before DeleteFileW can
    // remove the file.
    to.Reset();
    DeleteFileW(target.c_str());  // a partial copy is of no use to anyone
    // The error is set again because the delete and the log line may both change the last error.
    SetLastError(error);
    return std::nullopt;
  };
  if (!CopyContent(from.Get(), to.Get())) return fail(GetLastError());
  LARGE_INTEGER start{};
  // The writes left the file pointer at the end, so the digest must start reading from offset
  // zero.
  if (!SetFilePointerEx(to.Get(), start, nullptr, FILE_BEGIN)) return fail(GetLastError());
  FileDigests digests = GetHandleDigests(to.Get(), target, withSha256);
  // An empty digest text marks a failed read or hash.
  if (digests.md5.empty() || (withSha256 && digests.sha256.empty())) return fail(GetLastError());
  return digests;
}

}  // namespace utils
