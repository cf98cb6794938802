// Scripted stand-ins for every edge of an install run, recording what the run asked of
// them: the run's pipeline then runs without a network, a disk, a registry or Wine.
// Everything succeeds unless the script says otherwise.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "component/InstallEdges.h"
#include "component/InstallObserver.h"

class FakeInstallEdges : public ListSource, public PackageCache, public InstallSystem {
 public:
  // The list: its bytes, or the error its fetch fails with.
  std::string list;
  InstallError listError = kInstallOk;
  // The download cache.
  std::optional<SpaceShortfall> shortfall;
  std::set<std::wstring> unusableFolders;              // by package name
  std::map<std::wstring, utils::FileDigests> cached;   // packages already there, by name
  std::map<std::wstring, std::deque<DownloadResult>> transfers;  // per attempt; none left: success
  std::map<std::wstring, utils::FileDigests> fetched;  // a fetched package's digests; default: the list's
  // The install phase.
  uint32_t productKeyError = 0;
  uint32_t runFolderError = 0;
  uint32_t createFolderError = 0;
  std::set<std::wstring> copyFails;                   // by package name
  std::map<std::wstring, utils::FileDigests> copied;  // a copy's digests; default: the source's
  std::map<std::wstring, RegistryWrite> registry;     // by key path
  bool installFoldersThrow = false;
  std::set<std::wstring> existing;  // paths that exist besides the installers
  std::set<std::wstring> missingInstallers;  // installers (full path) the packages did not unpack
  uint32_t removeTreeError = 0;
  std::map<std::wstring, uint32_t> exitCodes;  // by program's file name; default 0
  std::set<std::wstring> notStarted;           // by program's file name

  // What the run did, in order ("fetch list", "transfer a.exe", "run Zedud.exe", ...).
  std::vector<std::string> calls;
  std::vector<std::vector<int32_t>> reports;  // {code, value5, value6, value7}
  std::vector<uint32_t> sleeps;

  InstallEdges Edges() {
    return InstallEdges{*this, *this, *this,
                        [this](int32_t code, int32_t v5, int32_t v6, int32_t v7) { reports.push_back({code, v5, v6, v7}); },
                        [this](uint32_t ms) { sleeps.push_back(ms); }, [] { return 0u; }};
  }

  // ListSource
  std::wstring Fetch(std::string& document, InstallError& error) override {
    calls.push_back("fetch list");
    if (listError != kInstallOk) {
      error = listError;
      return {};
    }
    document = list;
    return L"C:\\temp\\list.tmp";
  }
  void Delete(const std::wstring&) override { calls.push_back("delete list"); }

  // PackageCache
  std::optional<SpaceShortfall> FindSpaceShortfall(const std::vector<ComponentItem>&) override {
    calls.push_back("check space");
    return shortfall;
  }
  std::unique_ptr<PackageFolder> Open(const ComponentItem& item) override {
    calls.push_back("open " + Narrow(item.name));
    if (unusableFolders.count(item.name) != 0) return nullptr;
    return std::make_unique<Folder>(*this, item);
  }

  // InstallSystem
  uint32_t CreateProductKey() override { return productKeyError; }
  std::unique_ptr<RunFolderLease> CreateRunFolder(uint32_t& error) override {
    error = runFolderError;
    if (error != 0) return nullptr;
    calls.push_back("run folder");
    return std::make_unique<Lease>();
  }
  uint32_t CreateFolder(const std::wstring&) override { return createFolderError; }
  std::optional<utils::FileDigests> CopyAndDigest(const std::wstring& from, const std::wstring& to, bool) override {
    const std::wstring name = FileName(to);
    calls.push_back("copy " + Narrow(name));
    if (copyFails.count(name) != 0) return std::nullopt;
    if (auto found = copied.find(name); found != copied.end()) return found->second;
    return sourceDigests[from];
  }
  RegistryWrite WriteInstallPath(const std::wstring& keyPath, const std::wstring& folder) override {
    calls.push_back("registry " + Narrow(keyPath) + " = " + Narrow(folder));
    return registry[keyPath];
  }
  void CreateInstallFolders(const std::wstring&, const std::wstring& folder) override {
    calls.push_back("folders " + Narrow(folder));
    if (installFoldersThrow) throw std::runtime_error("the install folder cannot be made");
  }
  bool Exists(const std::wstring& path) override {
    if (existing.count(path) != 0) return true;
    return EndsWith(path, L"\\Zedud.exe") && missingInstallers.count(path) == 0;
  }
  uint32_t RemoveTree(const std::wstring& path) override {
    calls.push_back("remove " + Narrow(path));
    return removeTreeError;
  }
  bool RunAndWait(const std::wstring& program, const std::wstring& arguments, const std::wstring&,
                  uint32_t& exitCode) override {
    const std::wstring name = FileName(program);
    calls.push_back("run " + Narrow(name) + (arguments.empty() ? "" : " " + Narrow(arguments)));
    if (notStarted.count(name) != 0) return false;
    exitCode = exitCodes.count(name) != 0 ? exitCodes[name] : 0;
    return true;
  }

  static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

 private:
  class Folder final : public PackageFolder {
   public:
    Folder(FakeInstallEdges& edges, const ComponentItem& item) : edges_(edges), item_(item) {}
    std::optional<utils::FileDigests> DigestExisting(bool) override {
      auto found = edges_.cached.find(item_.name);
      if (found == edges_.cached.end()) return std::nullopt;
      edges_.sourceDigests[item_.localDir + item_.name] = found->second;
      return found->second;
    }
    void DiscardExisting() override { edges_.calls.push_back("discard " + Narrow(item_.name)); }
    DownloadResult Transfer(const std::wstring&, const DownloadProgress& progress) override {
      edges_.calls.push_back("transfer " + Narrow(item_.name));
      std::deque<DownloadResult>& results = edges_.transfers[item_.name];
      if (!results.empty()) {
        const DownloadResult result = results.front();
        results.pop_front();
        if (!result.ok) return result;
      }
      progress(50, 100);
      progress(100, 300);
      DownloadResult done;
      done.ok = true;
      return done;
    }
    utils::FileDigests Digest(bool) override {
      auto found = edges_.fetched.find(item_.name);
      const utils::FileDigests digests =
          found != edges_.fetched.end() ? found->second : utils::FileDigests{item_.hash, item_.sha256};
      edges_.sourceDigests[item_.localDir + item_.name] = digests;
      return digests;
    }

   private:
    FakeInstallEdges& edges_;
    ComponentItem item_;
  };

  class Lease final : public RunFolderLease {
   public:
    const std::wstring& Path() const override { return path_; }

   private:
    std::wstring path_ = L"C:\\Windows\\Temp\\run\\";
  };

  static std::wstring FileName(const std::wstring& path) {
    const size_t cut = path.find_last_of(L'\\');
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
  }
  static bool EndsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
  }

  std::map<std::wstring, utils::FileDigests> sourceDigests;  // by cache path: what a copy reads
};

// Records the run's news as text: "started", "progress 50 100", "ended", "downloaded",
// "installing", "installed", "end 10 0".
class RecordingObserver final : public InstallObserver {
 public:
  std::vector<std::string> news;
  void OnTransferStarted() override { news.push_back("started"); }
  void OnTransferProgress(uint32_t percent, uint32_t speed) override {
    news.push_back("progress " + std::to_string(percent) + " " + std::to_string(speed));
  }
  void OnTransferEnded() override { news.push_back("ended"); }
  void OnDownloadPhaseDone() override { news.push_back("downloaded"); }
  void OnInstallPhaseStarted() override { news.push_back("installing"); }
  void OnInstallPhaseEnded() override { news.push_back("installed"); }
  void OnRunEnded(InstallStage stage, int32_t code) override {
    news.push_back("end " + std::to_string(static_cast<int>(stage)) + " " + std::to_string(code));
  }
};
