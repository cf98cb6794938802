/*
 * Drains the UI task queue on the main thread until a pool run reports finished. It blocks on both
 * events when both handles exist and otherwise sleeps in short steps.
 */
#include "ui/RunWait.h"

#include "minilib/Log.h"
#include "minilib/LogTags.h"

namespace {
constexpr DWORD kPollMs = 20;
}  // namespace

void WaitForRunEnd(UiTaskQueue& tasks, HANDLE finishedEvent, const std::atomic<bool>& finished) {
  bool useEvents = finishedEvent != nullptr && tasks.WakeEvent() != nullptr;
  const HANDLE waits[] = {finishedEvent, tasks.WakeEvent()};
  while (!finished.load()) {
    if (useEvents) {
      const DWORD which = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
      if (which == WAIT_FAILED) {
        MLOG_ERROR(kTagMain) << "wait for the install run failed." << minilib::ErrorCode(::GetLastError())
                             << "; polling instead";
        useEvents = false;
      }
    } else {
      ::Sleep(kPollMs);
    }
    tasks.RunUiTasks();
  }
  // This last drain runs the tasks the run posted after the loop last emptied the queue.
  tasks.RunUiTasks();
}
