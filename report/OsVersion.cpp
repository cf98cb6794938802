#include "report/OsVersion.h"

#include <windows.h>

#include "utils/SystemLibrary.h"

namespace report {

OsVersion ReadOsVersion() {
  OsVersion version;
  // ntdll is in every process; loading it by name only takes a reference.
  const utils::UniqueModule ntdll(LoadLibraryW(L"Ntdll.dll"));
  using GetNumbers = void(WINAPI*)(DWORD*, DWORD*, DWORD*);
  if (auto numbers = utils::SystemProc<GetNumbers>(ntdll, "RtlGetNtVersionNumbers")) {
    DWORD major = 0, minor = 0, build = 0;
    numbers(&major, &minor, &build);
    version.major = major;
    version.minor = minor;
    // The upper bits flag a checked or free build.
    version.build = build & 0xFFFF;
  }
  return version;
}

}  // namespace report
