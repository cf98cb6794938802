// Install phase: the verified packages are copied into a new per-run folder that only
// administrators can change and checked again there; then, for each, the install folder is
// recorded, the package runs in its own folder inside the per-run folder (it unpacks
// Setup\Zedud.exe there), then the installer runs; both hidden, both waited for. The
// download folder, which its user may write, is never run from.
#include <windows.h>
#include <shlwapi.h>

#include <optional>
#include <string>
#include <vector>

#include "component/InstallError.h"
#include "component/InstallQueue.h"
#include "config/GlobalConfig.h"
#include "config/ProductNames.h"
#include "config/RunFolder.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "report/ReportEvents.h"
#include "ui/MainWnd.h"
#include "utils/DirectoryTree.h"
#include "utils/RunProgram.h"
#include "utils/VerifiedCopy.h"
#include "winreg/RegKeyHandle.h"

namespace {

using config::kProductKey;

void LogCreateFailed(const std::wstring& keyPath, LONG error) {
  MLOG_ERROR(kTagComponent) << "create " << keyPath << " reg path failed. error code: " << static_cast<unsigned>(error);
}

// Where one package runs: its own folder inside the per-run folder, and its copy there.
struct RunCopy {
  std::wstring folder;  // ends with a backslash
  std::wstring file;
};

// Copies every verified package into the per-run folder and checks each copy's MD5 from
// the handle it was written through: a package changed in the download folder since its
// check fails like a bad download. kInstallOk, or the install error code (logged).
InstallError CopyPackages(const std::vector<ComponentItem>& queue, const std::wstring& runFolder,
                          std::vector<RunCopy>& copies) {
  for (const ComponentItem& item : queue) {
    RunCopy copy;
    // By id: unique in the queue, and no text from the list decides a path here.
    copy.folder = runFolder + std::to_wstring(item.id) + L'\\';
    copy.file = copy.folder + item.name;
    if (!CreateDirectoryW(copy.folder.c_str(), nullptr)) {  // inherits the run folder's protection
      MLOG_ERROR(kTagComponent) << "create directory " << copy.folder << " failed. error code: "
                                << static_cast<unsigned>(GetLastError());
      return kInstallErrorFileReadWrite;
    }
    const std::optional<utils::FileDigests> digests =
        utils::CopyFileAndDigest(item.localFile, copy.file, !item.sha256.empty());
    if (!digests) return kInstallErrorFileReadWrite;  // logged with its error code
    const std::wstring* md5 = &digests->md5;
    MLOG_INFO(kTagComponent) << "run copy of component file " << item.name << " md5: " << *md5
                             << " path: " << copy.file;
    if (!HashesEqual(*md5, item.hash)) {
      MLOG_ERROR(kTagComponent) << "local component file md5 check failed. local md5: " << *md5
                                << " server md5: " << item.hash;
      return kInstallErrorMd5Mismatch;
    }
    if (!item.sha256.empty() && !HashesEqual(digests->sha256, item.sha256)) {
      MLOG_ERROR(kTagComponent) << "local component file sha256 check failed. local sha256: " << digests->sha256
                                << " server sha256: " << item.sha256;
      return kInstallErrorMd5Mismatch;
    }
    copies.push_back(std::move(copy));
  }
  return kInstallOk;
}

}  // namespace

bool CMainWnd::InstallComponent() {
  const GlobalConfig& config = GlobalConfig::Instance();
  const std::wstring installPath = config.installPath();
  const bool pkgNameEmpty = config.channel().pkgName.empty();

  {
    RegKeyHandle product;
    if (const LONG error = product.Create(HKEY_LOCAL_MACHINE, kProductKey); error != ERROR_SUCCESS) {
      LogCreateFailed(kProductKey, error);
      SetErrorCode(kInstallErrorRegistry);  // the components are still installed
    }
  }

  // Removed with everything in it when the phase ends, however it ends.
  config::RunFolder runFolder;
  std::vector<RunCopy> copies;
  if (!needInstall_.empty()) {
    if (const DWORD error = runFolder.Create(); error != ERROR_SUCCESS) {
      MLOG_ERROR(kTagComponent) << "create run folder failed. error code: " << static_cast<unsigned>(error);
      SetErrorCode(kInstallErrorFileReadWrite);
    } else if (const InstallError copied = CopyPackages(needInstall_, runFolder.Path(), copies);
               copied != kInstallOk) {
      SetErrorCode(copied);
      copies.clear();  // nothing is installed from a run whose packages did not all check out
    }
  }

  int32_t lastComponentId = -1;
  for (size_t index = 0; index < copies.size(); ++index) {
    const ComponentItem& item = needInstall_[index];
    const RunCopy& copy = copies[index];
    ReportEvent(report::kEventInstallStart, 0, item.id);
    lastComponentId = item.id;
    const std::wstring arguments = InstallerArguments(item.id, pkgNameEmpty, config.channel().createMarketIcon);
    const std::wstring installFolder = InstallFolderFor(installPath, item);

    RegKeyHandle componentKey;
    LONG error = componentKey.Create(HKEY_LOCAL_MACHINE, item.writePathToRegKey.c_str());
    if (error == ERROR_CHILD_MUST_BE_VOLATILE) {
      RepairVolatileKey(HKEY_LOCAL_MACHINE, kProductKey);
      // The repair removed the volatile level; the component key can be made now.
      error = componentKey.Create(HKEY_LOCAL_MACHINE, item.writePathToRegKey.c_str());
    }
    if (error != ERROR_SUCCESS) {
      LogCreateFailed(item.writePathToRegKey, error);
      SetErrorCode(kInstallErrorRegistry);
      break;
    }
    // Without "InstallPath" the installer has no folder and the next run would not see
    // the component as installed: a failed write fails the run like a failed create.
    error = componentKey.SetString(config::kInstallPathValue, installFolder.c_str());
    if (error != ERROR_SUCCESS) {
      MLOG_ERROR(kTagComponent) << "write " << config::kInstallPathValue << " to " << item.writePathToRegKey
                              << " failed. error code: " << static_cast<unsigned>(error);
      SetErrorCode(kInstallErrorRegistry);
      break;
    }
    SetComponentPath(item.id, installFolder);

    // Each level of the install root made here is protected (throws like the next call).
    utils::CreateProtectedDirectoryTree(installPath);
    utils::CreateDirectoryTree(installFolder);  // throws: an unexpected failure of the run

    // A Setup\ that earlier versions left unpacked beside the cached package still goes
    // (link-safe); the package itself now unpacks into its new folder in the per-run folder.
    const std::wstring setupFolder = SetupFolderFor(item.localDir);
    if (PathFileExistsW(setupFolder.c_str())) {
      std::vector<std::wstring> failedFiles;
      if (!utils::RemoveDirectoryTree(setupFolder, failedFiles, false)) {
        MLOG_WARN(kTagComponent) << "delete " << setupFolder << " failed. error code: "
                               << static_cast<unsigned>(GetLastError());
        SetErrorCode(kInstallErrorSetupRemove);
        break;
      }
    }

    uint32_t exitCode = 0;
    // Both run in the package's folder inside the per-run folder, given to them alone: the
    // process's own current folder never changes.
    const bool packageStarted = utils::RunProgramAndWait(copy.file, L"", true, copy.folder, &exitCode);
    exitCode = NormalizePackageExitCode(exitCode);
    MLOG_INFO(kTagComponent) << "install component " << item.name << " Result[" << exitCode << "]";
    if (!packageStarted || exitCode != 0) {
      SetErrorCode(kInstallErrorPackageExit);
      break;
    }

    const std::wstring installer = InstallerFor(copy.folder);
    if (!PathFileExistsW(installer.c_str())) {
      MLOG_ERROR(kTagComponentLower) << installer << " don't exist!";
      SetErrorCode(kInstallErrorNoInstaller);
      break;
    }

    exitCode = 0;
    const bool installerStarted = utils::RunProgramAndWait(installer, arguments, true, copy.folder, &exitCode);
    MLOG_INFO(kTagComponent) << "install component " << item.name << " installer [Zedud] Result[" << exitCode << "]";
    if (!installerStarted || exitCode != 0) {
      SetErrorCode(kInstallErrorInstallerExit);
      break;
    }
    ReportEvent(report::kEventInstallDone, 0, item.id);
  }

  if (ErrorCode() != kInstallOk) {
    ReportEvent(report::kEventInstallFailed, ErrorCode(), lastComponentId);
    MLOG_ERROR(kTagComponent) << "component install failed.";
    return false;
  }
  MLOG_INFO(kTagComponent) << "component install success";
  return true;
}
