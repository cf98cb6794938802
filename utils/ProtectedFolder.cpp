#include "utils/ProtectedFolder.h"

#include <aclapi.h>
#include <sddl.h>

#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/UniqueHandle.h"

namespace utils {
namespace {

// P: protected, nothing inherited. OICI: files and folders created inside inherit it.
// 0x1200a9 is FILE_GENERIC_READ | FILE_GENERIC_EXECUTE.
constexpr wchar_t kAdministratorsOnlySddl[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
constexpr wchar_t kUsersReadAndRunSddl[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
// 0x120089 is FILE_GENERIC_READ: read, list, attributes, nothing that runs or changes.
constexpr wchar_t kUsersReadAndListSddl[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x120089;;;BU)";

const wchar_t* SddlFor(UsersMay users) {
  switch (users) {
    case UsersMay::Nothing: return kAdministratorsOnlySddl;
    case UsersMay::ReadAndRun: return kUsersReadAndRunSddl;
    case UsersMay::ReadAndList: return kUsersReadAndListSddl;
  }
  return kAdministratorsOnlySddl;
}

}  // namespace

ProtectedFolderSecurity::ProtectedFolderSecurity(UsersMay users) {
  const wchar_t* sddl = SddlFor(users);
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor_, nullptr)) {
    descriptor_ = nullptr;
    MLOG_ERROR(kTagUtils) << "build folder security descriptor failed." << minilib::ErrorCode(GetLastError());
    return;
  }
  attributes_.nLength = sizeof(attributes_);
  attributes_.lpSecurityDescriptor = descriptor_;
  attributes_.bInheritHandle = FALSE;
}

ProtectedFolderSecurity::~ProtectedFolderSecurity() {
  if (descriptor_ == nullptr) return;
  const DWORD lastError = GetLastError();
  LocalFree(descriptor_);
  SetLastError(lastError);
}

DWORD ProtectedFolderSecurity::ApplyTo(const std::wstring& folder) const {
  if (descriptor_ == nullptr) return ERROR_INVALID_SECURITY_DESCR;
  minilib::UniqueHandle handle(CreateFileW(folder.c_str(), READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!handle || !GetFileInformationByHandle(handle.Get(), &info)) {
    const DWORD error = GetLastError();
    MLOG_ERROR(kTagUtils) << "open " << folder << " failed." << minilib::ErrorCode(error);
    return error;
  }
  // The name's own attributes too: Wine opens a link's target whatever the flags say.
  const DWORD named = GetFileAttributesW(folder.c_str());
  if (((info.dwFileAttributes | (named == INVALID_FILE_ATTRIBUTES ? 0 : named)) & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    MLOG_ERROR(kTagUtils) << "protect " << folder << " failed." << minilib::ErrorCode(ERROR_ALREADY_EXISTS);
    return ERROR_ALREADY_EXISTS;  // not the folder that was just made
  }
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor_, &present, &dacl, &defaulted) || !present) {
    return ERROR_INVALID_SECURITY_DESCR;
  }
  const DWORD error = SetSecurityInfo(handle.Get(), SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                      nullptr, dacl, nullptr);
  if (error != ERROR_SUCCESS) {
    MLOG_ERROR(kTagUtils) << "protect " << folder << " failed." << minilib::ErrorCode(error);
  }
  return error;
}

DWORD CreateProtectedFolder(const std::wstring& path, UsersMay users) {
  ProtectedFolderSecurity security(users);
  SECURITY_ATTRIBUTES* attributes = security.Attributes();
  if (attributes == nullptr) return GetLastError();
  // CreateDirectoryW never reuses a name: whatever stands there (a folder another user
  // made, a junction, a file) fails the call, so the new folder is ours alone.
  if (!CreateDirectoryW(path.c_str(), attributes)) {
    const DWORD error = GetLastError();
    MLOG_ERROR(kTagUtils) << "create protected folder " << path << " failed." << minilib::ErrorCode(error);
    return error;
  }
  return security.ApplyTo(path);
}

}  // namespace utils
