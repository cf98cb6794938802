// Folder helpers of the install pipeline: making a folder with its parents, removing one
// with everything below it.
#pragma once

#include <string>
#include <vector>

namespace utils {

bool IsExistingDirectory(const std::wstring& path);

// Creates the folder and any missing parents. Throws std::system_error (after logging the
// folder and the error code) when a level cannot be created: the install run treats that
// as an unexpected failure.
void CreateDirectoryTree(const std::wstring& path);

// The same, but every level this call creates gets the protection of ProtectedFolder.h,
// Users may read and run (levels that exist already keep theirs): a folder made under a drive root would
// otherwise let every signed-in user change what administrators installed there. A level
// that exists already must be trusted (FolderTrust.h): otherwise nothing is created, and
// std::system_error is thrown after an Error line naming the level and why.
void CreateProtectedDirectoryTree(const std::wstring& path);

// Removes every file below the folder (at once, or scheduled for the next reboot), then the
// folders themselves. true when every file went; the paths of files that stayed are added
// to failedFiles. false, touching nothing, when the folder cannot be opened. Linked
// folders (junctions, symbolic links), the given folder itself included, are unlinked,
// never entered; each folder is held open while it is emptied, so that it cannot be
// swapped for a link meanwhile.
bool RemoveDirectoryTree(const std::wstring& folder, std::vector<std::wstring>& failedFiles,
                         bool delayUntilReboot);

}  // namespace utils
