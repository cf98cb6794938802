#include "utils/DirectoryTree.h"

#include <windows.h>

#include <system_error>

#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/UniqueHandle.h"
#include "utils/FindHandle.h"
#include "utils/ProtectedFolder.h"
#include "utils/TrustedFolderChain.h"

namespace utils {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsDotEntry(const wchar_t* name) {
  const std::wstring_view entry(name);
  return entry == L"." || entry == L"..";  // no letters: nothing to fold
}

}  // namespace

bool IsExistingDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

[[noreturn]] void ThrowCreateFailed(const std::wstring& level, DWORD error) {
  MLOG_ERROR(kTagUtils) << "create directory " << level << " failed." << minilib::ErrorCode(error);
  throw std::system_error(static_cast<int>(error), std::system_category(), "CreateDirectoryW");
}

void CreateLevels(const std::wstring& path, ProtectedFolderSecurity* security) {
  std::wstring folder = path;
  while (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
  if (folder.empty() || IsExistingDirectory(folder)) return;
  // Create each level from the top; the first levels (drive, server, share) already exist.
  for (size_t i = 0; i <= folder.size(); ++i) {
    if (i != folder.size() && !IsSeparator(folder[i])) continue;
    const std::wstring level = folder.substr(0, i);
    if (level.empty() || level.back() == L':' || IsExistingDirectory(level)) continue;
    if (!CreateDirectoryW(level.c_str(), security ? security->Attributes() : nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_ALREADY_EXISTS && IsExistingDirectory(level)) continue;
      ThrowCreateFailed(level, error);
    }
    if (security) {
      if (const DWORD error = security->ApplyTo(level); error != ERROR_SUCCESS) ThrowCreateFailed(level, error);
    }
  }
}

}  // namespace

void CreateDirectoryTree(const std::wstring& path) { CreateLevels(path, nullptr); }

void CreateProtectedDirectoryTree(const std::wstring& path) {
  // The levels that exist already are kept, so they must be ones no other user can change.
  std::wstring why;
  if (const DWORD error = TrustedFolderChain::CheckExisting(path, why, true); error != ERROR_SUCCESS) {
    MLOG_ERROR(kTagUtils) << "folder not trusted: " << why << minilib::ErrorCode(error);
    throw std::system_error(static_cast<int>(error), std::system_category(), "folder not trusted");
  }
  ProtectedFolderSecurity security(UsersMay::ReadAndRun);
  // Without the descriptor nothing is created: an unprotected folder would stay so.
  if (security.Attributes() == nullptr) ThrowCreateFailed(path, GetLastError());
  CreateLevels(path, &security);
}

namespace {

// A folder opened without following a reparse point and without FILE_SHARE_DELETE: while
// it is held, nobody can rename or delete it, so it cannot be swapped for a link.
struct PinnedFolder {
  minilib::UniqueHandle handle;
  bool isLink = false;
};

bool PinFolder(const std::wstring& path, PinnedFolder& pinned) {
  pinned.handle.Reset(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!pinned.handle || !GetFileInformationByHandle(pinned.handle.Get(), &info)) return false;
  // The name is asked too: Wine opens the target of a symbolic link even when told not
  // to follow it, and only the name's attributes show the link there.
  const DWORD named = GetFileAttributesW(path.c_str());
  pinned.isLink = ((info.dwFileAttributes | (named == INVALID_FILE_ATTRIBUTES ? 0 : named)) &
                   FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  return pinned.isLink || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Removes the link itself (a junction or a symbolic link to a folder), never its target.
bool RemoveLink(const std::wstring& path) { return RemoveDirectoryW(path.c_str()) || DeleteFileW(path.c_str()); }

// Everything below a pinned folder; `folder` ends with a backslash.
bool RemoveContents(const std::wstring& folder, std::vector<std::wstring>& failedFiles, bool delayUntilReboot) {
  WIN32_FIND_DATAW entry{};
  UniqueFindHandle find(FindFirstFileW((folder + L"*").c_str(), &entry));
  if (!find) return false;

  bool allRemoved = true;
  do {
    if (IsDotEntry(entry.cFileName)) continue;
    const std::wstring full = folder + entry.cFileName;
    if (!(entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
      const BOOL removed = delayUntilReboot ? MoveFileExW(full.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)
                                            : DeleteFileW(full.c_str());
      if (!removed) {
        failedFiles.push_back(full);
        allRemoved = false;
      }
      continue;
    }
    // A folder is looked at again through its own handle: the listing may be stale.
    PinnedFolder child;
    if (PinFolder(full, child) && !child.isLink) {
      if (!RemoveContents(full + L'\\', failedFiles, delayUntilReboot)) {
        allRemoved = false;  // what stayed is listed; its folder stays too
        continue;
      }
      child.handle.Reset();
      if (RemoveDirectoryW(full.c_str())) continue;
    } else {
      // A link (or one that cannot even be opened): only the link itself goes.
      child.handle.Reset();
      if (RemoveLink(full)) continue;
    }
    failedFiles.push_back(full);
    allRemoved = false;
  } while (FindNextFileW(find.Get(), &entry));
  return allRemoved;
}

}  // namespace

bool RemoveDirectoryTree(const std::wstring& folderPath, std::vector<std::wstring>& failedFiles,
                         bool delayUntilReboot) {
  std::wstring folder = folderPath;
  while (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();

  PinnedFolder top;
  if (!PinFolder(folder, top)) return false;
  if (top.isLink) {
    top.handle.Reset();
    if (RemoveLink(folder)) return true;
    failedFiles.push_back(folder);
    return false;
  }
  const bool allRemoved = RemoveContents(folder + L'\\', failedFiles, delayUntilReboot);
  top.handle.Reset();
  RemoveDirectoryW(folder.c_str());
  return allRemoved;
}

}  // namespace utils
