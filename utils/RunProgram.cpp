/*
 * Builds a command line from the quoted file and its parameters, then starts the file as its own
 * application name with the requested window state and working folder. It blocks until the process
 * ends and reads its exit code. Both handles from a successful start are owned at once, so every
 * later failure path closes them.
 */
#include "utils/RunProgram.h"

#include <windows.h>

#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/UniqueHandle.h"

namespace utils {

bool RunProgramAndWait(const std::wstring& file, const std::wstring& parameters, bool hidden,
                       const std::wstring& workingFolder, uint32_t* exitCode) {
  // The program sees its own quoted path as argument 0, as the shell would give it.
  std::wstring commandLine = L"\"" + file + L"\"";
  // Parameters follow one space unchanged, so any quoting inside them is the caller's task. Empty
  // parameters give just the quoted path.
  if (!parameters.empty()) commandLine += L" " + parameters;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(hidden ? SW_HIDE : SW_SHOW);
  PROCESS_INFORMATION started{};
  // FALSE means no handle of this process is passed to the child. A null working folder makes the
  // child start in this process's current folder.
  if (!CreateProcessW(file.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &started)) {
    MLOG_ERROR(kTagUtils) << "start " << file << " failed." << minilib::ErrorCode(GetLastError());
    return false;
  }
  minilib::UniqueHandle process(started.hProcess);
  minilib::UniqueHandle thread(started.hThread);
  // There is no timeout, so a program that never ends blocks the caller for good.
  if (WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0) {
    MLOG_ERROR(kTagUtils) << "wait for " << file << " failed." << minilib::ErrorCode(GetLastError());
    return false;
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process.Get(), &code)) {
    MLOG_ERROR(kTagUtils) << "exit code of " << file << " unknown." << minilib::ErrorCode(GetLastError());
    return false;
  }
  *exitCode = code;
  return true;
}

}  // namespace utils
