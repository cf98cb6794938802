// What an install run needs from the system, as small interfaces: the list request, the
// package cache and its transfers, the files, folders, registry and programs of the
// install phase, the usage reports and the pause between attempts. The program hands the
// run its Win32 implementations (component/Win32InstallEdges.h); tests hand it fakes.
// All are called on the run's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "component/ComponentItem.h"
#include "component/InstallError.h"
#include "http/DownloadResult.h"
#include "utils/FileDigests.h"

// The component list: fetched from the list hosts and kept in a file for whoever reads the
// log until it is parsed.
class ListSource {
 public:
  virtual ~ListSource() = default;
  // The path of the file holding the list, the list's bytes in `document`; on failure the
  // empty path with `error` set (logged).
  virtual std::wstring Fetch(std::string& document, InstallError& error) = 0;
  // Removes the file (a failure is logged, never fatal).
  virtual void Delete(const std::wstring& path) = 0;
};

// Too little free space for what the queued packages still need.
struct SpaceShortfall {
  std::wstring folder;
  uint64_t needed = 0;
  uint64_t free = 0;
  uint32_t systemError = 0;  // reported with the failure: the system's "disk full"
};

// One package's folder in the download cache, secured and held while the package is dealt
// with. "The package" is the file under the record's name in it.
class PackageFolder {
 public:
  virtual ~PackageFolder() = default;
  // The digests of a package already there, nullopt when there is none; it stays open
  // until DiscardExisting or the folder's end.
  virtual std::optional<utils::FileDigests> DigestExisting(bool withSha256) = 0;
  // Removes the package DigestExisting found (stale: it is fetched again).
  virtual void DiscardExisting() = 0;
  // Fetches the package (continuing a kept partial file).
  virtual DownloadResult Transfer(const std::wstring& url, const DownloadProgress& progress) = 0;
  // The digests of the package just fetched.
  virtual utils::FileDigests Digest(bool withSha256) = 0;
};

class PackageCache {
 public:
  virtual ~PackageCache() = default;
  // Before the first transfer: a place that cannot hold what `items` still need.
  virtual std::optional<SpaceShortfall> FindSpaceShortfall(const std::vector<ComponentItem>& items) = 0;
  // The item's folder (localDir), secured; nullptr when it cannot be used (logged).
  virtual std::unique_ptr<PackageFolder> Open(const ComponentItem& item) = 0;
};

// A folder of this run only, removed with its content when the owner goes.
class RunFolderLease {
 public:
  virtual ~RunFolderLease() = default;
  virtual const std::wstring& Path() const = 0;  // ends with a backslash
};

// Where a component's registry write failed.
struct RegistryWrite {
  uint32_t createError = 0;  // making (or opening) the component's key
  uint32_t writeError = 0;   // writing "InstallPath" into it
};

// The install phase's files, folders, registry and programs. Errors are the system's codes,
// 0 for success.
class InstallSystem {
 public:
  virtual ~InstallSystem() = default;
  virtual uint32_t CreateProductKey() = 0;
  // The run's own folder; nullptr with `error` set when it cannot be made (logged).
  virtual std::unique_ptr<RunFolderLease> CreateRunFolder(uint32_t& error) = 0;
  virtual uint32_t CreateFolder(const std::wstring& path) = 0;
  // Copies `from` to `to` and digests the copy through the handle that wrote it; nullopt
  // on failure (logged).
  virtual std::optional<utils::FileDigests> CopyAndDigest(const std::wstring& from, const std::wstring& to,
                                                          bool withSha256) = 0;
  virtual RegistryWrite WriteInstallPath(const std::wstring& keyPath, const std::wstring& folder) = 0;
  // The install root (each level made here protected) and the component's folder; throws
  // when they cannot be made (an unexpected failure of the run).
  virtual void CreateInstallFolders(const std::wstring& installRoot, const std::wstring& folder) = 0;
  virtual bool Exists(const std::wstring& path) = 0;
  // Removes a folder tree without following links; the error of the failed step.
  virtual uint32_t RemoveTree(const std::wstring& path) = 0;
  // Runs `program` hidden in `folder` and waits; false when it did not start.
  virtual bool RunAndWait(const std::wstring& program, const std::wstring& arguments, const std::wstring& folder,
                          uint32_t& exitCode) = 0;
};

// Usage reports (queued; never waits for the network) and the wait between attempts.
using ReportFunction = std::function<void(int32_t code, int32_t value5, int32_t value6, int32_t value7)>;
using SleepFunction = std::function<void(uint32_t milliseconds)>;
using RandomFunction = std::function<uint32_t()>;

struct InstallEdges {
  ListSource& list;
  PackageCache& packages;
  InstallSystem& system;
  ReportFunction report;
  SleepFunction sleep;
  RandomFunction random;  // back-off jitter
};
