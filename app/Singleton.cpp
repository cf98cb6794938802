/*
 * Decides at start whether this copy may run. It creates or opens the session's named mutex with
 * administrator-only security, then sorts the outcome (new, existing, access denied, failed) and,
 * for an existing mutex, its owner's kind. utils::DecideNamedObject turns that into a use. Only
 * Own hands the handle to the caller, and Shared stops this copy. The error cases are logged and
 * let the copy go on with an empty holder.
 */
#include "app/Singleton.h"

#include <windows.h>

#include "app/SingletonName.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "utils/AdminObjects.h"

bool CheckSingleton(minilib::UniqueHandle& holder) {
  DWORD sessionId = 0;
  // When the session id cannot be read, session 0 names the mutex, so every such copy shares one
  // name.
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &sessionId)) sessionId = 0;
  const std::wstring name = utils::AdminObjectName(SingletonMutexName(sessionId));

  // Made for administrators and SYSTEM only; a mutex of that name that is there already
  // counts only when one of them (or this user) made it.
  utils::AdminObjectSecurity security;
  minilib::UniqueHandle mutex(CreateMutexW(security.Attributes(), FALSE, name.c_str()));
  // Read at once: this error tells a new mutex from an existing one, because ERROR_ALREADY_EXISTS
  // comes with a valid handle. It is also what the failure lines below log.
  const DWORD error = GetLastError();
  utils::NamedObjectFound found = utils::NamedObjectFound::Created;
  utils::ObjectOwner owner;
  if (!mutex) {
    found = error == ERROR_ACCESS_DENIED ? utils::NamedObjectFound::AccessDenied : utils::NamedObjectFound::Failed;
  } else if (error == ERROR_ALREADY_EXISTS) {
    found = utils::NamedObjectFound::Existing;
    owner = utils::OwnerOfObject(mutex.Get(), kTagMain);
  }
  switch (utils::DecideNamedObject(found, owner.kind)) {
    case utils::NamedObjectUse::Own:
      holder = std::move(mutex);
      return true;
    case utils::NamedObjectUse::Shared:
      return false;
    case utils::NamedObjectUse::Untrusted:
      MLOG_ERROR(kTagMain) << "Singleton mutex " << name << " is owned by "
                           << (owner.sid.empty() ? std::wstring(L"nobody") : owner.sid)
                           << ", not by an administrator: running without it";
      return true;
    case utils::NamedObjectUse::Unopenable:
      MLOG_ERROR(kTagMain) << "Open singleton mutex " << name << " failed." << minilib::ErrorCode(error);
      return true;
    case utils::NamedObjectUse::Failed:
      MLOG_ERROR(kTagMain) << "Create singleton mutex " << name << " failed." << minilib::ErrorCode(error);
      return true;
  }
  return true;
}
