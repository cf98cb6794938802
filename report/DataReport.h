// The process's usage-report sender. Every report is one signed HTTPS request to the
// report server, sent from a worker-pool thread: posting never waits for the network and
// a report's outcome changes nothing but one log line on failure.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "minilib/UniqueHandle.h"
#include "report/ReportEvents.h"
#include "report/ReportPayload.h"
#include "config/ReportSeed.h"

class DataReport {
 public:
  // The one instance, built on first use (the operating-system version and the machine
  // identifier are read then) and never destroyed: pool threads may still send during
  // shutdown. The first use is on the main thread at start.
  static DataReport& Instance();
  // The instance if it has been built, else null: the crash filter must not start the
  // hardware probing in a crashing process.
  static DataReport* Existing();

  DataReport(const DataReport&) = delete;
  DataReport& operator=(const DataReport&) = delete;

  // Main thread, once, before any report is posted: the configuration's values.
  void SetConfigValues(const ReportSeed& seed);

  // Any thread: build the event and queue its report on the worker pool.
  void ReportEvent(int32_t code, int32_t value5 = 0, int32_t value6 = 0, int32_t value7 = 0);
  void ReportClick(int32_t button);
  // Pool thread: sign, send and check one report.
  void ReportData(const nlohmann::json& event);

  // The crashing thread: queues the event like ReportEvent; the handle returned is
  // signalled once its report is through (sent or not), so that a process about to end
  // can give it a moment. The handle is empty when no event could be created.
  std::shared_ptr<minilib::UniqueHandle> ReportEventTracked(int32_t code);

  // Main thread, at the end of the run, before the pool is stopped (which drops what is
  // still queued): waits until every report posted so far is through or `timeoutMs` has
  // passed. Returns how many were still pending.
  uint32_t WaitForPendingReports(uint32_t timeoutMs);

  const report::ReportCommon& Common() const { return common_; }

 private:
  DataReport();
  ~DataReport() = default;

  // Queues the report; `through`, when given, is signalled once it is through.
  void Post(nlohmann::json event, std::shared_ptr<minilib::UniqueHandle> through = nullptr);

  report::ReportCommon common_;  // written before the first report, read-only afterwards
  std::atomic<uint32_t> pending_{0};  // posted and not yet through
};
