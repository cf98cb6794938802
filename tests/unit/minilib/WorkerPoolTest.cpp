#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "minilib/WorkerPool.h"

namespace {

using minilib::Callback;
using namespace std::chrono_literals;

// Every wait is bounded, and generously: a loaded 2-core machine runs these under Wine.
constexpr auto kWait = 30s;

// A one-shot event between a pool thread and the test thread.
class Signal {
 public:
  void Set() { promise_.set_value(); }
  bool Wait() const { return future_.wait_for(kWait) == std::future_status::ready; }

 private:
  std::promise<void> promise_;
  std::shared_future<void> future_ = promise_.get_future().share();
};

TEST(WorkerPool, OneThreadRunsTasksInPostingOrder) {
  Signal release, done;
  std::vector<int> order;  // written by the pool's thread; read after Stop has joined it
  minilib::WorkerPool pool;
  pool.Start(1);
  // The first task holds the thread until all three are queued, so the queue decides.
  pool.Post(Callback<void()>([&] { (void)release.Wait(); }));
  for (int i = 1; i <= 3; ++i) {
    pool.Post(Callback<void()>([&, i] {
      order.push_back(i);
      if (order.size() == 3) done.Set();
    }));
  }
  release.Set();
  ASSERT_TRUE(done.Wait()) << "three queued tasks did not all run within 30 s";
  pool.Stop();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(WorkerPool, StopFinishesRunningTaskAndDropsWaitingOnes) {
  Signal running;
  std::atomic<bool> sawStop{false}, finished{false};
  std::atomic<int> laterRan{0};
  minilib::WorkerPool pool;
  pool.Start(1);
  // The running task ends only once Stop has begun: no timing decides the outcome.
  pool.Post(Callback<void()>([&] {
    running.Set();
    sawStop = pool.WaitForStop(kWait);
    finished = true;
  }));
  pool.Post(Callback<void()>([&] { ++laterRan; }));
  pool.Post(Callback<void()>([&] { ++laterRan; }));
  ASSERT_TRUE(running.Wait()) << "the first task did not start within 30 s";
  pool.Stop();
  EXPECT_TRUE(sawStop) << "the task ran on until Stop was called";
  EXPECT_TRUE(finished) << "Stop returns only after the running task";
  EXPECT_EQ(laterRan, 0) << "tasks still queued at the stop never start";
  EXPECT_EQ(pool.ThreadCount(), 0u);
  pool.Stop();  // a second stop does nothing
  pool.Post(Callback<void()>([&] { ++laterRan; }));  // posted after stop: queued, never run
  EXPECT_EQ(laterRan, 0);
}

TEST(WorkerPool, WaitForStopTimesOutWhileThePoolRuns) {
  minilib::WorkerPool pool;
  pool.Start(1);
  EXPECT_FALSE(pool.WaitForStop(1ms));
  pool.Stop();
  EXPECT_TRUE(pool.WaitForStop(0ms));
}

TEST(WorkerPool, AtLeastOneThread) {
  Signal ran;
  minilib::WorkerPool pool;
  pool.Start(0);
  EXPECT_EQ(pool.ThreadCount(), 1u);
  pool.Post(Callback<void()>([&] { ran.Set(); }));
  EXPECT_TRUE(ran.Wait()) << "a pool started with 0 threads did not run a task within 30 s";
}

// Tasks posted to the process's pool would outlive this test and disturb the instance
// counts the Callback tests below compare; the pools above show that posted tasks run.
TEST(WorkerPool, ProcessPoolStartsOneThreadPerLogicalProcessor) {
  EXPECT_EQ(minilib::WorkerPool::Instance().ThreadCount(), std::max(1u, std::thread::hardware_concurrency()));
}

TEST(Callback, CopiesShareOneBinderAndCountsReturnToZero) {
  const int callbacksBefore = minilib::CBChecker::Counter().Count();
  const int bindersBefore = minilib::BinderBase::Counter().Count();
  int calls = 0;
  {
    Callback<void()> a([&] { ++calls; });
    Callback<void()> b = a;
    EXPECT_EQ(minilib::CBChecker::Counter().Count(), callbacksBefore + 2);
    EXPECT_EQ(minilib::BinderBase::Counter().Count(), bindersBefore + 1);
    a();
    b();
  }
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(minilib::CBChecker::Counter().Count(), callbacksBefore);
  EXPECT_EQ(minilib::BinderBase::Counter().Count(), bindersBefore);
}

TEST(Callback, DroppedQueuedTasksAreDestroyedWithThePool) {
  const int bindersBefore = minilib::BinderBase::Counter().Count();
  {
    minilib::WorkerPool pool;
    pool.Start(1);
    pool.Stop();
    pool.Post(Callback<void()>([] {}));
    EXPECT_EQ(minilib::BinderBase::Counter().Count(), bindersBefore + 1);
  }
  EXPECT_EQ(minilib::BinderBase::Counter().Count(), bindersBefore);
}

}  // namespace
