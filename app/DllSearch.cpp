#include "app/DllSearch.h"

DWORD RestrictDllSearchToSystemFolder() {
  // Windows 7 has SetDefaultDllDirectories only with KB2533623: look it up.
  using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  auto setDefault = kernel ? reinterpret_cast<SetDefaultDllDirectoriesFunction>(
                                 reinterpret_cast<void*>(::GetProcAddress(kernel, "SetDefaultDllDirectories")))
                           : nullptr;
  if (!setDefault) {
    // Without it the current folder at least leaves the search order.
    ::SetDllDirectoryW(L"");
    return ERROR_PROC_NOT_FOUND;
  }
  return setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32) ? ERROR_SUCCESS : ::GetLastError();
}
