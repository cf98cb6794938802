/*
 * Wraps one CNG SHA-256 hash object. The constructor opens the provider and then the hash, Update
 * feeds data, and one Final call ends it. After any failed step, or after a finish, failed_ makes
 * ok() false, so later calls do nothing and report failure.
 */
#include "utils/Sha256.h"

#include <algorithm>

#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "utils/Md5.h"

namespace utils {
namespace {

// Any non-negative status counts as success, as NT_SUCCESS defines it.
bool Succeeded(NTSTATUS status) { return status >= 0; }

void LogFailed(const char* call, NTSTATUS status) {
  MLOG_ERROR(kTagUtils) << call << " for sha256 failed." << minilib::ErrorCode(status);
}

}  // namespace

Sha256::Sha256() {
  NTSTATUS status = BCryptOpenAlgorithmProvider(algorithm_.Receive(), BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  if (!Succeeded(status)) {
    LogFailed("BCryptOpenAlgorithmProvider", status);
    return;
  }
  // No object buffer: the provider keeps the hash state itself.
  status = BCryptCreateHash(algorithm_.Get(), hash_.Receive(), nullptr, 0, nullptr, 0, 0);
  if (!Succeeded(status)) LogFailed("BCryptCreateHash", status);
}

void Sha256::Update(const void* data, size_t size) {
  if (!ok()) return;
  auto bytes = static_cast<PUCHAR>(const_cast<void*>(data));
  while (size > 0) {
    // BCryptHashData takes a ULONG length, so input goes in pieces of at most 2^30 bytes. For
    // example, 3.5 GiB is fed as 1 + 1 + 1 + 0.5 GiB.
    const ULONG piece = static_cast<ULONG>(std::min<size_t>(size, 1u << 30));
    const NTSTATUS status = BCryptHashData(hash_.Get(), bytes, piece, 0);
    if (!Succeeded(status)) {
      LogFailed("BCryptHashData", status);
      failed_ = true;
      return;
    }
    bytes += piece;
    size -= piece;
  }
}

bool Sha256::FinalDigest(unsigned char (&digest)[32]) {
  if (!ok()) return false;
  const NTSTATUS status = BCryptFinishHash(hash_.Get(), digest, sizeof(digest), 0);
  // This is set before the status check, because a hash object cannot be finished twice, whether
  // or not the finish worked.
  failed_ = true;  // a finished hash takes no more data
  if (!Succeeded(status)) {
    LogFailed("BCryptFinishHash", status);
    return false;
  }
  return true;
}

std::wstring Sha256::FinalHex() {
  unsigned char digest[32] = {};
  if (!FinalDigest(digest)) return {};
  // The digits are ASCII, so widening each char one for one is exact.
  const std::string hex = ToLowerHex(digest, sizeof(digest));
  return std::wstring(hex.begin(), hex.end());
}

}  // namespace utils
