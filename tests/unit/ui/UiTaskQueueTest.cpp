#include <gtest/gtest.h>
#include <windows.h>

#include <thread>
#include <vector>

#include "ui/UiTaskQueue.h"

namespace {

// How many UiTaskMessage wake-ups wait in this thread's queue for `window` (removed).
int TakeWakeMessages(HWND window) {
  int count = 0;
  MSG msg;
  while (::PeekMessageW(&msg, window, UiTaskMessage, UiTaskMessage, PM_REMOVE)) ++count;
  return count;
}

TEST(UiTaskQueue, RunsTasksInPostingOrderWithOneWakeUp) {
  UiTaskQueue queue;
  std::vector<int> ran;
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) queue.PostToUi([&ran, i] { ran.push_back(i); });
  });
  worker.join();
  // One wake-up for the hundred tasks: the event is set once and reset by the wait.
  EXPECT_EQ(::WaitForSingleObject(queue.WakeEvent(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(::WaitForSingleObject(queue.WakeEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  queue.RunUiTasks();
  ASSERT_EQ(ran.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[i], i);
}

TEST(UiTaskQueue, ATaskPostedWhileRunningRunsInTheSameDrainAndWakesAgainAfterward) {
  UiTaskQueue queue;
  std::vector<int> ran;
  queue.PostToUi([&] {
    ran.push_back(1);
    queue.PostToUi([&] { ran.push_back(2); });
  });
  ASSERT_EQ(::WaitForSingleObject(queue.WakeEvent(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
  queue.RunUiTasks();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  // The queue went empty and non-empty once more while running: one more (harmless) wake-up.
  ::WaitForSingleObject(queue.WakeEvent(), 0);
  queue.PostToUi([&] { ran.push_back(3); });
  EXPECT_EQ(::WaitForSingleObject(queue.WakeEvent(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
  queue.RunUiTasks();
  EXPECT_EQ(ran.back(), 3);
}

// Far more tasks than the 10,000 messages Windows lets a thread have posted: one message,
// every task run.
TEST(UiTaskQueue, WithAWindowOneMessageWakesTheThreadForEveryTask) {
  HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  UiTaskQueue queue;
  int before = 0;
  queue.PostToUi([&] { ++before; });
  EXPECT_EQ(::WaitForSingleObject(queue.WakeEvent(), 0), static_cast<DWORD>(WAIT_OBJECT_0));  // no window yet
  queue.AttachWindow(window);  // the task queued before the window gets its message
  EXPECT_EQ(TakeWakeMessages(window), 1);
  queue.RunUiTasks();
  EXPECT_EQ(before, 1);

  int ran = 0;
  std::thread worker([&] {
    for (int i = 0; i < 20000; ++i) queue.PostToUi([&ran] { ++ran; });
  });
  worker.join();
  EXPECT_EQ(TakeWakeMessages(window), 1);
  EXPECT_EQ(::WaitForSingleObject(queue.WakeEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  queue.RunUiTasks();
  EXPECT_EQ(ran, 20000);

  // Detached again: wake-ups go back to the event.
  queue.AttachWindow(nullptr);
  queue.PostToUi([] {});
  EXPECT_EQ(TakeWakeMessages(window), 0);
  EXPECT_EQ(::WaitForSingleObject(queue.WakeEvent(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
  queue.RunUiTasks();
  ::DestroyWindow(window);
}

}  // namespace
