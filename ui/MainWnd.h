// The main window: the install pipeline's state and members (their files are in
// component/, one per phase) and, as the window grows, its pages. Its constructor needs
// no window, so the silent window and the windowless silent run take the same steps.
// Results of the worker reach the UI thread only through the window's UiTaskQueue.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "component/ComponentItem.h"
#include "component/ComponentList.h"
#include "ui/InstallStage.h"
#include "ui/UiTaskQueue.h"

class CMainWnd {
 public:
  CMainWnd();  // UI thread: reads the installed state of every enabled component
  virtual ~CMainWnd();

  CMainWnd(const CMainWnd&) = delete;
  CMainWnd& operator=(const CMainWnd&) = delete;

  // Worker: one install run, queued on the pool at most once per process.
  void DoInstallComponent();

  // Worker: the run's end, called after stage and error code are final.
  virtual void OnInstallComplete();
  virtual void OnInstallFailed();

  // Any thread: the queue through which work reaches the UI thread.
  UiTaskQueue& UiTasks() { return uiTasks_; }

  // UI thread: one progress update of a package transfer.
  virtual void OnDownloadProgress(uint32_t percent, uint32_t speedKBps);
  // Worker: average of this transfer's speed samples, KB/s (0 without samples).
  uint32_t RecordDownloadAverageSpeed();

  // Any thread: the installed state read by the constructor, the stage and the error code.
  bool AreAllComponentsInstalled() const;
  InstallStage Stage() const { return stage_.load(); }
  void SetStage(InstallStage stage) { stage_.store(stage); }
  int32_t ErrorCode() const { return errorCode_.load(); }
  const InstalledComponentMap& Components() const { return components_; }
  // Worker (or after the run): the install queue.
  const std::vector<ComponentItem>& NeedInstallItems() const { return needInstall_; }

 protected:
  // UI thread (queued by the worker): progress bar full after the download phase, status
  // animation while the installers run.
  virtual void OnDownloadPhaseDone() {}
  virtual void OnInstallPhaseStarted() {}
  virtual void OnInstallPhaseEnded() {}

  // Worker: set before the run fails.
  void SetErrorCode(int32_t code) { errorCode_.store(code); }

  // Worker: the pipeline steps; each returns false after setting the error code.
  // The list's bytes come back in `document`, the path of their copy on disk as the result.
  std::wstring DownloadComponentXml(std::string& document);
  // Parses `document` and deletes the copy at `path`.
  bool ParseComponentXml(const std::wstring& path, const std::string& document);
  void GetNeedInstallComponentItems();
  bool CheckNeedInstallComponentItems();
  bool DownloadComponent();
  bool InstallComponent();

 private:
  // UI thread, from the constructor: the installed state of the enabled components.
  void GetNeedInstallComponentLocalInfo();
  // Worker: nullptr on success, else the stop message.
  const char* RunInstallSteps();

  std::atomic<InstallStage> stage_{StageIdle};
  InstalledComponentMap components_;  // filled by the constructor; paths set by the worker
  std::atomic<int32_t> errorCode_{0};

  UiTaskQueue uiTasks_;

  // Worker only.
  ComponentItemMap defaultItems_;
  ComponentItemMap channelItems_;
  std::vector<int32_t> needInstallIds_;
  std::vector<ComponentItem> needInstall_;

  std::mutex speedLock_;  // the worker empties the samples while the UI thread appends
  std::vector<uint32_t> speedSamples_;
};
