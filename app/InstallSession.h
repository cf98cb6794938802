// One install run and the window that shows it, from the run's making to their end in
// one order: the window's task queue closed, the worker pool stopped (the run's task has
// left it), the empty product key of a run that installed nothing removed, the window
// destroyed, then the run. Main thread.
#pragma once

#include <memory>

#include "component/InstallRun.h"
#include "component/Win32InstallEdges.h"
#include "ui/MainWnd.h"
#include "ui/UiTaskQueue.h"

class InstallSession {
 public:
  // Reads the installed state of the channel's components and builds the run from the
  // configuration.
  InstallSession();
  ~InstallSession() { End(); }

  InstallSession(const InstallSession&) = delete;
  InstallSession& operator=(const InstallSession&) = delete;

  InstallRun& Run() { return *run_; }

  // The window over the run; the session destroys it at the end.
  template <typename Window>
  Window& MakeWindow() {
    auto window = std::make_unique<Window>(*run_);
    Window& made = *window;
    window_ = std::move(window);
    tasks_ = &made.UiTasks();
    return made;
  }
  // The window could not be made: it goes now, before any run starts; `observer` hears of
  // the run instead, through `tasks`.
  void DropWindow(InstallObserver& observer, UiTaskQueue& tasks);

  // Closes the queue and stops the pool: nothing of the run runs any more afterwards.
  void Stop();
  // Stop, then the product key, the window and the run, in that order.
  void End();

 private:
  SystemInstallEdges edges_;
  std::unique_ptr<InstallRun> run_;
  std::unique_ptr<CMainWnd> window_;
  UiTaskQueue* tasks_ = nullptr;
  bool stopped_ = false;
};
