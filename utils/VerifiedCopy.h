// Copies a file and hashes the copy through the handle it was written with, so that the
// digest describes exactly what lies at the target when the handle is closed.
#pragma once

#include <optional>
#include <string>

#include "utils/FileMd5.h"

namespace utils {

// Creates `target` (never replacing anything: an existing name fails), copies `source`
// into it and returns the copy's MD5 (as GetFileHexMd5 writes it). The target is held
// without write or delete sharing from creation to hash, so nobody changes it in between.
// nullopt on any failure (logged with its error code; GetLastError keeps it); a target
// that was created is then removed again.
std::optional<std::wstring> CopyFileAndHash(const std::wstring& source, const std::wstring& target);

// The same, with the copy's SHA-256 too when asked for (one read for both digests).
std::optional<FileDigests> CopyFileAndDigest(const std::wstring& source, const std::wstring& target,
                                             bool withSha256);

}  // namespace utils
