#include "app/SilentInstall.h"

#include <windows.h>

#include <atomic>

#include "component/InstallError.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/WorkerPool.h"
#include "ui/MainWnd.h"
#include "ui/RunWait.h"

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

  // Both run on the worker; launching the product after success is a completion action
  // that comes with the silent window.
  void OnInstallComplete() override { Finish(); }
  void OnInstallFailed() override { Finish(); }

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

}  // namespace

int32_t RunSilentInstall() {
  CSilentInstallRun run;
  if (run.AreAllComponentsInstalled()) {
    run.SetStage(StageDone);
    MLOG_INFO(kTagMainWnd) << "all needed component installed.";
    return kInstallOk;
  }
  minilib::WorkerPool::Instance().Post(minilib::Callback<void()>([&run] { run.DoInstallComponent(); }));
  WaitForRunEnd(run.UiTasks(), run.FinishedEvent(), run.Finished());
  const int32_t code = run.ErrorCode();
  if (run.Stage() == StageDone) {
    MLOG_INFO(kTagMain) << "install run ended. stage: " << static_cast<int>(run.Stage()) << " error code: " << code
                      << " text id: " << InstallErrorTextId(code);
  } else {
    MLOG_ERROR(kTagMain) << "install run ended. stage: " << static_cast<int>(run.Stage()) << " error code: " << code
                       << " text id: " << InstallErrorTextId(code);
  }
  return code;
}
