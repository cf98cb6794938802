// MD5 of a file's content, read in fixed blocks so memory use does not grow with the file.
#pragma once

#include <windows.h>

#include <string>

namespace utils {

// 32 lower-case hexadecimal digits, or the empty text on any failure (logged).
std::wstring GetFileHexMd5(const std::wstring& path);

// The same for a file already open for reading and positioned at its start (the content
// hashed is the one this handle reads, whatever the name shows by then); `path` names it
// in the log lines.
std::wstring GetHandleHexMd5(HANDLE file, const std::wstring& path);

}  // namespace utils
