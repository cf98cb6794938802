// The per-run folder: the verified packages are copied into it and run from it, so that
// what runs with administrator rights lies where other users cannot change it, while the
// download folder (which its user may write) stays a mere cache.
//
// It lives directly in "<Windows folder>\Temp\": that folder exists on every system, is
// not redirected per user, and other users may add entries to it but cannot remove or
// rename entries they did not create. The per-run folder itself is created new (never
// reused) with a protected DACL that grants Users nothing (utils/ProtectedFolder.h),
// under an unguessable name.
#pragma once

#include <windows.h>

#include <string>

namespace config {

// "<Windows folder>\Temp\", or the empty text when the system does not say (logged).
std::wstring RunFolderParent();

// Removes the per-run folders that runs ended by force left behind: only folders named as
// ours (RunFolderName) that are not links and whose owning process has ended. Runs at
// every start, on the main thread, before any install run makes its own.
void RemoveLeftoverRunFolders();

// Owns one per-run folder: made by Create, removed (with its content, link-safe) when the
// owner goes, whether the run succeeded or not. Used on the install worker only.
class RunFolder {
 public:
  RunFolder() = default;
  ~RunFolder();
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  // ERROR_SUCCESS, or the Win32 error of the failed step (logged).
  [[nodiscard]] DWORD Create();
  // The folder, ending with a backslash; empty until Create succeeded.
  const std::wstring& Path() const { return path_; }

 private:
  std::wstring path_;
};

}  // namespace config
