/*
 * Reads a folder level's owner, DACL and link status from an open handle and turns them into the
 * FolderFacts the trust rule judges. OpenFolderLevel opens without following a reparse point.
 * IsLinkLevel trusts the handle's own attributes, or, when only the name's attributes show a
 * reparse point, compares the handle's FinalPath with the full path name. ReadFolderFacts calls
 * IsLinkLevel, then reads owner and DACL through GetSecurityInfo and sorts each SID with Classify.
 * Raw ACEs are walked by header, so an object ACE's SID is found past its optional GUIDs.
 */
#include "utils/FolderTrustProbe.h"

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <vector>

#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/StringConvert.h"
#include "utils/Sids.h"

namespace utils {
namespace {

std::vector<BYTE> WellKnown(WELL_KNOWN_SID_TYPE type) {
  // Sized for the largest possible SID. On failure the returned empty vector makes Same never
  // match it.
  std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
  DWORD size = static_cast<DWORD>(sid.size());
  if (!CreateWellKnownSid(type, nullptr, sid.data(), &size)) return {};
  sid.resize(size);
  return sid;
}

// CREATOR OWNER and OWNER RIGHTS, which stand for the owner in an ACE; built once.
struct OwnerStandIns {
  std::vector<BYTE> creatorOwner = WellKnown(WinCreatorOwnerSid);
  std::vector<BYTE> ownerRights = WellKnown(WinCreatorOwnerRightsSid);
};

bool Same(PSID sid, const std::vector<BYTE>& known) {
  return !known.empty() && EqualSid(sid, const_cast<BYTE*>(known.data()));
}

Principal Classify(PSID sid) {
  if (sid == nullptr || !IsValidSid(sid)) return Principal::Other;
  // Built on first use and kept for the life of the process, so the two SIDs are created only
  // once.
  static const OwnerStandIns* const standIns = new OwnerStandIns();
  if (Same(sid, standIns->creatorOwner) || Same(sid, standIns->ownerRights)) return Principal::Owner;
  switch (ClassifySid(sid)) {
    case OwnerKind::Administrators: return Principal::Administrators;
    case OwnerKind::System: return Principal::System;
    case OwnerKind::TrustedInstaller: return Principal::TrustedInstaller;
    case OwnerKind::RunningUser: return Principal::RunningUser;
    case OwnerKind::Other: break;
  }
  return Principal::Other;
}

std::string SidUtf8(PSID sid) { return minilib::WideToUtf8(SidText(sid)); }

// The ACE's SID: after the optional object GUIDs for the object ACE types.
PSID AceSid(const ACE_HEADER* header) {
  switch (header->AceType) {
    case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
    case ACCESS_DENIED_OBJECT_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE: {
      const auto* ace = reinterpret_cast<const ACCESS_ALLOWED_OBJECT_ACE*>(header);
      const BYTE* sid = reinterpret_cast<const BYTE*>(&ace->ObjectType);
      // Each GUID is present only when its flag is set, so the SID starts zero, 16 or 32 bytes
      // past ObjectType.
      if (ace->Flags & ACE_OBJECT_TYPE_PRESENT) sid += sizeof(GUID);
      if (ace->Flags & ACE_INHERITED_OBJECT_TYPE_PRESENT) sid += sizeof(GUID);
      return const_cast<BYTE*>(sid);
    }
    default:
      return const_cast<DWORD*>(&reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header)->SidStart);
  }
}

bool IsDenyAce(BYTE type) {
  return type == ACCESS_DENIED_ACE_TYPE || type == ACCESS_DENIED_OBJECT_ACE_TYPE ||
         type == ACCESS_DENIED_CALLBACK_ACE_TYPE || type == ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE;
}

std::wstring Comparable(std::wstring path) {
  if (path.rfind(L"\\\\?\\", 0) == 0) path.erase(0, 4);
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return path;
}

}  // namespace

std::wstring FinalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  // The first try uses MAX_PATH. A result not smaller than the buffer is the needed size including
  // the terminator, so one retry of that size is enough unless the path changes in between.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD n = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) break;
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(n + 1);
  }
  return std::wstring();
}

bool IsLinkLevel(HANDLE handle, DWORD handleAttributes, const std::wstring& path) {
  if ((handleAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return true;
  const DWORD named = GetFileAttributesW(path.c_str());
  // A name that is not a reparse point, or whose attributes cannot be read, counts as no link.
  if (named == INVALID_FILE_ATTRIBUTES || (named & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  std::wstring full(MAX_PATH, L'\0');
  const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n == 0 || n >= full.size()) return true;  // cannot tell: a link
  full.resize(n);
  const std::wstring arrived = Comparable(FinalPath(handle));
  const std::wstring expected = Comparable(full);
  // An empty final path also counts as a link, since the open cannot then be shown to have arrived
  // at the named place. Case is ignored in the comparison.
  return arrived.empty() ||
         CompareStringOrdinal(arrived.c_str(), static_cast<int>(arrived.size()), expected.c_str(),
                              static_cast<int>(expected.size()), TRUE) != CSTR_EQUAL;
}

minilib::UniqueHandle OpenFolderLevel(const std::wstring& path) {
  return minilib::UniqueHandle(CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY |
                                                             FILE_TRAVERSE | SYNCHRONIZE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool ReadFolderFacts(HANDLE folder, const std::wstring& path, FolderFacts& facts) {
  // Reset first so that nothing from an earlier use of facts survives. On a false return, the
  // fields read up to that point stay set.
  facts = FolderFacts{};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(folder, &info)) {
    MLOG_ERROR(kTagUtils) << "read attributes of " << path << " failed." << minilib::ErrorCode(GetLastError());
    return false;
  }
  facts.isReparsePoint = IsLinkLevel(folder, info.dwFileAttributes, path);

  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error = GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                      &owner, nullptr, &dacl, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) {
    MLOG_ERROR(kTagUtils) << "read security of " << path << " failed." << minilib::ErrorCode(error);
    return false;
  }
  // owner and dacl point into descriptor, so it must live until the loop is done with them; it is
  // freed when the function returns.
  UniqueLocalMemory ownedDescriptor(descriptor);
  facts.owner = Classify(owner);
  facts.ownerText = SidUtf8(owner);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  // If the control bits cannot be read, daclProtected stays false, and IsAdministratorsOnlyDacl
  // will then reject the folder.
  if (GetSecurityDescriptorControl(descriptor, &control, &revision)) {
    facts.daclProtected = (control & SE_DACL_PROTECTED) != 0;
  }
  facts.hasDacl = dacl != nullptr;
  // A NULL DACL leaves the ACE list empty with hasDacl false, which JudgeFolderLevel rejects.
  if (dacl == nullptr) return true;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* raw = nullptr;
    if (!GetAce(dacl, i, &raw)) {
      MLOG_ERROR(kTagUtils) << "read ACE of " << path << " failed." << minilib::ErrorCode(GetLastError());
      return false;
    }
    const auto* header = static_cast<const ACE_HEADER*>(raw);
    FolderAce ace;
    // Only the four deny types become Deny. Every other type, unknown ones included, is recorded
    // as Allow.
    ace.type = IsDenyAce(header->AceType) ? AceType::Deny : AceType::Allow;
    // Every kind of ACE keeps its mask right after the header.
    ace.mask = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header)->Mask;
    ace.flags = header->AceFlags;
    const PSID sid = AceSid(header);
    ace.who = Classify(sid);
    ace.whoText = SidUtf8(sid);
    facts.dacl.push_back(std::move(ace));
  }
  return true;
}

}  // namespace utils
