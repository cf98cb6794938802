// The install phase on Windows: the product's and the components' keys under
// HKEY_LOCAL_MACHINE, the per-run folder that only administrators can change, the install
// folders, and the packages and installers run hidden and waited for. The download
// folder, which its user may write, is never run from.
#include <windows.h>
#include <shlwapi.h>

#include <optional>
#include <string>
#include <vector>

#include "component/Win32InstallEdges.h"
#include "config/ProductNames.h"
#include "config/RunFolder.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "report/DataReport.h"
#include "utils/DirectoryTree.h"
#include "utils/RunProgram.h"
#include "utils/SecureRandom.h"
#include "utils/VerifiedCopy.h"
#include "winreg/RegKeyHandle.h"

namespace {

class PerRunFolder final : public RunFolderLease {
 public:
  DWORD Create() { return folder_.Create(); }
  const std::wstring& Path() const override { return folder_.Path(); }

 private:
  config::RunFolder folder_;  // removed with its content when it goes
};

// Jitter for the back-off, so that many installers cut off by one outage do not come back
// in step. Without the system's generator the delay has no jitter.
uint32_t BackOffRandom() {
  uint32_t random = 0;
  if (!utils::FillRandom(&random, sizeof(random))) return 0;
  return random;
}

}  // namespace

uint32_t SystemInstaller::CreateProductKey() {
  RegKeyHandle product;
  return static_cast<uint32_t>(product.Create(HKEY_LOCAL_MACHINE, config::kProductKey));
}

std::unique_ptr<RunFolderLease> SystemInstaller::CreateRunFolder(uint32_t& error) {
  auto folder = std::make_unique<PerRunFolder>();
  error = folder->Create();
  if (error != ERROR_SUCCESS) return nullptr;
  return folder;
}

uint32_t SystemInstaller::CreateFolder(const std::wstring& path) {
  // Inherits the run folder's protection.
  return CreateDirectoryW(path.c_str(), nullptr) ? ERROR_SUCCESS : GetLastError();
}

std::optional<utils::FileDigests> SystemInstaller::CopyAndDigest(const std::wstring& from, const std::wstring& to,
                                                                 bool withSha256) {
  return utils::CopyFileAndDigest(from, to, withSha256);
}

RegistryWrite SystemInstaller::WriteInstallPath(const std::wstring& keyPath, const std::wstring& folder) {
  RegistryWrite result;
  RegKeyHandle key;
  LONG error = key.Create(HKEY_LOCAL_MACHINE, keyPath.c_str());
  if (error == ERROR_CHILD_MUST_BE_VOLATILE) {
    RepairVolatileKey(HKEY_LOCAL_MACHINE, config::kProductKey);
    // The repair removed the volatile level; the component key can be made now.
    error = key.Create(HKEY_LOCAL_MACHINE, keyPath.c_str());
  }
  if (error != ERROR_SUCCESS) {
    result.createError = static_cast<uint32_t>(error);
    return result;
  }
  result.writeError = static_cast<uint32_t>(key.SetString(config::kInstallPathValue, folder.c_str()));
  return result;
}

void SystemInstaller::CreateInstallFolders(const std::wstring& installRoot, const std::wstring& folder) {
  // Each level of the install root made here is protected (throws like the next call).
  utils::CreateProtectedDirectoryTree(installRoot);
  utils::CreateDirectoryTree(folder);
}

bool SystemInstaller::Exists(const std::wstring& path) { return PathFileExistsW(path.c_str()) != FALSE; }

uint32_t SystemInstaller::RemoveTree(const std::wstring& path) {
  std::vector<std::wstring> failedFiles;
  if (utils::RemoveDirectoryTree(path, failedFiles, false)) return ERROR_SUCCESS;
  const DWORD error = GetLastError();
  return error != ERROR_SUCCESS ? error : ERROR_DIR_NOT_EMPTY;
}

bool SystemInstaller::RunAndWait(const std::wstring& program, const std::wstring& arguments,
                                 const std::wstring& folder, uint32_t& exitCode) {
  return utils::RunProgramAndWait(program, arguments, true, folder, &exitCode);
}

InstallEdges SystemInstallEdges::Edges() {
  return InstallEdges{
      list,
      packages,
      system,
      [](int32_t code, int32_t value5, int32_t value6, int32_t value7) {
        DataReport::Instance().ReportEvent(code, value5, value6, value7);
      },
      [](uint32_t milliseconds) { ::Sleep(milliseconds); },
      BackOffRandom,
  };
}
