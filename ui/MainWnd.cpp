// The main window's state outside the pipeline steps: construction, the end of the run,
// the progress samples and the product key's clean-up. The pages are in MainWndPages.cpp.
#include "ui/MainWnd.h"

#include "component/InstalledState.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "report/DataReport.h"
#include "ui/ProductKeyCleanup.h"

CMainWnd::CMainWnd() : uiThread_(::GetCurrentThreadId()) { GetNeedInstallComponentLocalInfo(); }

CMainWnd::CMainWnd(InstalledComponentMap components)
    : components_(std::move(components)), uiThread_(::GetCurrentThreadId()) {}

CMainWnd::~CMainWnd() {
  if (bkgLayout_ != nullptr) bkgLayout_->KillTimer(0);
  // A run that installed nothing leaves no empty product key behind.
  if (Stage() != StageDone) RemoveEmptyProductKey();
}

void CMainWnd::OnUiThread(std::function<void()> task) {
  if (::GetCurrentThreadId() == uiThread_) {
    task();
  } else {
    uiTasks_.PostToUi(std::move(task));
  }
}

void CMainWnd::OnInstallComplete() {
  OnUiThread([this] {
    MLOG_INFO(kTagMainWnd) << "install complete.";
    HideAllPages();
    ShowPage(L"complete");
  });
}

void CMainWnd::OnInstallFailed() {
  const int32_t code = ErrorCode();
  MLOG_ERROR(kTagMainWnd) << "install failed. error code: " << code;
  uiTasks_.PostToUi([this] { ShowErrorPage(); });
}

void CMainWnd::PostDownloadProgress(uint32_t generation, uint32_t percent, uint32_t speedKBps) {
  // The sample is the transfer's, not the window's: kept here, so the average taken when
  // the transfer ends does not depend on how many updates the UI thread has shown yet.
  speeds_.Add(generation, speedKBps);
  uiTasks_.PostToUi([this, generation, percent, speedKBps] {
    // An update of a transfer that has been replaced by the next one is stale.
    if (!speeds_.IsCurrent(generation)) return;
    OnDownloadProgress(percent, speedKBps);
  });
}

bool CMainWnd::AreAllComponentsInstalled() const {
  std::lock_guard<std::mutex> lock(componentsLock_);
  return ::AreAllComponentsInstalled(components_);
}

InstalledComponentMap CMainWnd::Components() const {
  std::lock_guard<std::mutex> lock(componentsLock_);
  return components_;
}

void CMainWnd::ReportEvent(int32_t code, int32_t value5, int32_t value6, int32_t value7) {
  DataReport::Instance().ReportEvent(code, value5, value6, value7);
}

void CMainWnd::ReportClick(int32_t button) { DataReport::Instance().ReportClick(button); }

void CMainWnd::SetComponentPath(int32_t id, const std::wstring& path) {
  std::lock_guard<std::mutex> lock(componentsLock_);
  components_[id].path = path;
}

namespace mainwnd_state {
int32_t& BackgroundIndex() {
  static int32_t index = 1;
  return index;
}
int32_t& StatusDots() {
  static int32_t dots = 0;
  return dots;
}
}  // namespace mainwnd_state
