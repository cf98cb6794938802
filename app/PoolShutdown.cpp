#include "app/PoolShutdown.h"

#include <cstdint>

#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/WorkerPool.h"
#include "report/DataReport.h"

namespace {

// At most this long between the window's end and the pool's stop.
constexpr uint32_t kReportDrainMs = 3000;

}  // namespace

void StopWorkerPool() {
  // Main thread only; the window paths stop the pool before the entry point's own call.
  static bool stopped = false;
  if (stopped) return;
  stopped = true;
  if (DataReport* reports = DataReport::Existing()) {
    if (const uint32_t unsent = reports->WaitForPendingReports(kReportDrainMs)) {
      MLOG_WARN(kTagReport) << unsent << " usage reports not sent at exit";
    }
  }
  minilib::WorkerPool::Instance().Stop();
}
