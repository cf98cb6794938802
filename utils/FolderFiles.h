// Files directly inside a folder held open, reached relative to the folder's handle and
// never through a link: what an elevated program needs in a folder it does not trust to
// stay as it was (a download cache). A link, a second name of another file or a folder
// standing under a file's name is removed or renamed aside, never followed.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "minilib/UniqueHandle.h"

namespace utils {

// A folder held without delete sharing, so that it cannot be renamed or swapped while held.
struct HeldFolder {
  minilib::UniqueHandle handle;
  std::wstring path;       // as given, ending with a backslash (for the log)
  std::wstring finalPath;  // where the handle really points, as the system names it
};

// Opens `path` as a HeldFolder (its security readable; deletable too with `forRemoval`);
// refuses a link (ERROR_CANT_ACCESS_FILE) and anything that is not a folder
// (ERROR_DIRECTORY). ERROR_SUCCESS or the error (not logged).
[[nodiscard]] DWORD HoldFolder(const std::wstring& path, HeldFolder& folder, bool forRemoval = false);

// Empties the folder (held for removal) and removes it, every entry reached relative to
// the handle of the folder it is in: files deleted, links unlinked and never entered,
// folders emptied the same way. true when the folder is gone; otherwise what could not go
// stays (logged) and the handle is released.
bool RemoveHeldFolder(HeldFolder& folder);

enum class FileUse {
  Read,    // an existing file, for reading (others may read too)
  Append,  // an existing file, for writing at its end or cutting it
};

// Opens the existing file `name` in `folder`, with DELETE access so that it can be renamed
// or deleted through the handle; no write or delete sharing. ERROR_FILE_NOT_FOUND when the
// name is free; ERROR_CANT_ACCESS_FILE when what stands there is not a plain file with a
// single name in this folder (a link, a hard link, a folder): ClearName removes it.
[[nodiscard]] minilib::UniqueHandle OpenFileIn(const HeldFolder& folder, std::wstring_view name, FileUse use,
                                               DWORD& error);

// A new, empty file `name` for writing, after whatever stood under the name was removed
// (ClearName): an existing file is never truncated in place, since it may be another
// file's second name. Errors logged.
[[nodiscard]] minilib::UniqueHandle CreateFileIn(const HeldFolder& folder, std::wstring_view name, DWORD& error);

// Removes whatever stands under `name`: a file is deleted, a link unlinked (never its
// target), a folder removed link-safely, or renamed aside under a unique name when it
// cannot be. ERROR_SUCCESS when the name is free afterwards; errors logged.
[[nodiscard]] DWORD ClearName(const HeldFolder& folder, std::wstring_view name);

// Renames the open file (opened by OpenFileIn/CreateFileIn) to `name` in `folder`,
// replacing a file of that name; whatever else stands there is cleared first. Errors logged.
[[nodiscard]] DWORD RenameInto(const HeldFolder& folder, HANDLE file, std::wstring_view name);

// Deletes the open file through its handle. Errors logged.
[[nodiscard]] DWORD DeleteOpenFile(HANDLE file, const std::wstring& pathForLog);

}  // namespace utils
