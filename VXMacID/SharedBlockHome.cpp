/*
 * Finds and maps the shared region that holds the identity block. The region name is derived from
 * the upper-cased program path. The mapping is created or opened, an existing one's owner is
 * checked, and a 20-byte view is mapped. ProcessIdBlock does this once per process and keeps the
 * result. SystemWaitClock supplies the real clock and pause for the waiting copies.
 */
#include "VXMacID/SharedBlockHome.h"

#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/StringConvert.h"
#include "utils/AdminObjects.h"

namespace VXMacID {

std::wstring IdRegionNameFor(const std::wstring& modulePath) {
  std::wstring upper = modulePath;
  // Upper-casing with the invariant locale makes paths that differ only in case name the same
  // region under any user locale. The copy has the same length, so it can take the mapped text in
  // full; an empty path is left as is.
  if (!upper.empty()) {
    ::LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, modulePath.c_str(), static_cast<int>(modulePath.size()),
                   upper.data(), static_cast<int>(upper.size()));
  }
  return utils::AdminObjectName(minilib::Utf8ToWide(IdRegionName(minilib::WideToUtf8(upper))));
}

SharedRegion OpenSharedRegion(const std::wstring& name) {
  SharedRegion region;
  utils::AdminObjectSecurity security;
  region.mapping.Reset(::CreateFileMappingW(INVALID_HANDLE_VALUE, security.Attributes(), PAGE_READWRITE, 0,
                                            static_cast<DWORD>(sizeof(SharedIdBlock)), name.c_str()));
  // Read at once: ERROR_ALREADY_EXISTS comes with a valid handle, and any later call could
  // overwrite the code.
  const DWORD error = ::GetLastError();
  utils::NamedObjectFound found = utils::NamedObjectFound::Created;
  utils::ObjectOwner owner;
  if (!region.mapping) {
    found = error == ERROR_ACCESS_DENIED ? utils::NamedObjectFound::AccessDenied : utils::NamedObjectFound::Failed;
  } else if (error == ERROR_ALREADY_EXISTS) {
    found = utils::NamedObjectFound::Existing;
    // Only a region someone else may have made needs its owner checked; a created one is ours.
    owner = utils::OwnerOfObject(region.mapping.Get(), kTagReport);
  }
  switch (utils::DecideNamedObject(found, owner.kind)) {
    case utils::NamedObjectUse::Own:
    case utils::NamedObjectUse::Shared:
      break;
    case utils::NamedObjectUse::Untrusted:
      MLOG_WARN(kTagReport) << "machine id block " << name << " is owned by "
                            << (owner.sid.empty() ? std::wstring(L"nobody") : owner.sid) << ": not used";
      // The foreign handle is closed, leaving the region empty so that Block() yields nullptr.
      region.mapping.Reset();
      return region;
    case utils::NamedObjectUse::Unopenable:
    case utils::NamedObjectUse::Failed:
      MLOG_WARN(kTagReport) << "CreateFileMapping " << name << " failed." << minilib::ErrorCode(error);
      return region;
  }
  region.view.Reset(::MapViewOfFile(region.mapping.Get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(SharedIdBlock)));
  if (!region.view) {
    MLOG_WARN(kTagReport) << "MapViewOfFile " << name
                          << " failed." << minilib::ErrorCode(::GetLastError());
    // Released so that a region without a view is wholly empty.
    region.mapping.Reset();
  }
  return region;
}

SharedIdBlock* ProcessIdBlock() {
  // Kept mapped while the process runs, so the region lives as long as any copy does.
  static const SharedRegion region = [] {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
      // A truncated result returns the buffer size. A 300-character path in 260 slots returns 260,
      // which is not below 260, so the buffer doubles to 520 and the call is repeated.
      const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
      if (length == 0) {
        MLOG_WARN(kTagReport) << "GetModuleFileName failed." << minilib::ErrorCode(::GetLastError());
        return SharedRegion();
      }
      if (length < path.size()) {
        path.resize(length);
        break;
      }
      path.resize(path.size() * 2);
    }
    return OpenSharedRegion(IdRegionNameFor(path));
  }();
  return region.Block();
}

IdWaitClock SystemWaitClock() {
  // GetTickCount64 is monotonic and does not wrap, so deadline arithmetic stays valid.
  return IdWaitClock{[] { return static_cast<uint64_t>(::GetTickCount64()); },
                     [] {
                       if (!::SwitchToThread()) ::Sleep(1);
                     }};
}

}  // namespace VXMacID
