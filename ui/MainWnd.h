// The main window: its five pages ("start", "custom_install", "installing", "complete",
// "error") and the install pipeline's state and members (their files are in component/,
// one per phase). Its constructor needs no native window, so the silent window and the
// windowless silent run take the same steps. Results of the worker reach the UI thread
// only through the window's UiTaskQueue.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "component/ComponentItem.h"
#include "component/ComponentList.h"
#include "ui/InstallStage.h"
#include "ui/SpeedSamples.h"
#include "ui/UiTaskQueue.h"
#include "uikit/WindowImplBase.h"

// The skin archive's resource id ("ZIPRES") and the main window's layout inside it.
inline constexpr UINT kSkinResourceId = 133;
inline constexpr wchar_t kMainLayoutFile[] = L"mireldownloader.xml";
// The native window's title (the tests find the window by it).
inline constexpr wchar_t kMainWindowTitle[] = L"MirelDownloader";

class CMainWnd : public uikit::WindowImplBase {
 public:
  CMainWnd();  // UI thread: reads the installed state of every enabled component
  ~CMainWnd() override;

  // Main thread, before Create: hands the skin archive to the toolkit and loads the
  // locale table of the configured language.
  virtual void LoadSkin();

  // Worker: one install run, queued on the pool at most once per window.
  void DoInstallComponent();

  // The run's end, called after stage and error code are final: from the worker on
  // success or failure, from the UI thread when nothing needs installing. The page
  // switch always happens on the UI thread.
  virtual void OnInstallComplete();
  virtual void OnInstallFailed();

  // Any thread: the queue through which work reaches the UI thread.
  UiTaskQueue& UiTasks() { return uiTasks_; }

  // UI thread: shows one progress update of the current package transfer.
  virtual void OnDownloadProgress(uint32_t percent, uint32_t speedKBps);
  // Worker: starts a package transfer's samples; its progress goes through
  // PostDownloadProgress with the generation returned.
  uint32_t StartDownloadSamples() { return speeds_.StartDownload(); }
  // Worker: keeps the speed in the transfer's samples at once, then queues the update for
  // the window; an update whose transfer is no longer the current one is not shown.
  void PostDownloadProgress(uint32_t generation, uint32_t percent, uint32_t speedKBps);
  // Worker: average of this transfer's speed samples, KB/s (0 without samples), kept in
  // the user's "DownloadSpeed" when there are samples. Every sample the transfer gave is
  // counted, however far behind the window is.
  uint32_t RecordDownloadAverageSpeed();
  std::vector<uint32_t> SpeedSampleValues() const { return speeds_.Values(); }

  // Any thread: the installed state read by the constructor, the stage and the error code.
  bool AreAllComponentsInstalled() const;
  InstallStage Stage() const { return stage_.load(); }
  void SetStage(InstallStage stage) { stage_.store(stage); }
  int32_t ErrorCode() const { return errorCode_.load(); }
  // A copy: the worker sets install paths while the UI thread reads.
  InstalledComponentMap Components() const;
  // Worker (or after the run): the install queue.
  const std::vector<ComponentItem>& NeedInstallItems() const { return needInstall_; }

  // UI thread: the pages.
  void HideAllPages();
  void ShowPage(const wchar_t* name);
  // The name of the page shown, empty when none is.
  std::wstring VisiblePage() const;
  void StartInstall();
  void OnInstallClick();
  void ShowErrorPage();
  void ConfirmExit();
  void NextBackground();
  void AnimateInstallStatus();

  void Notify(uikit::TNotifyUI& msg) override;

 protected:
  // Tests and subclasses: a window over a given installed state, without registry reads.
  explicit CMainWnd(InstalledComponentMap components);

  // Runs `task` now when called on the UI thread, else queues it: the toolkit's controls
  // and the window's close belong to the UI thread.
  void OnUiThread(std::function<void()> task);

  std::wstring GetSkinFile() override { return kMainLayoutFile; }
  std::wstring GetWindowClassName() const override { return L"MirelDownloaderWnd"; }
  UINT GetClassStyle() const override { return CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS; }
  UINT GetResourceID() const override { return kSkinResourceId; }
  // The entry point deletes the window object after the modal loop.
  void OnFinalMessage(HWND) override {}
  void OnPrepare() override;
  LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;

  // Install-path checks and the folder dialog (UI thread, ui/InstallPath.cpp):
  // ValidateInstallPath creates the folder and shows its own box when it refuses.
  // FinishInstall (ui/CompletionActionsWnd.cpp) starts the launcher, makes the shortcut
  // and closes the window: on the UI thread, or on the worker in the silent window.
  virtual bool ValidateInstallPath(const std::wstring& path);
  virtual void BrowseInstallPath();
  virtual void FinishInstall();
  // Any thread: the usage reports of the window's and the run's events and of the clicks
  // (queued on the worker pool, never waiting for the network).
  static void ReportEvent(int32_t code, int32_t value5 = 0, int32_t value6 = 0, int32_t value7 = 0);
  static void ReportClick(int32_t button);

  // UI thread (queued by the worker): progress bar full after the download phase, status
  // animation while the installers run.
  virtual void OnDownloadPhaseDone();
  virtual void OnInstallPhaseStarted();
  virtual void OnInstallPhaseEnded();

  // Worker: set before the run fails.
  void SetErrorCode(int32_t code) { errorCode_.store(code); }
  // Worker: the install folder of a component once installed.
  void SetComponentPath(int32_t id, const std::wstring& path);

  // Worker: the pipeline steps; each returns false after setting the error code.
  // The list's bytes come back in `document`, the path of their copy on disk as the result.
  std::wstring DownloadComponentXml(std::string& document);
  // Parses `document` (taken: the tree is built over its bytes) and deletes the copy at `path`.
  bool ParseComponentXml(const std::wstring& path, std::string document);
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
  mutable std::mutex componentsLock_;  // the worker sets paths while the UI thread reads
  InstalledComponentMap components_;   // filled by the constructor
  std::atomic<int32_t> errorCode_{0};

  UiTaskQueue uiTasks_;
  const DWORD uiThread_;  // the thread that constructed the window runs its pages

  // UI thread: controls found by OnPrepare (null until then, and without a window).
  uikit::CControlUI* bkgLayout_ = nullptr;
  uikit::CProgressUI* progress_ = nullptr;
  uikit::CControlUI* statusLabel_ = nullptr;
  bool useDefaultBackgrounds_ = false;

  // Worker only.
  ComponentItemMap defaultItems_;
  ComponentItemMap channelItems_;
  std::vector<int32_t> needInstallIds_;
  std::vector<ComponentItem> needInstall_;

  ui::SpeedSamples speeds_;  // worker: started, appended and averaged; read by tests
};

// Process-wide counters of all main windows (UI thread): the background number and the
// status dots. Tests put them back.
namespace mainwnd_state {
int32_t& BackgroundIndex();  // starts at 1
int32_t& StatusDots();       // starts at 0
}  // namespace mainwnd_state
