// The UI thread's task queue: any thread posts a task, the UI thread runs them in posting
// order. Owned by the window and handed to whoever posts. It wakes the UI thread through
// an event while no window exists (the thread waits on WakeEvent) and through the window
// message UiTaskMessage once a window is attached. A wake-up is sent only when the queue
// goes from empty to non-empty, and each wake-up runs every queued task: Windows caps a
// thread's posted messages at 10,000, and one download posts a progress task per chunk.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

#include "minilib/UniqueHandle.h"

// Posted with wParam 0 and lParam 0; the window runs RunUiTasks on it.
inline constexpr UINT UiTaskMessage = WM_USER + 100;  // 1124

class UiTaskQueue {
 public:
  UiTaskQueue();

  UiTaskQueue(const UiTaskQueue&) = delete;
  UiTaskQueue& operator=(const UiTaskQueue&) = delete;

  // Any thread. Never blocks for longer than the task lock.
  void PostToUi(std::function<void()> task);

  // UI thread: runs the queued tasks in order, each outside the task lock, until the queue
  // is empty (tasks posted meanwhile included).
  void RunUiTasks();

  // UI thread: from now on wake-ups are UiTaskMessage to `window` (nullptr: the event again).
  // Tasks already queued get a wake-up of the new kind.
  void AttachWindow(HWND window);

  // UI thread, once the window is gone: drops the queued tasks and every later one, so
  // nothing runs against the closed window while the worker finishes its run.
  void Close();

  // Signalled (auto-reset) on a wake-up while no window is attached.
  HANDLE WakeEvent() const { return wakeEvent_.Get(); }

 private:
  void Wake(HWND window);

  std::mutex taskLock_;  // guards tasks_ and window_; never held while a task runs
  std::deque<std::function<void()>> tasks_;
  HWND window_ = nullptr;
  bool closed_ = false;
  minilib::UniqueHandle wakeEvent_;
};
