// A package's digests as lower-case hexadecimal text, each empty when it could not be
// taken (or, for SHA-256, was not asked for).
#pragma once

#include <string>

namespace utils {

struct FileDigests {
  std::wstring md5;
  std::wstring sha256;
};

}  // namespace utils
