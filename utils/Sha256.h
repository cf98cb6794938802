// SHA-256 through the platform's CNG provider (bcrypt.dll, delay-loaded: it is not a
// KnownDLL, and the program's import table names only those).
#pragma once

#include <cstddef>
#include <string>

#include "utils/Bcrypt.h"

namespace utils {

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
  BcryptAlgorithm algorithm_;
  BcryptHash hash_;
  bool failed_ = false;
};

}  // namespace utils
