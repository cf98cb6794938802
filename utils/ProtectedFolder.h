// Folders that only administrators and the system may change: the per-run folder the
// packages run from, and the install folders this program creates itself.
#pragma once

#include <windows.h>

#include <string>

namespace utils {

// What Users (every signed-in account) may do in such a folder.
enum class UsersMay {
  // Nothing: the per-run folder. Its copies are made with administrator rights, so a
  // readable copy could hand a user a file only an administrator may read (a planted link
  // in the download folder); the elevated package and installer need no Users rights.
  Nothing,
  // Read and run: install folders, whose programs run as the signed-in user.
  ReadAndRun,
  // Read and list, nothing else: the download cache, whose files only the elevated run
  // writes.
  ReadAndList,
};

// A security descriptor for such a folder: a protected DACL (nothing inherited from the
// parent) granting full control to SYSTEM and Administrators, and to Users what `users`
// says; all of it inherited by what is created inside.
class ProtectedFolderSecurity {
 public:
  explicit ProtectedFolderSecurity(UsersMay users);
  ~ProtectedFolderSecurity();
  ProtectedFolderSecurity(const ProtectedFolderSecurity&) = delete;
  ProtectedFolderSecurity& operator=(const ProtectedFolderSecurity&) = delete;

  // nullptr when the descriptor could not be built (logged; GetLastError tells why).
  SECURITY_ATTRIBUTES* Attributes() { return descriptor_ ? &attributes_ : nullptr; }

  // Sets the DACL again, explicitly and protected, through a handle to the folder just
  // made with Attributes(): a system that keeps only part of what creation was given
  // (Wine stores none of it) still ends with it. Refuses a link in the folder's place.
  // ERROR_SUCCESS or the Win32 error (logged).
  [[nodiscard]] DWORD ApplyTo(const std::wstring& folder) const;

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

// Creates a new folder with that protection. ERROR_SUCCESS, or the Win32 error (logged):
// an existing folder, file or link of that name is refused with ERROR_ALREADY_EXISTS,
// since whoever made it may hold rights on it that the new one would not grant.
[[nodiscard]] DWORD CreateProtectedFolder(const std::wstring& path, UsersMay users);

}  // namespace utils
