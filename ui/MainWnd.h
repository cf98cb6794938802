// The main window: its five pages ("start", "custom_install", "installing", "complete",
// "error"), shown over an install run that it observes. The run (component/InstallRun.h)
// owns the stage, the error code and the installed state; the window hears of the run on
// the worker and turns each piece of news into one task for its UI thread
// (UiTaskQueue). Its constructor needs no native window.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "component/ComponentItem.h"
#include "component/InstallObserver.h"
#include "component/InstallRun.h"
#include "component/InstallStage.h"
#include "ui/SpeedSamples.h"
#include "ui/UiTaskQueue.h"
#include "uikit/WindowImplBase.h"

// The skin archive's resource id ("ZIPRES") and the main window's layout inside it.
inline constexpr UINT kSkinResourceId = 133;
inline constexpr wchar_t kMainLayoutFile[] = L"mireldownloader.xml";
// The native window's title (the tests find the window by it).
inline constexpr wchar_t kMainWindowTitle[] = L"MirelDownloader";

class CMainWnd : public uikit::WindowImplBase, public InstallObserver {
 public:
  // UI thread: a window over `run`, which outlives it; the window becomes its observer.
  explicit CMainWnd(InstallRun& run);
  ~CMainWnd() override;

  // Main thread, before the run is built: the installed state of the enabled components
  // (read from the registry, each logged).
  static InstalledComponentMap GetNeedInstallComponentLocalInfo(const std::vector<int32_t>& enabledIds);

  // Main thread, before Create: hands the skin archive to the toolkit and loads the
  // locale table of the configured language.
  virtual void LoadSkin();

  // The run's end, on the UI thread: the completion page, or the error page of `code`.
  // Also called when nothing needed installing.
  virtual void OnInstallComplete();
  virtual void OnInstallFailed(int32_t code);

  // Any thread: the queue through which work reaches the UI thread.
  UiTaskQueue& UiTasks() { return uiTasks_; }

  // The run's news (worker): each queues one task for the UI thread.
  void OnTransferStarted() override;
  void OnTransferProgress(uint32_t percent, uint32_t speedKBps) override;
  void OnTransferEnded() override;
  void OnDownloadPhaseDone() override;
  void OnInstallPhaseStarted() override;
  void OnInstallPhaseEnded() override;
  void OnRunEnded(InstallStage stage, int32_t errorCode) override;

  // UI thread: shows one progress update of the current package transfer.
  virtual void OnDownloadProgress(uint32_t percent, uint32_t speedKBps);
  // The average of a transfer's speed samples, KB/s (0 without samples), kept in the
  // user's "DownloadSpeed" when there are samples. UI thread (or the windowless run's
  // waiting thread), when the transfer has ended.
  static uint32_t RecordDownloadAverageSpeed(const ui::SpeedSamples& speeds);
  const ui::SpeedSamples& Speeds() const { return speeds_; }  // UI thread

  // Any thread: the run's state.
  bool AreAllComponentsInstalled() const { return run_.AreAllComponentsInstalled(); }
  InstallStage Stage() const { return run_.Stage(); }
  int32_t ErrorCode() const { return run_.ErrorCode(); }
  InstalledComponentMap Components() const { return run_.Components(); }

  // UI thread: the pages.
  void HideAllPages();
  void ShowPage(const wchar_t* name);
  // The name of the page shown, empty when none is.
  std::wstring VisiblePage() const;
  void StartInstall();
  void OnInstallClick();
  void ShowErrorPage(int32_t code);
  void ConfirmExit();
  void NextBackground();
  void AnimateInstallStatus();

  void Notify(uikit::TNotifyUI& msg) override;

 protected:
  // Runs `task` now when called on the UI thread, else queues it: the toolkit's controls
  // and the window's close belong to the UI thread.
  void OnUiThread(std::function<void()> task);

  std::wstring GetSkinFile() override { return kMainLayoutFile; }
  std::wstring GetWindowClassName() const override { return L"MirelDownloaderWnd"; }
  UINT GetClassStyle() const override { return CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS; }
  // No GetResourceID: LoadSkin has handed the archive to the toolkit before Create, so the
  // resource is found and indexed once.
  // The entry point deletes the window object after the modal loop.
  void OnFinalMessage(HWND) override {}
  void OnPrepare() override;
  LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;

  // Install-path checks and the folder dialog (UI thread, ui/InstallPath.cpp):
  // ValidateInstallPath creates the folder and shows its own box when it refuses.
  // FinishInstall (ui/CompletionActionsWnd.cpp) starts the launcher, makes the shortcut
  // and closes the window; UI thread.
  virtual bool ValidateInstallPath(const std::wstring& path);
  virtual void BrowseInstallPath();
  virtual void FinishInstall();
  // Any thread: the usage reports of the window's events and of the clicks (queued on the
  // worker pool, never waiting for the network).
  static void ReportEvent(int32_t code, int32_t value5 = 0, int32_t value6 = 0, int32_t value7 = 0);
  static void ReportClick(int32_t button);

 public:
  // Any thread: the report that a failed run was shown (the error page) or ended the
  // unattended install.
  static void ReportFailedRunShown(int32_t code);

 protected:

  InstallRun& Run() { return run_; }

 private:
  InstallRun& run_;
  UiTaskQueue uiTasks_;
  const DWORD uiThread_;  // the thread that constructed the window runs its pages

  // UI thread: controls found by OnPrepare (null until then, and without a window).
  uikit::CControlUI* bkgLayout_ = nullptr;
  uikit::CProgressUI* progress_ = nullptr;
  uikit::CControlUI* statusLabel_ = nullptr;
  bool useDefaultBackgrounds_ = false;

  ui::SpeedSamples speeds_;  // UI thread: the current transfer's
};

// Process-wide counters of all main windows (UI thread): the background number and the
// status dots. Tests put them back.
namespace mainwnd_state {
int32_t& BackgroundIndex();  // starts at 1
int32_t& StatusDots();       // starts at 0
}  // namespace mainwnd_state
