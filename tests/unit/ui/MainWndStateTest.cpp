// The main window's state without a native window: stale progress of a replaced transfer,
// the component map shared by worker and UI thread, the product key's clean-up, and the
// windowless run's wait when its events are missing.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "config/ProductNames.h"
#include "minilib/UniqueHandle.h"
#include "ui/MainWnd.h"
#include "ui/ProductKeyCleanup.h"
#include "ui/RunWait.h"

namespace {

class StateWnd : public CMainWnd {
 public:
  explicit StateWnd(InstalledComponentMap components = {}) : CMainWnd(std::move(components)) {}
  using CMainWnd::SetComponentPath;
};

TEST(MainWndState, ProgressOfAReplacedTransferDoesNotReachTheNextOnesSamples) {
  StateWnd wnd;
  // The worker: the first package's last updates are still queued when the second starts.
  const uint32_t first = wnd.StartDownloadSamples();
  wnd.PostDownloadProgress(first, 99, 7000);
  wnd.PostDownloadProgress(first, 100, 7100);
  const uint32_t second = wnd.StartDownloadSamples();
  wnd.PostDownloadProgress(second, 0, 0);
  wnd.PostDownloadProgress(second, 10, 20);
  wnd.UiTasks().RunUiTasks();  // the UI thread catches up only now
  EXPECT_EQ(wnd.SpeedSampleValues(), (std::vector<uint32_t>{0, 20}));
  EXPECT_EQ(wnd.RecordDownloadAverageSpeed(), 10u);
}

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
  StateWnd wnd;
  // A transfer without samples (none was ever started) leaves nothing behind.
  EXPECT_EQ(wnd.RecordDownloadAverageSpeed(), 0u);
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
    const uint32_t generation = wnd.StartDownloadSamples();
    for (uint32_t speed : t.samples) wnd.PostDownloadProgress(generation, 50, speed);
    // The worker averages at once, while the window has not shown a single update yet.
    EXPECT_EQ(wnd.RecordDownloadAverageSpeed(), t.stored);
    // Each transfer replaces the previous one's figure.
    EXPECT_EQ(StoredDownloadSpeed(), std::optional<DWORD>(t.stored)) << t.samples.size();
  }
  wnd.UiTasks().RunUiTasks();
  EXPECT_EQ(StoredDownloadSpeed(), std::optional<DWORD>(transfers[2].stored)) << "showing the updates counts nothing twice";
  ::RegDeleteKeyW(HKEY_CURRENT_USER, config::kGameDownloadKey);
}

TEST(MainWndState, ComponentPathsSetByTheWorkerWhileTheUiThreadReads) {
  InstalledComponentMap start;
  start[7].installed = false;
  StateWnd wnd(start);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int32_t id = 100; id < 4000; ++id) wnd.SetComponentPath(id, L"C:\\Program Files\\x");
    done = true;
  });
  size_t reads = 0;
  while (!done.load()) {
    EXPECT_FALSE(wnd.AreAllComponentsInstalled());
    reads += wnd.Components().size();
  }
  worker.join();
  EXPECT_EQ(wnd.Components().size(), 3901u);
  EXPECT_EQ(wnd.Components().at(3999).path, L"C:\\Program Files\\x");
}

// The product key in the 32-bit view, as the program writes it.
class ProductKey : public ::testing::Test {
 protected:
  static constexpr REGSAM kView = KEY_WOW64_32KEY;
  void SetUp() override { Remove(); }
  void TearDown() override { Remove(); }

  static void Make(bool withSubKey) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, config::kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS | kView,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD supply = 200205661;
    RegSetValueExW(key, config::kSupplyIdValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&supply), sizeof supply);
    if (withSubKey) {
      HKEY sub = nullptr;
      ASSERT_EQ(RegCreateKeyExW(key, L"Shoplet", 0, nullptr, 0, KEY_ALL_ACCESS | kView, nullptr, &sub, nullptr),
                ERROR_SUCCESS);
      RegCloseKey(sub);
    }
    RegCloseKey(key);
  }
  static bool Exists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, config::kProductKey, 0, KEY_READ | kView, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  static void Remove() {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Corvane\\Varnet\\Shoplet");
    HKEY parent = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Corvane", 0, KEY_ALL_ACCESS | kView, &parent) == ERROR_SUCCESS) {
      RegDeleteTreeW(parent, L"Varnet");
      RegCloseKey(parent);
    }
  }
};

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

TEST_F(ProductKey, TheWindowRemovesItUnlessTheInstallFinished) {
  struct Case {
    InstallStage stage;
    bool kept;
  };
  for (const Case c : {Case{StageIdle, false}, Case{StageFailed, false}, Case{StageDone, true}}) {
    Make(false);
    {
      StateWnd wnd;
      wnd.SetStage(c.stage);
    }
    EXPECT_EQ(Exists(), c.kept) << static_cast<int>(c.stage);
    Remove();
  }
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
