// MD5 (and, when asked, SHA-256) of a file's content, read once in fixed blocks so memory
// use does not grow with the file.
#pragma once

#include <windows.h>

#include <string>

#include "utils/FileDigests.h"

namespace utils {

// 32 lower-case hexadecimal digits, or the empty text on any failure (logged).
std::wstring GetFileHexMd5(const std::wstring& path);

// The same for a file already open for reading and positioned at its start (the content
// hashed is the one this handle reads, whatever the name shows by then); `path` names it
// in the log lines.
std::wstring GetHandleHexMd5(HANDLE file, const std::wstring& path);

// Both digests from one read of the file; each is lower-case hexadecimal, or empty on a
// failure (logged). sha256 stays empty unless asked for.
FileDigests GetFileDigests(const std::wstring& path, bool withSha256);
FileDigests GetHandleDigests(HANDLE file, const std::wstring& path, bool withSha256);

}  // namespace utils
