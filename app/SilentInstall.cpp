#include "app/SilentInstall.h"
#include "app/PoolShutdown.h"

#include <windows.h>

#include <atomic>
#include <memory>

#include "component/InstallError.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/WorkerPool.h"
#include "report/ReportEvents.h"
#include "ui/RunWait.h"
#include "ui/SilentWnd.h"

namespace {

class CSilentInstallRun : public CMainWnd {
 public:
  CSilentInstallRun() : finished_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    // Without the event the wait polls the flag: the run object outlives the worker's use.
    if (!finished_) {
      MLOG_ERROR(kTagMain) << "create the run end event failed. error code: " << static_cast<unsigned>(GetLastError());
    }
  }

  HANDLE FinishedEvent() const { return finished_.Get(); }
  const std::atomic<bool>& Finished() const { return finishedFlag_; }

  // Both run on the worker.
  void OnInstallComplete() override { Finish(); }
  void OnInstallFailed() override {
    // The failure ends the silent run as it would end the silent window.
    ReportEvent(report::kEventRunFailedShown, ErrorCode());
    Finish();
  }

 private:
  void Finish() {
    finishedFlag_.store(true);
    if (finished_ && !SetEvent(finished_.Get())) {
      MLOG_ERROR(kTagMain) << "set the run end event failed. error code: " << static_cast<unsigned>(GetLastError());
    }
  }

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
int32_t RunWindowless() {
  CSilentInstallRun run;
  if (run.AreAllComponentsInstalled()) {
    run.SetStage(StageDone);
    MLOG_INFO(kTagMainWnd) << "all needed component installed.";
    return kInstallOk;
  }
  minilib::WorkerPool::Instance().Post(minilib::Callback<void()>([&run] { run.DoInstallComponent(); }));
  WaitForRunEnd(run.UiTasks(), run.FinishedEvent(), run.Finished());
  LogRunEnd(run.Stage(), run.ErrorCode());
  return run.ErrorCode();
}

}  // namespace

int32_t RunSilentInstall() {
  auto window = std::make_unique<CSlientWnd>();
  window->LoadSkin();
  // With everything installed no run starts: the window hands over at once.
  const bool runNeeded = !window->AreAllComponentsInstalled();
  if (window->Create(nullptr, kMainWindowTitle, uikit::kPopupDialogStyle, WS_EX_WINDOWEDGE) == nullptr) {
    if (window->LayoutLoadFailed()) return uikit::kLayoutLoadExitCode;
    MLOG_WARN(kTagMain) << "create the silent window failed, installing without it. error code: "
                       << static_cast<unsigned>(GetLastError());
    window.reset();
    return RunWindowless();
  }
  window->CenterWindow();
  window->ShowModal();
  const int32_t code = window->ErrorCode();
  // The window closes once the run has ended, but the worker may still be leaving its
  // task: the pool finishes before the window object goes.
  window->UiTasks().Close();
  StopWorkerPool();
  if (runNeeded || code != kInstallOk) LogRunEnd(window->Stage(), code);
  window.reset();
  return code;
}
