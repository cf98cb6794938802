// Download phase: a verified package for every queued component, reused when one with the
// right MD5 is already in its download folder. A transfer cut after the server began to
// answer is tried again, continuing from the bytes kept.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "component/DownloadSpace.h"
#include "component/InstallError.h"
#include "component/InstallQueue.h"
#include "config/GlobalConfig.h"
#include "http/DownloadFile.h"
#include "http/DownloadRetry.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "report/ReportEvents.h"
#include "ui/MainWnd.h"
#include "config/ConfigPaths.h"
#include "http/PartialDownload.h"
#include "utils/FileMd5.h"
#include "utils/FolderFiles.h"
#include "utils/SecureRandom.h"
#include "utils/TrustedFolderChain.h"

namespace {

// Jitter for the back-off, so that many installers cut off by one outage do not come back
// in step. Without the system's generator the delay has no jitter.
uint32_t BackOffRandom() {
  uint32_t random = 0;
  if (!utils::FillRandom(&random, sizeof(random))) return 0;
  return random;
}

// Both digests of the file `name` in the folder, read through a handle that reached the
// file itself (never a link); empty digests when there is no such file.
utils::FileDigests DigestsIn(const utils::HeldFolder& folder, const std::wstring& name, bool withSha256) {
  DWORD error = 0;
  minilib::UniqueHandle file = utils::OpenFileIn(folder, name, utils::FileUse::Read, error);
  if (!file) return {};
  return utils::GetHandleDigests(file.Get(), folder.path + name, withSha256);
}

// The package's folder in the download cache, every level trusted and held, with nothing
// under the package's names that cannot be cleared: a folder holding such a thing (a link
// the system cannot remove without following it) is moved aside and made anew.
bool SecureDownloadFolder(const config::DownloadFolderParts& parts, const ComponentItem& item,
                          utils::TrustedFolderChain& chain) {
  const std::wstring owned = parts.owned + item.localaddpath;
  const std::wstring names[] = {item.name, item.name + kPartialSuffix, item.name + kPartialRecordSuffix};
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (chain.Secure(parts.base, owned, utils::UsersMay::ReadAndList) != ERROR_SUCCESS) return false;  // logged
    bool clear = true;
    for (const std::wstring& name : names) {
      DWORD error = 0;
      if (utils::OpenFileIn(chain.Leaf(), name, utils::FileUse::Read, error) || error == ERROR_FILE_NOT_FOUND) continue;
      if (utils::ClearName(chain.Leaf(), name) != ERROR_SUCCESS) clear = false;  // logged
    }
    if (clear) return true;
    if (attempt == 0 && chain.ReplaceLeaf() != ERROR_SUCCESS) return false;  // logged
  }
  return false;
}

// The size of the file `name` in the folder, read through a handle that reached the file
// itself; 0 when there is none.
uint64_t SizeIn(const utils::HeldFolder& folder, const std::wstring& name) {
  DWORD error = 0;
  const minilib::UniqueHandle file = utils::OpenFileIn(folder, name, utils::FileUse::Read, error);
  LARGE_INTEGER size{};
  if (!file || !::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0) return 0;
  return static_cast<uint64_t>(size.QuadPart);
}

// `path` without its last level ("C:\a\b\" -> "C:\a\"); empty at the drive root.
std::wstring ParentLevel(const std::wstring& path) {
  if (path.size() <= 3) return {};
  const size_t cut = path.find_last_of(L'\\', path.size() - 2);
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

struct SpaceShortfall {
  std::wstring folder;
  uint64_t needed = 0;
  uint64_t free = 0;
};

// Before the first transfer: the bytes the queued packages still need, against the free
// space where each of them goes (the cache is one tree, on one volume unless an
// administrator mounted another inside it, so each place must hold them all). Only trusted
// folders are read: one that is not is moved aside by the transfer loop, and what stood in
// it is not counted; a place whose free space cannot be read is not checked (Warn line).
std::optional<SpaceShortfall> FindSpaceShortfall(const std::wstring& tempPath, const std::vector<ComponentItem>& items) {
  std::vector<PackageBytes> packages;
  std::vector<std::wstring> places;  // where a package with bytes still to fetch goes
  for (const ComponentItem& item : items) {
    const std::wstring folder = DownloadFolderFor(tempPath, item);
    PackageBytes package{item.filesize, 0, 0};
    std::wstring why;
    const bool trusted = utils::TrustedFolderChain::CheckExisting(folder, why, true) == ERROR_SUCCESS;
    if (utils::HeldFolder held; trusted && utils::HoldFolder(folder, held) == ERROR_SUCCESS) {
      package.atName = SizeIn(held, item.name);
      package.partial = SizeIn(held, item.name + kPartialSuffix);
    }
    packages.push_back(package);
    if (trusted && BytesStillToFetch(package) != 0 && std::find(places.begin(), places.end(), folder) == places.end()) {
      places.push_back(folder);
    }
  }
  const uint64_t needed = BytesStillToFetch(packages);
  if (needed == 0) return std::nullopt;
  for (const std::wstring& place : places) {
    // The folder or, before the first run made it, its nearest level that exists; held
    // while its free space is read.
    std::wstring level = place;
    utils::HeldFolder held;
    DWORD error = utils::HoldFolder(level, held);
    while ((error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) && !ParentLevel(level).empty()) {
      level = ParentLevel(level);
      error = utils::HoldFolder(level, held);
    }
    ULARGE_INTEGER available{};
    if (error != ERROR_SUCCESS || !::GetDiskFreeSpaceExW(level.c_str(), &available, nullptr, nullptr)) {
      if (error == ERROR_SUCCESS) error = ::GetLastError();
      MLOG_WARN(kTagComponent) << "free space of " << level << " unknown. error code: " << static_cast<unsigned>(error);
      continue;
    }
    if (available.QuadPart < needed) return SpaceShortfall{level, needed, available.QuadPart};
  }
  return std::nullopt;
}

}  // namespace

bool CMainWnd::DownloadComponent() {
  const std::wstring tempPath = GlobalConfig::Instance().tempPath();
  const config::DownloadFolderParts parts = config::SplitDownloadFolder(tempPath);
  if (const std::optional<SpaceShortfall> shortfall = FindSpaceShortfall(tempPath, needInstall_)) {
    MLOG_ERROR(kTagComponent) << "not enough free space in " << shortfall->folder << " for the download: "
                              << shortfall->needed << " bytes needed, " << shortfall->free << " bytes free";
    SetErrorCode(kInstallErrorFileReadWrite);
    ReportEvent(report::kEventDownloadFailed, kInstallErrorFileReadWrite, needInstall_.front().id,
                static_cast<int32_t>(ERROR_DISK_FULL));
    return false;
  }
  for (ComponentItem& item : needInstall_) {
    item.localDir = DownloadFolderFor(tempPath, item);
    utils::TrustedFolderChain folder;
    if (!SecureDownloadFolder(parts, item, folder)) {
      MLOG_ERROR(kTagComponent) << "download folder " << item.localDir << " cannot be used for " << item.name;
      SetErrorCode(kInstallErrorCommon);
      return false;
    }
    const std::wstring candidate = item.localDir + item.name;

    DWORD openError = 0;
    if (minilib::UniqueHandle existing = utils::OpenFileIn(folder.Leaf(), item.name, utils::FileUse::Read, openError)) {
      const utils::FileDigests digests = utils::GetHandleDigests(existing.Get(), candidate, !item.sha256.empty());
      if (HashesEqual(digests.md5, item.hash) && (item.sha256.empty() || HashesEqual(digests.sha256, item.sha256))) {
        MLOG_INFO(kTagComponent) << item.name << " is existed. path: " << candidate;
        item.localFile = candidate;
        continue;
      }
      (void)utils::DeleteOpenFile(existing.Get(), candidate);  // stale: fetched again below
    }

    // Updates of the previous package still queued are stale from here on.
    const uint32_t generation = StartDownloadSamples();
    PostDownloadProgress(generation, 0, 0);
    ReportEvent(report::kEventDownloadStart, 0, item.id);
    MLOG_INFO(kTagComponent) << "start download component name: " << item.name << " url:[" << item.url
                           << "] localPath:[" << candidate << "]";
    const DownloadProgress progress = [this, generation](uint32_t percent, uint32_t speed) {
      PostDownloadProgress(generation, percent, speed);
    };
    DownloadResult result = DownloadFileResuming(item.url, folder.Leaf(), item.name, progress, kDefaultDownloadUserAgent);
    for (int retry = 1; retry <= kDownloadRetries && IsTransientDownloadFailure(result); ++retry) {
      const uint32_t delay = RetryDelayMilliseconds(retry, BackOffRandom());
      MLOG_WARN(kTagComponent) << "download component: " << item.name << " attempt " << retry << " failed. error type: "
                               << static_cast<int32_t>(result.errorType) << " error code: "
                               << static_cast<unsigned>(result.systemError) << " bytes kept: " << result.bytesKept
                               << ". retry in " << delay << " ms";
      Sleep(delay);
      result = DownloadFileResuming(item.url, folder.Leaf(), item.name, progress, kDefaultDownloadUserAgent);
    }
    if (!result.ok) {
      MLOG_ERROR(kTagComponent) << "download component: " << item.name << " failed. error type: " << static_cast<int32_t>(result.errorType)
                              << " error code: " << static_cast<unsigned>(result.systemError);
      SetErrorCode(InstallErrorOf(result.errorType));
      ReportEvent(report::kEventDownloadFailed, static_cast<int32_t>(result.errorType), item.id,
                  static_cast<int32_t>(result.systemError));
      return false;
    }
    ReportEvent(report::kEventDownloadDone, 0, item.id);
    MLOG_INFO(kTagComponent) << "download component name:" << item.name << " success localPath:[" << candidate << "]";
    RecordDownloadAverageSpeed();

    // One read of the file for both digests.
    const utils::FileDigests digests = DigestsIn(folder.Leaf(), item.name, !item.sha256.empty());
    const std::wstring& md5 = digests.md5;
    MLOG_INFO(kTagComponent) << "local component file " << item.name << " md5: " << md5;
    if (!HashesEqual(md5, item.hash)) {
      MLOG_ERROR(kTagComponent) << "local component file md5 check failed. local md5: " << md5
                              << " server md5: " << item.hash;
      SetErrorCode(kInstallErrorMd5Mismatch);
      ReportEvent(report::kEventDownloadFailed, kInstallErrorMd5Mismatch, item.id,
                  static_cast<int32_t>(result.systemError));
      return false;
    }
    if (!item.sha256.empty()) {
      MLOG_INFO(kTagComponent) << "local component file " << item.name << " sha256: " << digests.sha256;
      if (!HashesEqual(digests.sha256, item.sha256)) {
        MLOG_ERROR(kTagComponent) << "local component file sha256 check failed. local sha256: " << digests.sha256
                                  << " server sha256: " << item.sha256;
        SetErrorCode(kInstallErrorMd5Mismatch);
        ReportEvent(report::kEventDownloadFailed, kInstallErrorMd5Mismatch, item.id,
                    static_cast<int32_t>(result.systemError));
        return false;
      }
    }
    item.localFile = candidate;
  }
  uiTasks_.PostToUi([this] { OnDownloadPhaseDone(); });
  return true;
}
