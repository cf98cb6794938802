// crash-probe.exe [early]: installs the program's crash filter and crashes on the main
// thread. Without "early" the report record is built first, as the program builds it at
// start, so the crash is reported; with it the process crashes before the record exists.
#include <windows.h>

#include <cwchar>

#include "app/CrashDump.h"
#include "report/DataReport.h"

int wmain(int argc, wchar_t** argv) {
  SetUnhandledExceptionFilter(CrashDumpFilter);
  const bool early = argc > 1 && std::wcscmp(argv[1], L"early") == 0;
  if (!early) {
    ReportSeed seed;
    seed.strcommon0 = "crash-probe";
    seed.client_version = 4242;
    seed.supplyid = 200205661;
    seed.language = L"en";
    DataReport::Instance().SetConfigValues(seed);
  }
  volatile int* nowhere = nullptr;
  *nowhere = 1;
  return 0;
}
