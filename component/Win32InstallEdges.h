// The install run's edges on Windows: the list hosts and the temporary list file, the
// download cache and its transfers, and the install phase's registry, folders and programs.
#pragma once

#include <memory>

#include "component/InstallEdges.h"

// The primary list host, else the fallback's; a program built with a list key takes only a
// list signed with it. The list's copy goes to a new file in "<temp>\<list folder>\".
class ListFileSource final : public ListSource {
 public:
  std::wstring Fetch(std::string& document, InstallError& error) override;
  void Delete(const std::wstring& path) override;
};

// The download cache under `tempPath`: every folder level trusted and held, packages
// fetched with continuation of a kept partial file.
class CachePackages final : public PackageCache {
 public:
  // Reads the user's number of connections for a transfer in segments.
  explicit CachePackages(std::wstring tempPath);
  std::optional<SpaceShortfall> FindSpaceShortfall(const std::vector<ComponentItem>& items) override;
  std::unique_ptr<PackageFolder> Open(const ComponentItem& item) override;

 private:
  std::wstring tempPath_;
  uint32_t connections_;
};

// HKEY_LOCAL_MACHINE, the per-run folder under the Windows folder's Temp, programs run
// hidden and waited for.
class SystemInstaller final : public InstallSystem {
 public:
  uint32_t CreateProductKey() override;
  std::unique_ptr<RunFolderLease> CreateRunFolder(uint32_t& error) override;
  uint32_t CreateFolder(const std::wstring& path) override;
  std::optional<utils::FileDigests> CopyAndDigest(const std::wstring& from, const std::wstring& to,
                                                  bool withSha256) override;
  RegistryWrite WriteInstallPath(const std::wstring& keyPath, const std::wstring& folder) override;
  void CreateInstallFolders(const std::wstring& installRoot, const std::wstring& folder) override;
  bool Exists(const std::wstring& path) override;
  uint32_t RemoveTree(const std::wstring& path) override;
  bool RunAndWait(const std::wstring& program, const std::wstring& arguments, const std::wstring& folder,
                  uint32_t& exitCode) override;
};

// The edges of a real run: the three above, usage reports through the process's reporter,
// Sleep, and the system's random numbers for the back-off. Lives as long as the run.
struct SystemInstallEdges {
  explicit SystemInstallEdges(const std::wstring& tempPath) : packages(tempPath) {}
  InstallEdges Edges();

  ListFileSource list;
  CachePackages packages;
  SystemInstaller system;
};
