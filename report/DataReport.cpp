/*
 * Turns usage events into signed HTTPS reports sent from worker-pool threads. Instance builds the
 * single object and publishes it for Existing. Post counts each report as pending and queues a
 * task that runs ReportData and then signals the caller's event, if one was given. SetConfigValues
 * must run before the first Post, because pool threads read common_ without a lock.
 * WaitForPendingReports polls the counter.
 */
#include "report/DataReport.h"

#include <windows.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <utility>

#include "VXMacID/MachineGuid.h"
#include "deployment.h"
#include "http/HttpClient.h"
#include "minilib/Callback.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/StringConvert.h"
#include "minilib/UniqueHandle.h"
#include "minilib/WorkerPool.h"
#include "report/OsVersion.h"
#include "utils/SecureRandom.h"

namespace {

// Stays null until Instance has finished building the object, so Existing never starts the
// hardware probing.
std::atomic<DataReport*> g_built{nullptr};

// A nonce from the system's cryptographic generator; nothing when it fails.
std::optional<uint32_t> DrawNonce() {
  // A refused draw has a chance below 1 in 47,000: a handful of tries is plenty.
  for (int attempt = 0; attempt < 16; ++attempt) {
    uint32_t random = 0;
    // A generator failure ends the draw at once; only a refusal by NonceFromRandom leads to
    // another try.
    if (!utils::FillRandom(&random, sizeof(random))) return std::nullopt;
    if (std::optional<uint32_t> nonce = report::NonceFromRandom(random)) return nonce;
  }
  // Reached only when all 16 draws fell in the refused range.
  return std::nullopt;
}

}  // namespace

DataReport& DataReport::Instance() {
  static DataReport* const instance = [] {
    auto* built = new DataReport();
    // The pointer is stored only after construction, so Existing never hands out a half-built
    // object.
    g_built.store(built);
    return built;
  }();
  return *instance;
}

DataReport* DataReport::Existing() { return g_built.load(); }

DataReport::DataReport() {
  const report::OsVersion os = report::ReadOsVersion();
  common_.sys_major = os.major;
  common_.sys_minor = os.minor;
  common_.sys_build = os.build;
  // The first use in a process probes the hardware (or finds the identifier another
  // running copy computed).
  common_.guid = VXMacID::GetMachineGuidText();
}

void DataReport::SetConfigValues(const ReportSeed& seed) {
  common_.strcommon0 = seed.strcommon0;
  common_.client_version = seed.client_version;
  common_.supplyid = seed.supplyid;
  common_.language = minilib::WideToUtf8(seed.language);
}

void DataReport::ReportEvent(int32_t code, int32_t value5, int32_t value6, int32_t value7) {
  Post(report::EventObject(code, value5, value6, value7));
}

void DataReport::ReportClick(int32_t button) { Post(report::ClickObject(button)); }

void DataReport::Post(nlohmann::json event, std::shared_ptr<minilib::UniqueHandle> through) {
  // The count rises before queuing, so a wait that starts right after posting already sees this
  // report.
  pending_.fetch_add(1);
  minilib::WorkerPool::Instance().Post(
      minilib::Callback<void()>([this, event = std::move(event), through = std::move(through)] {
        ReportData(event);
        pending_.fetch_sub(1);
        // A failed CreateEventW leaves the handle empty, so nothing is signalled. The shared
        // pointer keeps the handle open even if the caller has let it go.
        if (through && *through) SetEvent(through->Get());
      }));
}

uint32_t DataReport::WaitForPendingReports(uint32_t timeoutMs) {
  // For example, with timeoutMs 500 the counter is checked about 25 times, 20 ms apart.
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  uint32_t pending = pending_.load();
  while (pending != 0 && GetTickCount64() < deadline) {
    Sleep(20);
    pending = pending_.load();
  }
  return pending;
}

void DataReport::ReportData(const nlohmann::json& event) {
  const std::optional<uint32_t> nonce = DrawNonce();
  if (!nonce) {
    MLOG_ERROR(kTagReport) << "report data error";
    return;
  }
  const std::string signature = report::SignatureOf(*nonce, common_.guid);
  const std::string payload = report::BuildPayload(event, common_, static_cast<int64_t>(std::time(nullptr)));
  const std::string url =
      report::ReportUrl(minilib::WideToUtf8(MIREL_REPORT_SERVER), signature, *nonce, payload);
  // The data travel in the query: the body is empty, with an empty content type.
  const HttpResult result = HttpPost(url, std::string(), std::string());
  if (!report::ReportAccepted(result)) MLOG_ERROR(kTagReport) << "report data error";
}

std::shared_ptr<minilib::UniqueHandle> DataReport::ReportEventTracked(int32_t code) {
  // The event is manual-reset and starts unsignalled, so once set it stays set for every waiter.
  auto through = std::make_shared<minilib::UniqueHandle>(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  Post(report::EventObject(code, 0, 0, 0), through);
  return through;
}
