// The main window's side of a run without a native window: the run's news turned into UI
// tasks and the download speed they record, the product key's clean-up, and the windowless
// run's wait when its events are missing.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "component/InstallError.h"
#include "config/ProductNames.h"
#include "minilib/UniqueHandle.h"
#include "ui/MainWnd.h"
#include "ui/ProductKeyCleanup.h"
#include "ui/RunWait.h"
#include "tests/helpers/IdleRun.h"
#include "tests/helpers/ProductKeyFixture.h"

namespace {

class StateWnd : private WithIdleRun, public CMainWnd {
 public:
  explicit StateWnd(InstalledComponentMap components = {})
      : WithIdleRun(std::move(components)), CMainWnd(idle.Run()) {}
  IdleRun& Idle() { return idle; }
};

// "DownloadSpeed" as the registry holds it, or nullopt when absent.
std::optional<DWORD> StoredDownloadSpeed() {
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (::RegGetValueW(HKEY_CURRENT_USER, config::kGameDownloadKey, config::kDownloadSpeedValue, RRF_RT_REG_DWORD,
                     nullptr, &value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

TEST(MainWndState, DownloadSpeedKeepsTheLastTransfersAverage) {
  ::RegDeleteKeyW(HKEY_CURRENT_USER, config::kGameDownloadKey);
  // A transfer without samples leaves nothing behind.
  EXPECT_EQ(CMainWnd::RecordDownloadAverageSpeed(ui::SpeedSamples{}), 0u);
  EXPECT_EQ(StoredDownloadSpeed(), std::nullopt);

  const struct {
    std::vector<uint32_t> samples;
    DWORD stored;
  } transfers[] = {
      {{100, 200, 301}, 200},  // truncating division
      {{0}, 0},                // finished before any chunk was counted: the start's 0 only
      {{0, 4096, 4096}, 2730},
  };
  for (const auto& t : transfers) {
    ui::SpeedSamples samples;
    for (uint32_t speed : t.samples) samples.Add(speed);
    EXPECT_EQ(CMainWnd::RecordDownloadAverageSpeed(samples), t.stored);
    // Each transfer replaces the previous one's figure.
    EXPECT_EQ(StoredDownloadSpeed(), std::optional<DWORD>(t.stored)) << t.samples.size();
  }
  ::RegDeleteKeyW(HKEY_CURRENT_USER, config::kGameDownloadKey);
}

// The worker sends two transfers' news before the UI thread gets to any of them: each
// transfer's average covers exactly its own updates, however far behind the window is.
TEST(MainWndState, EachTransfersAverageCoversItsOwnUpdatesWhenTheWindowIsBehind) {
  ::RegDeleteKeyW(HKEY_CURRENT_USER, config::kGameDownloadKey);
  StateWnd wnd;
  std::thread worker([&] {
    wnd.OnTransferStarted();
    wnd.OnTransferProgress(0, 0);
    wnd.OnTransferProgress(99, 7000);
    wnd.OnTransferProgress(100, 7100);
    wnd.OnTransferEnded();
    wnd.OnTransferStarted();
    wnd.OnTransferProgress(0, 0);
    wnd.OnTransferProgress(10, 20);
  });
  worker.join();
  EXPECT_EQ(StoredDownloadSpeed(), std::nullopt);  // nothing is done on the worker
  wnd.UiTasks().RunUiTasks();
  EXPECT_EQ(StoredDownloadSpeed(), std::optional<DWORD>(4700));  // (0 + 7000 + 7100) / 3
  EXPECT_EQ(wnd.Speeds().Values(), (std::vector<uint32_t>{0, 20}));  // the second transfer's so far
  wnd.OnTransferEnded();
  wnd.UiTasks().RunUiTasks();
  EXPECT_EQ(StoredDownloadSpeed(), std::optional<DWORD>(10));
  ::RegDeleteKeyW(HKEY_CURRENT_USER, config::kGameDownloadKey);
}

// A run on a worker tells the window its end; the window reads the run's state from any
// thread, and the page waits for the UI thread.
TEST(MainWndState, TheWindowReadsTheStateOfTheRunItObserves) {
  InstalledComponentMap start;
  start[7].installed = false;
  StateWnd wnd(start);
  wnd.Idle().Edges().listError = kInstallErrorListDownload;
  EXPECT_EQ(wnd.Stage(), StageIdle);
  std::thread worker([&] { wnd.Idle().Run().DoInstallComponent(); });
  worker.join();
  EXPECT_EQ(wnd.Stage(), StageFailed);
  EXPECT_EQ(wnd.ErrorCode(), kInstallErrorListDownload);
  EXPECT_FALSE(wnd.AreAllComponentsInstalled());
  EXPECT_EQ(wnd.Components().size(), 1u);
}

TEST_F(ProductKey, AnEmptyKeyGoesWithItsValuesAKeyWithASubkeyStays) {
  struct Case {
    bool withSubKey;
    bool removed;
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    Make(c.withSubKey);
    EXPECT_EQ(RemoveEmptyProductKey(), c.removed) << c.withSubKey;
    EXPECT_EQ(Exists(), !c.removed) << c.withSubKey;
    Remove();
  }
  EXPECT_FALSE(RemoveEmptyProductKey());  // no key: nothing to do
}

// A windowless run whose end event could not be made: the wait still lasts until the run
// ended and its last queued task ran, instead of returning while the worker uses the run.
TEST(RunWait, WithoutEventsTheWaitLastsUntilTheRunEnds) {
  UiTaskQueue tasks;
  std::atomic<bool> finished{false};
  bool lastTaskRan = false;
  std::thread worker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tasks.PostToUi([&] { lastTaskRan = true; });
    finished = true;
  });
  WaitForRunEnd(tasks, nullptr, finished);
  EXPECT_TRUE(finished.load());
  EXPECT_TRUE(lastTaskRan);
  worker.join();
}

TEST(RunWait, EndsOnTheEventAfterRunningTheQueuedTasks) {
  UiTaskQueue tasks;
  minilib::UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event);
  std::atomic<bool> finished{false};
  std::vector<int> ran;
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i) tasks.PostToUi([&ran, i] { ran.push_back(i); });
    finished = true;
    SetEvent(event.Get());
  });
  WaitForRunEnd(tasks, event.Get(), finished);
  worker.join();
  EXPECT_EQ(ran.size(), 50u);
}

TEST(UiTaskQueueClose, DropsQueuedAndLaterTasks) {
  UiTaskQueue tasks;
  int ran = 0;
  tasks.PostToUi([&] { ++ran; });
  tasks.Close();
  tasks.PostToUi([&] { ++ran; });
  tasks.RunUiTasks();
  EXPECT_EQ(ran, 0);
}

}  // namespace
