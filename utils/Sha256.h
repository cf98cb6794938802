// SHA-256 through the platform's CNG provider (bcrypt.dll, delay-loaded: it is not a
// KnownDLL, and the program's import table names only those).
#pragma once

#include <windows.h>
#include <bcrypt.h>

#include <cstddef>
#include <string>

#include "minilib/UniqueHandle.h"

namespace utils {

struct BcryptAlgorithmTraits {
  using Type = BCRYPT_ALG_HANDLE;
  static Type Empty() { return nullptr; }
  static bool IsEmpty(Type h) { return h == nullptr; }
  static void Release(Type h) { ::BCryptCloseAlgorithmProvider(h, 0); }
};

struct BcryptHashTraits {
  using Type = BCRYPT_HASH_HANDLE;
  static Type Empty() { return nullptr; }
  static bool IsEmpty(Type h) { return h == nullptr; }
  static void Release(Type h) { ::BCryptDestroyHash(h); }
};

class Sha256 {
 public:
  Sha256();  // opens the provider and a hash; a failure is logged and leaves ok() false
  bool ok() const { return hash_.IsValid() && !failed_; }
  void Update(const void* data, size_t size);
  // 64 lower-case hexadecimal digits, or the empty text after any failure (logged).
  std::wstring FinalHex();
  // The 32 bytes themselves; false after any failure (logged).
  bool FinalDigest(unsigned char (&digest)[32]);

 private:
  minilib::UniqueResource<BcryptAlgorithmTraits> algorithm_;
  minilib::UniqueResource<BcryptHashTraits> hash_;
  bool failed_ = false;
};

}  // namespace utils
