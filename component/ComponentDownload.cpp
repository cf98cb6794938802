// Download phase: a verified package for every queued component, reused when one with the
// right MD5 is already in its download folder. A transfer cut after the server began to
// answer is tried again, continuing from the bytes kept.
#include <windows.h>

#include "component/InstallError.h"
#include "component/InstallQueue.h"
#include "config/GlobalConfig.h"
#include "http/DownloadFile.h"
#include "http/DownloadRetry.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "report/ReportEvents.h"
#include "ui/MainWnd.h"
#include "utils/DirectoryTree.h"
#include "utils/FileMd5.h"
#include "utils/SecureRandom.h"

namespace {

// Jitter for the back-off, so that many installers cut off by one outage do not come back
// in step. Without the system's generator the delay has no jitter.
uint32_t BackOffRandom() {
  uint32_t random = 0;
  if (!utils::FillRandom(&random, sizeof(random))) return 0;
  return random;
}

}  // namespace

bool CMainWnd::DownloadComponent() {
  const std::wstring tempPath = GlobalConfig::Instance().tempPath();
  for (ComponentItem& item : needInstall_) {
    item.localDir = DownloadFolderFor(tempPath, item);
    utils::CreateDirectoryTree(item.localDir);  // throws: an unexpected failure of the run
    const std::wstring candidate = item.localDir + item.name;

    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (GetFileAttributesExW(candidate.c_str(), GetFileExInfoStandard, &attributes)) {
      const utils::FileDigests digests = utils::GetFileDigests(candidate, !item.sha256.empty());
      if (HashesEqual(digests.md5, item.hash) && (item.sha256.empty() || HashesEqual(digests.sha256, item.sha256))) {
        MLOG_INFO(kTagComponent) << item.name << " is existed. path: " << candidate;
        item.localFile = candidate;
        continue;
      }
      DeleteFileW(candidate.c_str());  // stale: fetched again below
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
    DownloadResult result = DownloadFileResuming(item.url, candidate, progress, kDefaultDownloadUserAgent);
    for (int retry = 1; retry <= kDownloadRetries && IsTransientDownloadFailure(result); ++retry) {
      const uint32_t delay = RetryDelayMilliseconds(retry, BackOffRandom());
      MLOG_WARN(kTagComponent) << "download component: " << item.name << " attempt " << retry << " failed. error type: "
                               << static_cast<int32_t>(result.errorType) << " error code: "
                               << static_cast<unsigned>(result.systemError) << " bytes kept: " << result.bytesKept
                               << ". retry in " << delay << " ms";
      Sleep(delay);
      result = DownloadFileResuming(item.url, candidate, progress, kDefaultDownloadUserAgent);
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
    const utils::FileDigests digests = utils::GetFileDigests(candidate, !item.sha256.empty());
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
