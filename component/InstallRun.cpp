// One install run: list, queue, downloads, installation, then the observer's end of run.
#include "component/InstallRun.h"

#include <stdexcept>
#include <utility>

#include "component/ComponentList.h"
#include "component/InstallError.h"
#include "component/InstallQueue.h"
#include "component/InstalledState.h"
#include "component/ListDocument.h"
#include "config/ProductNames.h"
#include "http/DownloadRetry.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "report/ReportEvents.h"

namespace {

// Stands in until the run is given an observer: nobody to tell.
class NoObserver final : public InstallObserver {
 public:
  void OnTransferStarted() override {}
  void OnTransferProgress(uint32_t, uint32_t) override {}
  void OnTransferEnded() override {}
  void OnDownloadPhaseDone() override {}
  void OnInstallPhaseStarted() override {}
  void OnInstallPhaseEnded() override {}
  void OnRunEnded(InstallStage, int32_t) override {}
};

InstallObserver& Nobody() {
  static NoObserver nobody;
  return nobody;
}

// True when the package's digests are the list's (SHA-256 only when the list gives one).
bool DigestsMatch(const utils::FileDigests& digests, const ComponentItem& item) {
  return HashesEqual(digests.md5, item.hash) && (item.sha256.empty() || HashesEqual(digests.sha256, item.sha256));
}

// Logs which digest of a fetched or copied package differs from the list's; false then.
bool CheckDigests(const utils::FileDigests& digests, const ComponentItem& item) {
  if (!HashesEqual(digests.md5, item.hash)) {
    MLOG_ERROR(kTagComponent) << "local component file md5 check failed. local md5: " << digests.md5
                              << " server md5: " << item.hash;
    return false;
  }
  if (!item.sha256.empty() && !HashesEqual(digests.sha256, item.sha256)) {
    MLOG_ERROR(kTagComponent) << "local component file sha256 check failed. local sha256: " << digests.sha256
                              << " server sha256: " << item.sha256;
    return false;
  }
  return true;
}

// Where one package runs: its own folder inside the per-run folder, and its copy there.
struct RunCopy {
  std::wstring folder;  // ends with a backslash
  std::wstring file;
};

// Copies every verified package into the per-run folder and checks each copy's digests
// from the handle it was written through: a package changed in the download folder since
// its check fails like a bad download. kInstallOk, or the install error code (logged).
InstallError CopyPackages(InstallSystem& system, const std::vector<ComponentItem>& queue,
                          const std::wstring& runFolder, std::vector<RunCopy>& copies) {
  for (const ComponentItem& item : queue) {
    RunCopy copy;
    // By id: unique in the queue, and no text from the list decides a path here.
    copy.folder = runFolder + std::to_wstring(item.id) + L'\\';
    copy.file = copy.folder + item.name;
    if (const uint32_t error = system.CreateFolder(copy.folder); error != 0) {
      MLOG_ERROR(kTagComponent) << "create directory " << copy.folder << " failed." << minilib::ErrorCode(error);
      return kInstallErrorFileReadWrite;
    }
    const std::optional<utils::FileDigests> digests = system.CopyAndDigest(item.localFile, copy.file, !item.sha256.empty());
    if (!digests) return kInstallErrorFileReadWrite;  // logged with its error code
    MLOG_INFO(kTagComponent) << "run copy of component file " << item.name << " md5: " << digests->md5
                             << " path: " << copy.file;
    if (!CheckDigests(*digests, item)) return kInstallErrorMd5Mismatch;
    copies.push_back(std::move(copy));
  }
  return kInstallOk;
}

}  // namespace

InstallRun::InstallRun(InstallSettings settings, InstalledComponentMap installed, InstallEdges edges)
    : settings_(std::move(settings)), edges_(std::move(edges)), observer_(&Nobody()), components_(std::move(installed)) {}

bool InstallRun::AreAllComponentsInstalled() const {
  std::lock_guard<std::mutex> lock(componentsLock_);
  return ::AreAllComponentsInstalled(components_);
}

InstalledComponentMap InstallRun::Components() const {
  std::lock_guard<std::mutex> lock(componentsLock_);
  return components_;
}

void InstallRun::SetComponentPath(int32_t id, const std::wstring& path) {
  std::lock_guard<std::mutex> lock(componentsLock_);
  components_[id].path = path;
}

void InstallRun::Report(int32_t code, int32_t value5, int32_t value6, int32_t value7) {
  if (edges_.report) edges_.report(code, value5, value6, value7);
}

const char* InstallRun::RunInstallSteps() {
  SetStage(StageDownloading);
  Report(report::kEventRunStart);
  std::string document;
  const std::wstring path = DownloadComponentXml(document);
  if (path.empty()) {
    Report(report::kEventListFailed, ErrorCode());
    return "stop install by download component xml error.";
  }
  Report(report::kEventListFetched);
  if (!ParseComponentXml(path, std::move(document))) {
    Report(report::kEventListFailed, ErrorCode());
    return "stop install by parse component xml error.";
  }
  GetNeedInstallComponentItems();
  if (!CheckNeedInstallComponentItems()) {
    Report(report::kEventListFailed, ErrorCode());
    return "stop install by parse component xml error.";
  }
  Report(report::kEventDownloadPhaseStart);
  if (!DownloadComponent()) return "stop install by download error.";

  Report(report::kEventDownloadPhaseDone);
  Report(report::kEventInstallPhaseStart);
  observer_->OnInstallPhaseStarted();
  SetStage(StageInstalling);
  bool installed = false;
  try {
    installed = InstallComponent();
  } catch (...) {
    observer_->OnInstallPhaseEnded();  // the status animation stops in every case
    throw;
  }
  observer_->OnInstallPhaseEnded();
  if (!installed) return "stop install by install error.";
  Report(report::kEventInstallPhaseDone);
  return nullptr;
}

void InstallRun::DoInstallComponent() {
  try {
    const char* stop = RunInstallSteps();
    if (stop == nullptr) {
      SetStage(StageDone);
      observer_->OnRunEnded(StageDone, ErrorCode());
      return;
    }
    MLOG_ERROR(kTagComponent) << stop;
  } catch (const std::invalid_argument& e) {
    // A number of the component list did not convert: the list is at fault.
    MLOG_ERROR(kTagComponent) << e.what();
    SetErrorCode(kInstallErrorListParse);
  } catch (const std::out_of_range& e) {
    MLOG_ERROR(kTagComponent) << e.what();
    SetErrorCode(kInstallErrorListParse);
  } catch (...) {
    SetErrorCode(kInstallErrorCommon);
    MLOG_ERROR(kTagComponentLower) << "unknown exception occurred at installing progress.";
  }
  SetStage(StageFailed);
  observer_->OnRunEnded(StageFailed, ErrorCode());
}

std::wstring InstallRun::DownloadComponentXml(std::string& document) {
  InstallError error = kInstallOk;
  std::wstring path = edges_.list.Fetch(document, error);
  if (path.empty()) SetErrorCode(error == kInstallOk ? kInstallErrorCommon : error);
  return path;
}

bool InstallRun::ParseComponentXml(const std::wstring& path, std::string document) {
  if (path.empty()) {
    MLOG_ERROR(kTagComponent) << "xml path is null!";
    SetErrorCode(kInstallErrorCommon);
    return false;
  }
  ListDocument list;
  const bool parsed = list.Parse(std::move(document));
  edges_.list.Delete(path);
  if (!parsed) {
    MLOG_ERROR(kTagComponent) << "load component xml failed.";
    SetErrorCode(kInstallErrorListParse);
    return false;
  }

  ComponentLists lists;
  lists.defaults = std::move(defaultItems_);
  lists.channel = std::move(channelItems_);
  // Entries of components this channel never installs are read and checked, not kept.
  const KeptComponentIds& kept = settings_.enabledIds;
  try {
    ReadComponentList(list.Root(), settings_.supplyId, lists, &kept);
  } catch (...) {
    defaultItems_ = std::move(lists.defaults);
    channelItems_ = std::move(lists.channel);
    throw;  // conversion errors end the run
  }
  for (const ChannelSelection& selection : lists.selections) {
    MLOG_INFO(kTagComponent) << "get channel: " << selection.supplyId << " "
                             << static_cast<unsigned>(selection.sectionChildren) << " components.";
  }
  defaultItems_ = std::move(lists.defaults);
  channelItems_ = std::move(lists.channel);
  return true;
}

void InstallRun::GetNeedInstallComponentItems() {
  needInstall_ = BuildInstallQueue(settings_.enabledIds, channelItems_, defaultItems_);
  for (int32_t id : settings_.enabledIds) MLOG_INFO(kTagComponent) << "need install component: " << id;
}

bool InstallRun::CheckNeedInstallComponentItems() {
  for (size_t i = 0; i < needInstall_.size(); ++i) {
    const std::string fault = FindQueuedItemFault(needInstall_[i]);
    if (fault.empty()) continue;
    // An enabled component the list lacks, or one whose name or folder would lead outside
    // the download and install folders: nothing may be fetched or written for it.
    MLOG_ERROR(kTagComponent) << "component " << settings_.enabledIds[i] << " of the component list is unusable: "
                              << fault;
    SetErrorCode(kInstallErrorListParse);
    return false;
  }
  return true;
}

bool InstallRun::DownloadComponent() {
  if (const std::optional<SpaceShortfall> shortfall = edges_.packages.FindSpaceShortfall(needInstall_)) {
    MLOG_ERROR(kTagComponent) << "not enough free space in " << shortfall->folder << " for the download: "
                              << static_cast<unsigned long long>(shortfall->needed) << " bytes needed, "
                              << static_cast<unsigned long long>(shortfall->free) << " bytes free";
    SetErrorCode(kInstallErrorFileReadWrite);
    Report(report::kEventDownloadFailed, kInstallErrorFileReadWrite, needInstall_.front().id,
           static_cast<int32_t>(shortfall->systemError));
    return false;
  }
  for (ComponentItem& item : needInstall_) {
    if (!DownloadOne(item)) return false;
  }
  observer_->OnDownloadPhaseDone();
  return true;
}

bool InstallRun::DownloadOne(ComponentItem& item) {
  item.localDir = DownloadFolderFor(settings_.tempPath, item);
  const std::unique_ptr<PackageFolder> folder = edges_.packages.Open(item);
  if (!folder) {
    MLOG_ERROR(kTagComponent) << "download folder " << item.localDir << " cannot be used for " << item.name;
    SetErrorCode(kInstallErrorCommon);
    return false;
  }
  const std::wstring candidate = item.localDir + item.name;
  if (const std::optional<utils::FileDigests> existing = folder->DigestExisting(!item.sha256.empty())) {
    if (DigestsMatch(*existing, item)) {
      MLOG_INFO(kTagComponent) << item.name << " is existed. path: " << candidate;
      item.localFile = candidate;
      return true;
    }
    folder->DiscardExisting();  // stale: fetched again below
  }

  observer_->OnTransferStarted();
  observer_->OnTransferProgress(0, 0);
  Report(report::kEventDownloadStart, 0, item.id);
  MLOG_INFO(kTagComponent) << "start download component name: " << item.name << " url:[" << item.url
                           << "] localPath:[" << candidate << "]";
  const DownloadProgress progress = [this](uint32_t percent, uint32_t speed) {
    observer_->OnTransferProgress(percent, speed);
  };
  DownloadResult result = folder->Transfer(item.url, progress);
  for (int retry = 1; retry <= kDownloadRetries && IsTransientDownloadFailure(result); ++retry) {
    const uint32_t delay = RetryDelayMilliseconds(retry, edges_.random ? edges_.random() : 0);
    MLOG_WARN(kTagComponent) << "download component: " << item.name << " attempt " << retry
                             << " failed. error type: " << static_cast<int32_t>(result.errorType)
                             << minilib::ErrorCode(result.systemError) << " bytes kept: " << static_cast<unsigned long long>(result.bytesKept)
                             << ". retry in " << delay << " ms";
    if (edges_.sleep) edges_.sleep(delay);
    result = folder->Transfer(item.url, progress);
  }
  if (!result.ok) {
    MLOG_ERROR(kTagComponent) << "download component: " << item.name
                              << " failed. error type: " << static_cast<int32_t>(result.errorType)
                              << minilib::ErrorCode(result.systemError);
    SetErrorCode(InstallErrorOf(result.errorType));
    Report(report::kEventDownloadFailed, static_cast<int32_t>(result.errorType), item.id,
           static_cast<int32_t>(result.systemError));
    return false;
  }
  Report(report::kEventDownloadDone, 0, item.id);
  MLOG_INFO(kTagComponent) << "download component name:" << item.name << " success localPath:[" << candidate << "]";
  observer_->OnTransferEnded();

  // One read of the file for both digests.
  const utils::FileDigests digests = folder->Digest(!item.sha256.empty());
  MLOG_INFO(kTagComponent) << "local component file " << item.name << " md5: " << digests.md5;
  if (HashesEqual(digests.md5, item.hash) && !item.sha256.empty()) {
    MLOG_INFO(kTagComponent) << "local component file " << item.name << " sha256: " << digests.sha256;
  }
  if (!CheckDigests(digests, item)) {
    SetErrorCode(kInstallErrorMd5Mismatch);
    Report(report::kEventDownloadFailed, kInstallErrorMd5Mismatch, item.id, static_cast<int32_t>(result.systemError));
    return false;
  }
  item.localFile = candidate;
  return true;
}

bool InstallRun::InstallComponent() {
  const std::wstring& installPath = settings_.installPath;
  if (const uint32_t error = edges_.system.CreateProductKey(); error != 0) {
    MLOG_ERROR(kTagComponent) << "create " << config::kProductKey << " reg path failed." << minilib::ErrorCode(error);
    SetErrorCode(kInstallErrorRegistry);  // the components are still installed
  }

  // Removed with everything in it when the phase ends, however it ends.
  std::unique_ptr<RunFolderLease> runFolder;
  std::vector<RunCopy> copies;
  if (!needInstall_.empty()) {
    uint32_t error = 0;
    runFolder = edges_.system.CreateRunFolder(error);
    if (!runFolder) {
      MLOG_ERROR(kTagComponent) << "create run folder failed." << minilib::ErrorCode(error);
      SetErrorCode(kInstallErrorFileReadWrite);
    } else if (const InstallError copied = CopyPackages(edges_.system, needInstall_, runFolder->Path(), copies);
               copied != kInstallOk) {
      SetErrorCode(copied);
      copies.clear();  // nothing is installed from a run whose packages did not all check out
    }
  }

  int32_t lastComponentId = -1;
  for (size_t index = 0; index < copies.size(); ++index) {
    const ComponentItem& item = needInstall_[index];
    const RunCopy& copy = copies[index];
    Report(report::kEventInstallStart, 0, item.id);
    lastComponentId = item.id;
    const std::wstring arguments = InstallerArguments(item.id, settings_.pkgNameEmpty, settings_.createMarketIcon);
    const std::wstring installFolder = InstallFolderFor(installPath, item);

    // Without "InstallPath" the installer has no folder and the next run would not see
    // the component as installed: a failed write fails the run like a failed create.
    const RegistryWrite written = edges_.system.WriteInstallPath(item.writePathToRegKey, installFolder);
    if (written.createError != 0) {
      MLOG_ERROR(kTagComponent) << "create " << item.writePathToRegKey
                                << " reg path failed." << minilib::ErrorCode(written.createError);
      SetErrorCode(kInstallErrorRegistry);
      break;
    }
    if (written.writeError != 0) {
      MLOG_ERROR(kTagComponent) << "write " << config::kInstallPathValue << " to " << item.writePathToRegKey
                                << " failed." << minilib::ErrorCode(written.writeError);
      SetErrorCode(kInstallErrorRegistry);
      break;
    }
    SetComponentPath(item.id, installFolder);

    edges_.system.CreateInstallFolders(installPath, installFolder);  // throws: an unexpected failure

    // A Setup\ that earlier versions left unpacked beside the cached package still goes
    // (link-safe); the package itself now unpacks into its new folder in the per-run folder.
    const std::wstring setupFolder = SetupFolderFor(item.localDir);
    if (edges_.system.Exists(setupFolder)) {
      if (const uint32_t error = edges_.system.RemoveTree(setupFolder); error != 0) {
        MLOG_WARN(kTagComponent) << "delete " << setupFolder << " failed." << minilib::ErrorCode(error);
        SetErrorCode(kInstallErrorSetupRemove);
        break;
      }
    }

    uint32_t exitCode = 0;
    // Both run in the package's folder inside the per-run folder, given to them alone: the
    // process's own current folder never changes.
    const bool packageStarted = edges_.system.RunAndWait(copy.file, L"", copy.folder, exitCode);
    exitCode = NormalizePackageExitCode(exitCode);
    MLOG_INFO(kTagComponent) << "install component " << item.name << " Result[" << exitCode << "]";
    if (!packageStarted || exitCode != 0) {
      SetErrorCode(kInstallErrorPackageExit);
      break;
    }

    const std::wstring installer = InstallerFor(copy.folder);
    if (!edges_.system.Exists(installer)) {
      MLOG_ERROR(kTagComponentLower) << installer << " don't exist!";
      SetErrorCode(kInstallErrorNoInstaller);
      break;
    }

    exitCode = 0;
    const bool installerStarted = edges_.system.RunAndWait(installer, arguments, copy.folder, exitCode);
    MLOG_INFO(kTagComponent) << "install component " << item.name << " installer [Zedud] Result[" << exitCode << "]";
    if (!installerStarted || exitCode != 0) {
      SetErrorCode(kInstallErrorInstallerExit);
      break;
    }
    Report(report::kEventInstallDone, 0, item.id);
  }

  if (ErrorCode() != kInstallOk) {
    Report(report::kEventInstallFailed, ErrorCode(), lastComponentId);
    MLOG_ERROR(kTagComponent) << "component install failed.";
    return false;
  }
  MLOG_INFO(kTagComponent) << "component install success";
  return true;
}
