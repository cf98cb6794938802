#include "app/DllSearch.h"

#include <delayimp.h>

#include "app/SystemDllPath.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"

namespace {

// Called by the delay-load helper before it loads a DLL by name: the module loaded from the
// system folder, or null to leave the DLL to the helper's own (restricted) search.
FARPROC WINAPI LoadFromSystemFolder(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary || info == nullptr || info->szDll == nullptr) return nullptr;
  wchar_t folder[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    MLOG_WARN(kTagMain) << "GetSystemDirectoryW failed." << minilib::ErrorCode(::GetLastError());
    return nullptr;
  }
  const std::optional<std::wstring> path = SystemDllPath(std::wstring_view(folder, length), info->szDll);
  if (!path) return nullptr;
  // Its own dependencies are looked for in the system folder first, too.
  HMODULE module = ::LoadLibraryExW(path->c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr)
    MLOG_WARN(kTagMain) << "LoadLibraryExW failed. path: " << *path << minilib::ErrorCode(::GetLastError());
  return reinterpret_cast<FARPROC>(module);
}

}  // namespace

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

void LoadDelayedDllsFromSystemFolder() { __pfnDliNotifyHook2 = LoadFromSystemFolder; }
