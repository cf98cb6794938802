#include "report/OsVersion.h"

#include <windows.h>

namespace report {

OsVersion ReadOsVersion() {
  OsVersion version;
  // ntdll is in every process; loading it by name only takes a reference.
  HMODULE ntdll = LoadLibraryW(L"Ntdll.dll");
  if (ntdll == nullptr) return version;
  using GetNumbers = void(WINAPI*)(DWORD*, DWORD*, DWORD*);
  if (auto numbers = reinterpret_cast<GetNumbers>(
          reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetNtVersionNumbers")))) {
    DWORD major = 0, minor = 0, build = 0;
    numbers(&major, &minor, &build);
    version.major = major;
    version.minor = minor;
    // The upper bits flag a checked or free build.
    version.build = build & 0xFFFF;
  }
  FreeLibrary(ntdll);
  return version;
}

}  // namespace report
