// The download cache: each package's folder trusted and held, the package already there
// read through a handle that reached the file itself, transfers continuing a kept partial
// file, and the free space checked before the first transfer.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "component/DownloadSpace.h"
#include "component/InstallError.h"
#include "component/InstallQueue.h"
#include "component/Win32InstallEdges.h"
#include "http/DownloadFile.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "config/ConfigPaths.h"
#include "http/PartialDownload.h"
#include "http/SegmentPlan.h"
#include "config/ProductNames.h"
#include "winreg/RegKeyHandle.h"
#include "utils/FileMd5.h"
#include "utils/FolderFiles.h"
#include "utils/TrustedFolderChain.h"

namespace {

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

// Before the first transfer: the bytes the queued packages still need, against the free
// space where each of them goes (the cache is one tree, on one volume unless an
// administrator mounted another inside it, so each place must hold them all). Only trusted
// folders are read: one that is not is moved aside by the transfer loop, and what stood in
// it is not counted; a place whose free space cannot be read is not checked (Warn line).
std::optional<SpaceShortfall> ShortfallIn(const std::wstring& tempPath, const std::vector<ComponentItem>& items) {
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
      MLOG_WARN(kTagComponent) << "free space of " << level << " unknown." << minilib::ErrorCode(error);
      continue;
    }
    if (available.QuadPart < needed) return SpaceShortfall{level, needed, available.QuadPart, ERROR_DISK_FULL};
  }
  return std::nullopt;
}


// The connections of a transfer in segments: the product key's value under HKCU, else the
// default.
uint32_t ConfiguredConnections() {
  RegKeyHandle key;
  DWORD value = 0;
  if (key.Open(HKEY_CURRENT_USER, config::kProductKey, KEY_QUERY_VALUE) != ERROR_SUCCESS ||
      key.QueryDword(config::kDownloadSegmentsValue, &value) != ERROR_SUCCESS)
    return SegmentCount(std::nullopt);
  const uint32_t connections = SegmentCount(value);
  MLOG_INFO(kTagComponent) << "download connections set to " << value << ": " << connections;
  return connections;
}

// One package's folder, held from Open to the end of the package's turn.
class HeldPackageFolder final : public PackageFolder {
 public:
  HeldPackageFolder(const ComponentItem& item, uint32_t connections)
      : name_(item.name), path_(item.localDir + item.name), connections_(connections) {}

  // False when the folder cannot be used (logged).
  bool Secure(const config::DownloadFolderParts& parts, const ComponentItem& item) {
    return SecureDownloadFolder(parts, item, chain_);
  }

  std::optional<utils::FileDigests> DigestExisting(bool withSha256) override {
    DWORD openError = 0;
    existing_ = utils::OpenFileIn(chain_.Leaf(), name_, utils::FileUse::Read, openError);
    if (!existing_) return std::nullopt;
    return utils::GetHandleDigests(existing_.Get(), path_, withSha256);
  }

  void DiscardExisting() override {
    if (existing_) (void)utils::DeleteOpenFile(existing_.Get(), path_);
    existing_.Reset();
  }

  DownloadResult Transfer(const std::wstring& url, const DownloadProgress& progress) override {
    return DownloadFileResuming(url, chain_.Leaf(), name_, progress, kDefaultDownloadUserAgent, connections_);
  }

  utils::FileDigests Digest(bool withSha256) override { return DigestsIn(chain_.Leaf(), name_, withSha256); }

 private:
  std::wstring name_;
  std::wstring path_;
  uint32_t connections_;
  utils::TrustedFolderChain chain_;
  minilib::UniqueHandle existing_;
};

}  // namespace

CachePackages::CachePackages(std::wstring tempPath)
    : tempPath_(std::move(tempPath)), connections_(ConfiguredConnections()) {}

std::optional<SpaceShortfall> CachePackages::FindSpaceShortfall(const std::vector<ComponentItem>& items) {
  return ShortfallIn(tempPath_, items);
}

std::unique_ptr<PackageFolder> CachePackages::Open(const ComponentItem& item) {
  auto folder = std::make_unique<HeldPackageFolder>(item, connections_);
  if (!folder->Secure(config::SplitDownloadFolder(tempPath_), item)) return nullptr;
  return folder;
}
