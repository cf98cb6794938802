// Install phase: for each verified package record the install folder, run the package
// (it unpacks Setup\Zedud.exe), then run the installer; both hidden, both waited for.
#include <windows.h>
#include <shlwapi.h>

#include "component/InstallError.h"
#include "component/InstallQueue.h"
#include "config/GlobalConfig.h"
#include "config/ProductNames.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "ui/MainWnd.h"
#include "utils/DirectoryTree.h"
#include "utils/RunProgram.h"
#include "winreg/RegKeyHandle.h"

namespace {

using config::kProductKey;

void LogCreateFailed(const std::wstring& keyPath, LONG error) {
  MLOG_ERROR(kTagComponent) << "create " << keyPath << " reg path failed. error code: " << static_cast<unsigned>(error);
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

  int32_t lastComponentId = -1;
  for (const ComponentItem& item : needInstall_) {
    // Usage report 301 (install start, component) goes here.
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

    utils::CreateDirectoryTree(installFolder);  // throws: an unexpected failure of the run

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
    // Both run in the component's download folder, given to them alone: the process's own
    // current folder never becomes a folder its user can write.
    const bool packageStarted = utils::RunProgramAndWait(item.localFile, L"", true, item.localDir, &exitCode);
    exitCode = NormalizePackageExitCode(exitCode);
    MLOG_INFO(kTagComponent) << "install component " << item.name << " Result[" << exitCode << "]";
    if (!packageStarted || exitCode != 0) {
      SetErrorCode(kInstallErrorPackageExit);
      break;
    }

    const std::wstring installer = InstallerFor(item.localDir);
    if (!PathFileExistsW(installer.c_str())) {
      MLOG_ERROR(kTagComponentLower) << installer << " don't exist!";
      SetErrorCode(kInstallErrorNoInstaller);
      break;
    }

    exitCode = 0;
    const bool installerStarted = utils::RunProgramAndWait(installer, arguments, true, item.localDir, &exitCode);
    MLOG_INFO(kTagComponent) << "install component " << item.name << " installer [Zedud] Result[" << exitCode << "]";
    if (!installerStarted || exitCode != 0) {
      SetErrorCode(kInstallErrorInstallerExit);
      break;
    }
    // Usage report 303 (install done, component) goes here.
  }

  if (ErrorCode() != kInstallOk) {
    // Usage report 302 (error code, last component) goes here.
    (void)lastComponentId;
    MLOG_ERROR(kTagComponent) << "component install failed.";
    return false;
  }
  MLOG_INFO(kTagComponent) << "component install success";
  return true;
}
