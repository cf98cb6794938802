// The main window's state outside the pipeline steps: construction, the run's end and the
// progress samples.
#include <numeric>

#include "component/InstalledState.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "ui/MainWnd.h"

CMainWnd::CMainWnd() { GetNeedInstallComponentLocalInfo(); }

CMainWnd::~CMainWnd() = default;

void CMainWnd::OnInstallComplete() {
  uiTasks_.PostToUi([] { MLOG_INFO(kTagMainWnd) << "install complete."; });
}

void CMainWnd::OnInstallFailed() {
  const int32_t code = ErrorCode();
  uiTasks_.PostToUi([code] { MLOG_ERROR(kTagMainWnd) << "install failed. error code: " << code; });
}

void CMainWnd::OnDownloadProgress(uint32_t /*percent*/, uint32_t speedKBps) {
  std::lock_guard<std::mutex> lock(speedLock_);
  if (speedSamples_.size() < 3000) speedSamples_.push_back(speedKBps);
}

uint32_t CMainWnd::RecordDownloadAverageSpeed() {
  std::lock_guard<std::mutex> lock(speedLock_);
  if (speedSamples_.empty()) return 0;
  const uint64_t sum = std::accumulate(speedSamples_.begin(), speedSamples_.end(), uint64_t(0));
  // The completion actions store this figure; a usage report would carry it too.
  return static_cast<uint32_t>(sum / speedSamples_.size());
}

bool CMainWnd::AreAllComponentsInstalled() const { return ::AreAllComponentsInstalled(components_); }
