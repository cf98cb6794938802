// The folders the configuration builds on the default drive. Folder paths end with a
// backslash and are joined by plain concatenation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ProductNames.h"

namespace config {

inline std::wstring DefaultTempPath(const std::wstring& drive) { return drive + kDownloadFolder; }
inline std::wstring DefaultInstallPath(const std::wstring& drive) { return drive + kInstallFolder; }

// The folders to create, outermost first, so that `path` exists afterwards: for
// "D:\a\b\" that is "D:\a", "D:\a\b". Drive roots and "\\?\" or UNC server parts are
// not included. Views into `path`: a copy per level made memory grow with the square of
// the path's length (gigabytes for a long path of short levels, found by fuzzing).
std::vector<std::wstring_view> FolderChain(std::wstring_view path);

// A stored download folder ("TempPath", which the user may set) as the program uses it:
// only an absolute local path (drive letter, colon, backslash) is taken, never a UNC,
// device or relative one; it gets the trailing backslash that folder paths are joined
// with, so "D:\dl" never turns into the sibling "D:\dlShoplet\". nullopt: not usable.
std::optional<std::wstring> UsableTempPath(std::wstring_view stored);

// A download folder split into what must exist on its own (`base`, ending with a
// backslash) and the levels below it that this program owns (`owned`, relative, ending
// with a backslash or empty). The default folder's levels below its drive root are the
// program's (kDownloadFolder, on whichever drive it was made); any other folder was named
// by the user ("TempPath") and stays theirs.
struct DownloadFolderParts {
  std::wstring base;
  std::wstring owned;
};
DownloadFolderParts SplitDownloadFolder(std::wstring_view tempPath);

// Name of a per-run folder: kRunFolderPrefix, the owning process id as 8 hexadecimal
// digits, "-", the random part as 16 hexadecimal digits (lower case throughout).
std::wstring RunFolderName(uint32_t processId, uint64_t random);

// The process id a per-run folder name carries, or nullopt for any other name: only
// names of exactly that form are taken for ours when left-overs are cleaned up.
std::optional<uint32_t> RunFolderOwner(std::wstring_view name);

}  // namespace config
