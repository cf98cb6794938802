// The caller's cost of ReportEvent: building the event and queuing its report, measured on
// one or more threads while the pool's threads send (to the report server compiled into
// the build; whether it answers does not matter to the caller). Prints median, 99th
// percentile and maximum in microseconds.
// Usage: report_bench.exe [CALLS_PER_THREAD [THREADS]]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "minilib/WorkerPool.h"
#include "report/DataReport.h"

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int threads = argc > 2 ? std::atoi(argv[2]) : 2;
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);

  // The record's first use probes the hardware: not part of a report's cost.
  ReportSeed seed;
  seed.strcommon0 = "bench";
  seed.client_version = 190912;
  seed.supplyid = 200205661;
  seed.language = L"en";
  DataReport::Instance().SetConfigValues(seed);

  std::vector<std::vector<double>> costs(threads);
  std::vector<std::thread> callers;
  for (int t = 0; t < threads; ++t) {
    callers.emplace_back([&, t] {
      costs[t].reserve(calls);
      for (int i = 0; i < calls; ++i) {
        LARGE_INTEGER before, after;
        QueryPerformanceCounter(&before);
        DataReport::Instance().ReportEvent(202, 7, i, -1);
        QueryPerformanceCounter(&after);
        costs[t].push_back((after.QuadPart - before.QuadPart) * 1e6 / frequency.QuadPart);
      }
    });
  }
  for (std::thread& c : callers) c.join();
  std::vector<double> all;
  for (const auto& c : costs) all.insert(all.end(), c.begin(), c.end());
  std::sort(all.begin(), all.end());
  std::printf("threads %d, calls %d each: median %.2f us, p99 %.2f us, max %.1f us\n", threads, calls,
              all[all.size() / 2], all[all.size() * 99 / 100], all.back());
  // Drops the reports still queued.
  minilib::WorkerPool::Instance().Stop();
  return 0;
}
