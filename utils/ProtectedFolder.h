// Folders that only administrators and the system may change: the per-run folder the
// packages run from, and the install folders this program creates itself.
#pragma once

#include <windows.h>

#include <string>

namespace utils {

// A security descriptor for such a folder: a protected DACL (nothing inherited from the
// parent) granting full control to SYSTEM and Administrators and read/execute to Users,
// all inherited by what is created inside. Read/execute for Users costs nothing (what is
// inside was downloaded from a public place) and keeps working an installer that starts
// a helper from its own folder without elevation.
class ProtectedFolderSecurity {
 public:
  ProtectedFolderSecurity();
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
[[nodiscard]] DWORD CreateProtectedFolder(const std::wstring& path);

}  // namespace utils
