// A folder path whose every level an elevated program may trust (FolderTrust.h), held open
// level by level so that none can be renamed or swapped for a link while it is used.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "minilib/UniqueHandle.h"
#include "utils/FolderFiles.h"
#include "utils/ProtectedFolder.h"

namespace utils {

class TrustedFolderChain {
 public:
  // The last level, for FolderFiles.h.
  const HeldFolder& Leaf() const { return leaf_; }

  // `base` (ending with a backslash) exists already: a drive root is taken as it is, each
  // level below it is checked and must be trusted, never moved. Each level of `owned`
  // (relative, levels separated by backslashes) belongs to this program: a missing one is
  // created with the protection `users` says; an existing one that is not trusted (a link,
  // another owner, writable by others) is moved aside under a unique name (a Warn line
  // naming both) and created anew. ERROR_SUCCESS, or the error after an Error line naming
  // the folder and why.
  [[nodiscard]] DWORD Secure(const std::wstring& base, const std::wstring& owned, UsersMay users);

  // Moves the last level aside under a unique name (a Warn line naming both) and secures
  // the chain again, so that it ends in a new, empty folder: for a folder holding what
  // cannot be removed. Refused (ERROR_ACCESS_DENIED, logged) when that level is not one the
  // program owns.
  [[nodiscard]] DWORD ReplaceLeaf();

  // The levels of `path` below its drive root ("X:\"), each checked and none changed:
  // ERROR_SUCCESS when every one is trusted, else the error, and `why` names the level
  // and the reason (not logged). Nothing is held afterwards. With `upToMissing`, the check
  // ends at the first level that does not exist (to be created), and that is no failure.
  [[nodiscard]] static DWORD CheckExisting(const std::wstring& path, std::wstring& why, bool upToMissing = false);

 private:
  std::vector<minilib::UniqueHandle> held_;
  HeldFolder leaf_;
  std::wstring base_;
  std::wstring owned_;
  UsersMay users_ = UsersMay::Nothing;
};

}  // namespace utils
