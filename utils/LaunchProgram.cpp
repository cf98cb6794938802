/*
 * Starts a program through ShellExecuteExW's open verb. When an exit code is wanted, it waits for
 * the process and reads that code.
 */
#include "utils/LaunchProgram.h"

#include <windows.h>
#include <shellapi.h>

#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/UniqueHandle.h"

namespace utils {

bool LaunchProgram(const std::wstring& file, const std::wstring& parameters, bool hidden,
                   uint32_t* exitCode) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  // NOCLOSEPROCESS asks for the process handle, NOASYNC makes the call finish before it returns,
  // and FLAG_NO_UI keeps error dialogs away.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.hwnd = nullptr;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
  info.lpDirectory = nullptr;  // the caller's current directory applies
  info.nShow = hidden ? SW_HIDE : SW_SHOW;
  if (!ShellExecuteExW(&info)) {
    MLOG_ERROR(kTagUtils) << "start " << file << " failed." << minilib::ErrorCode(GetLastError());
    return false;
  }
  // Taken into a UniqueHandle at once, so the handle is closed on every return path, including
  // when no exit code is wanted.
  minilib::UniqueHandle process(info.hProcess);
  if (exitCode == nullptr) return true;
  // A caller that waits for an exit code must not read "no process" as success.
  if (!process) {
    MLOG_ERROR(kTagUtils) << "start " << file << " gave no process to wait for.";
    return false;
  }
  DWORD code = 0;
  if (WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process.Get(), &code)) {
    MLOG_ERROR(kTagUtils) << "exit code of " << file << " unknown." << minilib::ErrorCode(GetLastError());
    return false;
  }
  *exitCode = code;
  return true;
}

}  // namespace utils
