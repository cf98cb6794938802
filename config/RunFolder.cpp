#include "config/RunFolder.h"

#include <vector>

#include "config/ConfigPaths.h"
#include "config/ProductNames.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/StringConvert.h"
#include "minilib/UniqueHandle.h"
#include "utils/DirectoryTree.h"
#include "utils/FindHandle.h"
#include "utils/FolderFiles.h"
#include "utils/FolderTrustProbe.h"
#include "utils/ProtectedFolder.h"
#include "utils/SecureRandom.h"

namespace config {
namespace {

// Names are tried a few times: a taken name means someone made it first, and is refused.
constexpr int kCreateAttempts = 4;

bool ProcessIsRunning(uint32_t processId) {
  minilib::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;  // there, but not ours to ask
  DWORD code = 0;
  return !GetExitCodeProcess(process.Get(), &code) || code == STILL_ACTIVE;
}

void RemoveFolder(const std::wstring& folder) {
  std::vector<std::wstring> failedFiles;
  if (!utils::RemoveDirectoryTree(folder, failedFiles, false)) {
    MLOG_WARN(kTagComponent) << "delete " << folder << " failed." << minilib::ErrorCode(GetLastError());
  } else {
    MLOG_INFO(kTagComponent) << "run folder removed: " << folder;
  }
}

// A left-over is emptied with administrator rights: only one that is still what this
// program made (its owner and rights, read through the handle that pins it) is removed,
// each entry relative to its folder's handle; anything else is left as it is.
void RemoveLeftover(const std::wstring& folder) {
  utils::HeldFolder held;
  if (const DWORD error = utils::HoldFolder(folder, held, true); error != ERROR_SUCCESS) {
    MLOG_INFO(kTagComponent) << "left-over run folder " << folder << " skipped: it cannot be held." << minilib::ErrorCode(error);
    return;
  }
  utils::FolderFacts facts;
  if (!utils::ReadFolderFacts(held.handle.Get(), folder, facts)) return;  // logged
  if (const utils::FolderVerdict verdict = utils::JudgeRunFolder(facts); !verdict.trusted) {
    MLOG_INFO(kTagComponent) << "left-over run folder " << folder << " skipped: " << minilib::Utf8ToWide(verdict.reason);
    return;
  }
  if (!utils::RemoveHeldFolder(held)) {
    MLOG_WARN(kTagComponent) << "delete " << folder << " failed." << minilib::ErrorCode(GetLastError());
  } else {
    MLOG_INFO(kTagComponent) << "run folder removed: " << folder;
  }
}

}  // namespace

std::wstring RunFolderParent() {
  std::wstring windows(MAX_PATH, L'\0');
  for (;;) {
    const UINT n = GetSystemWindowsDirectoryW(windows.data(), static_cast<UINT>(windows.size()));
    if (n == 0) {
      MLOG_ERROR(kTagComponent) << "get windows directory failed." << minilib::ErrorCode(GetLastError());
      return {};
    }
    if (n < windows.size()) {
      windows.resize(n);
      break;
    }
    windows.resize(n + 1);  // too small: n is the size needed
  }
  if (windows.back() != L'\\') windows += L'\\';
  return windows + L"Temp\\";
}

void RemoveLeftoverRunFolders() {
  const std::wstring parent = RunFolderParent();
  if (parent.empty()) return;
  WIN32_FIND_DATAW entry{};
  utils::UniqueFindHandle find(FindFirstFileW((parent + kRunFolderPrefix + L"*").c_str(), &entry));
  if (!find) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES) {
      MLOG_WARN(kTagComponent) << "look for left-over run folders in " << parent << " failed." << minilib::ErrorCode(error);
    }
    return;  // none there, or none to be found: the run goes on
  }
  do {
    const std::optional<uint32_t> owner = RunFolderOwner(entry.cFileName);
    if (!owner || (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      continue;  // not a folder this program made
    }
    if (*owner == GetCurrentProcessId() || ProcessIsRunning(*owner)) continue;  // still in use
    RemoveLeftover(parent + entry.cFileName);
  } while (FindNextFileW(find.Get(), &entry));
}

RunFolder::~RunFolder() {
  if (!path_.empty()) RemoveFolder(path_);
}

DWORD RunFolder::Create() {
  const std::wstring parent = RunFolderParent();
  if (parent.empty()) return ERROR_PATH_NOT_FOUND;
  DWORD error = ERROR_ALREADY_EXISTS;
  for (int attempt = 0; attempt < kCreateAttempts && error == ERROR_ALREADY_EXISTS; ++attempt) {
    uint64_t random = 0;
    if (!utils::FillRandom(&random, sizeof(random))) {
      MLOG_ERROR(kTagComponent) << "generate run folder name failed." << minilib::ErrorCode(GetLastError());
      return ERROR_GEN_FAILURE;
    }
    const std::wstring folder = parent + RunFolderName(GetCurrentProcessId(), random);
    error = utils::CreateProtectedFolder(folder, utils::UsersMay::Nothing);
    if (error == ERROR_SUCCESS) {
      path_ = folder + L'\\';
      MLOG_INFO(kTagComponent) << "run folder: " << path_;
    }
  }
  return error;
}

}  // namespace config
