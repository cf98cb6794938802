#include "ui/UiTaskQueue.h"

#include "minilib/Log.h"
#include "minilib/LogTags.h"

UiTaskQueue::UiTaskQueue() : wakeEvent_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
  if (!wakeEvent_) {
    MLOG_ERROR(kTagMainWnd) << "create the UI task event failed." << minilib::ErrorCode(::GetLastError());
  }
}

void UiTaskQueue::PostToUi(std::function<void()> task) {
  bool wasEmpty;
  HWND window;
  {
    std::lock_guard<std::mutex> lock(taskLock_);
    if (closed_) return;
    wasEmpty = tasks_.empty();
    tasks_.push_back(std::move(task));
    window = window_;
  }
  // A non-empty queue already has its wake-up on the way; RunUiTasks empties it whole.
  if (wasEmpty) Wake(window);
}

void UiTaskQueue::RunUiTasks() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> lock(taskLock_);
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

void UiTaskQueue::Close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(taskLock_);
    closed_ = true;
    window_ = nullptr;
    dropped.swap(tasks_);
  }
  // `dropped` is destroyed outside the lock: a task's captures may be large.
}

void UiTaskQueue::AttachWindow(HWND window) {
  bool pending;
  {
    std::lock_guard<std::mutex> lock(taskLock_);
    window_ = window;
    pending = !tasks_.empty();
  }
  if (pending) Wake(window);
}

void UiTaskQueue::Wake(HWND window) {
  if (window != nullptr) {
    if (::PostMessageW(window, UiTaskMessage, 0, 0)) return;
    // The window is gone or its queue is full: the event still reaches a waiting thread.
    MLOG_WARN(kTagMainWnd) << "post the UI task message failed." << minilib::ErrorCode(::GetLastError());
  }
  if (!::SetEvent(wakeEvent_.Get())) {
    MLOG_ERROR(kTagMainWnd) << "set the UI task event failed." << minilib::ErrorCode(::GetLastError());
  }
}
