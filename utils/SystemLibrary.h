// System DLLs that are not KnownDLLs (iphlpapi, netapi32, ...), loaded only by their full
// path in the system folder: never imported (the import table would load them before
// the program can restrict where DLLs come from) and never by bare name (the program
// runs elevated from a folder its user can write).
#pragma once

#include <windows.h>

#include "minilib/UniqueHandle.h"

namespace utils {

struct ModuleTraits {
  using Type = HMODULE;
  static Type Empty() { return nullptr; }
  static bool IsEmpty(Type module) { return module == nullptr; }
  static void Release(Type module) { ::FreeLibrary(module); }
};
using UniqueModule = minilib::UniqueResource<ModuleTraits>;

// Loads "<system folder>\<fileName>". Empty on failure, with GetLastError telling why;
// not logged here, since some callers (the hardware probes) must stay silent.
UniqueModule LoadSystemLibrary(const wchar_t* fileName);

// The export `name` of `module` as a function pointer of type Fn; nullptr when missing.
template <typename Fn>
Fn SystemProc(const UniqueModule& module, const char* name) {
  if (!module) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module.Get(), name)));
}

}  // namespace utils
