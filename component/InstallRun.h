// One install run: fetch and parse the component list, build the install queue, download
// and verify every package, install them. It owns the run's state (stage, error code, the
// component map with the install folders, the queue) and reaches the system only through
// the edges it is given, so the whole pipeline runs over fakes in a test.
//
// Built on the main thread from the settings and the installed state read before; run
// once on a worker of the pool (DoInstallComponent); its state may be read from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "component/ComponentItem.h"
#include "component/InstallEdges.h"
#include "component/InstallObserver.h"
#include "component/InstallStage.h"

// What a run needs of the configuration, copied once.
struct InstallSettings {
  uint32_t supplyId = 0;
  std::vector<int32_t> enabledIds;  // the channel's components, in table order
  bool pkgNameEmpty = true;         // the channel names no game package
  bool createMarketIcon = false;
  std::wstring tempPath;     // root of the download cache, ends with a backslash
  std::wstring installPath;  // may still change on the custom page until the run starts
};

class InstallRun {
 public:
  InstallRun(InstallSettings settings, InstalledComponentMap installed, InstallEdges edges);

  InstallRun(const InstallRun&) = delete;
  InstallRun& operator=(const InstallRun&) = delete;

  // Main thread, before the run starts: who hears of it, and the folder the user chose.
  void SetObserver(InstallObserver* observer) { observer_ = observer; }
  void SetInstallPath(const std::wstring& path) { settings_.installPath = path; }

  // Worker: the run, from the list to the last installer; ends with OnRunEnded.
  void DoInstallComponent();

  // Any thread.
  InstallStage Stage() const { return stage_.load(); }
  void SetStage(InstallStage stage) { stage_.store(stage); }
  int32_t ErrorCode() const { return errorCode_.load(); }
  bool AreAllComponentsInstalled() const;
  // A copy: the worker sets install folders while others read.
  InstalledComponentMap Components() const;
  // After the run (or on the worker): the install queue.
  const std::vector<ComponentItem>& NeedInstallItems() const { return needInstall_; }

  // The steps, on the worker; each returns false after setting the error code.
  // The list's bytes come back in `document`, the path of their copy on disk as the result.
  std::wstring DownloadComponentXml(std::string& document);
  // Parses `document` (taken: the tree is built over its bytes) and deletes the copy at `path`.
  bool ParseComponentXml(const std::wstring& path, std::string document);
  void GetNeedInstallComponentItems();
  bool CheckNeedInstallComponentItems();
  bool DownloadComponent();
  bool InstallComponent();

 private:
  // nullptr on success, else the stop message.
  const char* RunInstallSteps();
  void SetErrorCode(int32_t code) { errorCode_.store(code); }
  void SetComponentPath(int32_t id, const std::wstring& path);
  void Report(int32_t code, int32_t value5 = 0, int32_t value6 = 0, int32_t value7 = 0);
  // One package into its folder: reused when it checks out, else fetched and verified.
  bool DownloadOne(ComponentItem& item);

  InstallSettings settings_;
  InstallEdges edges_;
  InstallObserver* observer_ = nullptr;

  std::atomic<InstallStage> stage_{StageIdle};
  std::atomic<int32_t> errorCode_{0};
  mutable std::mutex componentsLock_;  // the worker sets folders while others read
  InstalledComponentMap components_;

  // Worker only.
  ComponentItemMap defaultItems_;
  ComponentItemMap channelItems_;
  std::vector<ComponentItem> needInstall_;
};
