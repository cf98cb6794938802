#include "minilib/WorkerPool.h"

#include <algorithm>

namespace minilib {

namespace {

constexpr std::chrono::milliseconds kWakeUpCheck{100};

}  // namespace

WorkerPool& WorkerPool::Instance() {
  static WorkerPool& pool = [] () -> WorkerPool& {
    static WorkerPool instance;
    instance.Start(std::max(1u, std::thread::hardware_concurrency()));
    return instance;
  }();
  return pool;
}

WorkerPool::WorkerPool() {
  // The instance counters must outlive the pool: their leak check then runs after the
  // pool has destroyed the callbacks it never ran.
  (void)CBChecker::Counter();
  (void)BinderBase::Counter();
}

WorkerPool::~WorkerPool() { Stop(); }

void WorkerPool::Start(unsigned threadCount) {
  std::lock_guard<std::mutex> lock(startLock_);
  if (started_.load()) return;
  started_.store(true);
  queue_.SetStopped(false);
  threadCount = std::max(1u, threadCount);
  for (unsigned i = 0; i < threadCount; ++i) threads_.emplace_back(&WorkerPool::WorkerLoop, this);
}

void WorkerPool::Post(const Callback<void()>& task) {
  queue_.Push([task] { task(); });
}

void WorkerPool::Stop() {
  std::lock_guard<std::mutex> lock(startLock_);
  if (!started_.load()) return;
  started_.store(false);
  queue_.SetStopped(true);
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

bool WorkerPool::WaitForStop(std::chrono::milliseconds timeout) { return queue_.WaitStopped(timeout); }

size_t WorkerPool::ThreadCount() const {
  std::lock_guard<std::mutex> lock(startLock_);
  return threads_.size();
}

void WorkerPool::WorkerLoop() {
  for (;;) {
    if (auto task = queue_.Take()) (*task)();
    if (!started_.load()) return;
  }
}

void WorkerPool::TaskQueue::Push(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

std::optional<std::function<void()>> WorkerPool::TaskQueue::Take() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Woken by Push and Stop, and also every so often: should the threads library lose a
  // wake-up, a queued task or a stop waits at most this long instead of for ever.
  while (!ready_.wait_for(lock, kWakeUpCheck, [this] { return stopped_ || !tasks_.empty(); })) {
  }
  if (stopped_) return std::nullopt;
  std::function<void()> task = std::move(tasks_.front());
  tasks_.pop_front();
  return task;
}

void WorkerPool::TaskQueue::SetStopped(bool stopped) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = stopped;
  }
  if (stopped) {
    ready_.notify_all();
    stoppedSignal_.notify_all();
  }
}

bool WorkerPool::TaskQueue::WaitStopped(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return stoppedSignal_.wait_for(lock, timeout, [this] { return stopped_; });
}

}  // namespace minilib
