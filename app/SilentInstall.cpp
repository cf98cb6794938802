#include "app/SilentInstall.h"

#include <windows.h>

#include <atomic>

#include "app/InstallSession.h"
#include "component/InstallError.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/UniqueHandle.h"
#include "minilib/WorkerPool.h"
#include "ui/RunWait.h"
#include "ui/SilentWnd.h"
#include "ui/SpeedSamples.h"

namespace {

// Hears of a run that has no window. Its tasks run on the main thread while it waits for
// the run's end (WaitForRunEnd); the news arrive on the worker.
class WindowlessObserver final : public InstallObserver {
 public:
  WindowlessObserver() : finished_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    // Without the event the wait polls the flag.
    if (!finished_) {
      MLOG_ERROR(kTagMain) << "create the run end event failed." << minilib::ErrorCode(GetLastError());
    }
  }

  UiTaskQueue& Tasks() { return tasks_; }
  HANDLE FinishedEvent() const { return finished_.Get(); }
  const std::atomic<bool>& Finished() const { return finishedFlag_; }

  void OnTransferStarted() override {
    tasks_.PostToUi([this] { speeds_.StartDownload(); });
  }
  void OnTransferProgress(uint32_t, uint32_t speedKBps) override {
    tasks_.PostToUi([this, speedKBps] { speeds_.Add(speedKBps); });
  }
  void OnTransferEnded() override {
    tasks_.PostToUi([this] { CMainWnd::RecordDownloadAverageSpeed(speeds_); });
  }
  void OnDownloadPhaseDone() override {}
  void OnInstallPhaseStarted() override {}
  void OnInstallPhaseEnded() override {}
  void OnRunEnded(InstallStage stage, int32_t errorCode) override {
    // A failure ends the windowless run as it would end the silent window.
    if (stage != StageDone) CMainWnd::ReportFailedRunShown(errorCode);
    finishedFlag_.store(true);
    if (finished_ && !SetEvent(finished_.Get())) {
      MLOG_ERROR(kTagMain) << "set the run end event failed." << minilib::ErrorCode(GetLastError());
    }
  }

 private:
  UiTaskQueue tasks_;
  ui::SpeedSamples speeds_;  // main thread
  minilib::UniqueHandle finished_;
  std::atomic<bool> finishedFlag_{false};
};

// The outcome line of a silent run: Info when everything got installed, else Error.
void LogRunEnd(InstallStage stage, int32_t code) {
  if (stage == StageDone) {
    MLOG_INFO(kTagMain) << "install run ended. stage: " << static_cast<int>(stage) << " error code: " << code
                        << " text id: " << InstallErrorTextId(code);
  } else {
    MLOG_ERROR(kTagMain) << "install run ended. stage: " << static_cast<int>(stage) << " error code: " << code
                         << " text id: " << InstallErrorTextId(code);
  }
}

// The run without a window, for a session where none can be made: the install itself is
// the same, only the hand-over to the launcher needs the window and is left out.
int32_t RunWindowless(InstallSession& session, WindowlessObserver& observer) {
  InstallRun& run = session.Run();
  if (run.AreAllComponentsInstalled()) {
    run.SetStage(StageDone);
    MLOG_INFO(kTagMainWnd) << "all needed component installed.";
    return kInstallOk;
  }
  minilib::WorkerPool::Instance().Post(minilib::Callback<void()>([&run] { run.DoInstallComponent(); }));
  WaitForRunEnd(observer.Tasks(), observer.FinishedEvent(), observer.Finished());
  LogRunEnd(run.Stage(), run.ErrorCode());
  return run.ErrorCode();
}

}  // namespace

int32_t RunSilentInstall() {
  WindowlessObserver windowless;  // outlives the session: the run may hold it
  InstallSession session;
  CSlientWnd& window = session.MakeWindow<CSlientWnd>();
  window.LoadSkin();
  // With everything installed no run starts: the window hands over at once.
  const bool runNeeded = !window.AreAllComponentsInstalled();
  if (window.Create(nullptr, kMainWindowTitle, uikit::kPopupDialogStyle, WS_EX_WINDOWEDGE) == nullptr) {
    if (window.LayoutLoadFailed()) return uikit::kLayoutLoadExitCode;
    MLOG_WARN(kTagMain) << "create the silent window failed, installing without it." << minilib::ErrorCode(GetLastError());
    session.DropWindow(windowless, windowless.Tasks());
    return RunWindowless(session, windowless);
  }
  window.CenterWindow();
  window.ShowModal();
  // The window closes once the run has ended, but the worker may still be leaving its
  // task: the pool finishes before the outcome is read and the window goes.
  session.Stop();
  const int32_t code = session.Run().ErrorCode();
  if (runNeeded || code != kInstallOk) LogRunEnd(session.Run().Stage(), code);
  return code;
}
