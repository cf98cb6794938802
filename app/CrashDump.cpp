#include "app/CrashDump.h"

#include <dbghelp.h>
#include <shlobj.h>

#include <ctime>
#include <memory>
#include <string>

#include "minilib/UniqueHandle.h"
#include "report/DataReport.h"
#include "utils/SystemLibrary.h"

namespace {

// How long the crashing process waits for its crash report to go out.
constexpr uint32_t kCrashReportWaitMs = 3000;

using WriteDumpFunction = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                        PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

void WriteDump(EXCEPTION_POINTERS* exception) {
  wchar_t localAppData[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, localAppData, CSIDL_LOCAL_APPDATA, TRUE)) return;
  const std::wstring folder = std::wstring(localAppData) + L"\\downloader_dumps\\";
  CreateDirectoryW(folder.c_str(), nullptr);  // an existing folder is fine
  const std::wstring file = folder + std::to_wstring(static_cast<long long>(std::time(nullptr))) + L".dmp";

  // dbghelp is no KnownDLL: only the system folder's copy is loaded.
  const utils::UniqueModule dbghelp = utils::LoadSystemLibrary(L"dbghelp.dll");
  if (auto writeDump = utils::SystemProc<WriteDumpFunction>(dbghelp, "MiniDumpWriteDump")) {
    minilib::UniqueHandle out(CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (out) {
      MINIDUMP_EXCEPTION_INFORMATION information = {};
      information.ThreadId = GetCurrentThreadId();
      information.ExceptionPointers = exception;
      information.ClientPointers = FALSE;
      writeDump(GetCurrentProcess(), GetCurrentProcessId(), out.Get(), MiniDumpNormal, &information, nullptr,
                nullptr);
    }
  }
}

}  // namespace

LONG WINAPI CrashDumpFilter(EXCEPTION_POINTERS* exception) {
  // The report goes first (it needs only a pool thread) and travels while the dump is
  // written; then the process, which ends when this returns, gives it a moment. Before
  // the report record exists (a crash during start-up) there is nothing to send it with.
  std::shared_ptr<minilib::UniqueHandle> reportThrough;
  if (DataReport* reports = DataReport::Existing()) reportThrough = reports->ReportEventTracked(report::kEventCrash);
  WriteDump(exception);
  if (reportThrough && *reportThrough) WaitForSingleObject(reportThrough->Get(), kCrashReportWaitMs);
  return EXCEPTION_CONTINUE_SEARCH;
}
