#include "app/Singleton.h"

#include <windows.h>

#include "app/SingletonName.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"

bool CheckSingleton(minilib::UniqueHandle& holder) {
  DWORD sessionId = 0;
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &sessionId)) sessionId = 0;
  const std::wstring name = SingletonMutexName(sessionId);

  minilib::UniqueHandle existing(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, name.c_str()));
  if (existing) return false;
  const DWORD openError = GetLastError();
  // Access denied and the like: a mutex of that name is there, so is another copy.
  if (openError != ERROR_FILE_NOT_FOUND) return false;

  HANDLE created = CreateMutexW(nullptr, FALSE, name.c_str());
  const DWORD createError = GetLastError();
  holder.Reset(created);
  if (!holder) {
    MLOG_ERROR(kTagMain) << "Create singleton mutex " << name << " failed. error code: "
                         << static_cast<unsigned>(createError);
    return true;
  }
  // Another copy made it between the open and the create.
  return createError != ERROR_ALREADY_EXISTS;
}
