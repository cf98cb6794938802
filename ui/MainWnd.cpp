// The main window's side of the run: construction, the run's news turned into UI tasks,
// and the end of the run. The pages are in MainWndPages.cpp.
#include "ui/MainWnd.h"

#include "component/InstalledComponents.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "report/DataReport.h"
#include "report/ReportEvents.h"

// uiThread_ records the constructing thread, which OnUiThread compares against. The window becomes
// the run's observer at once, so worker news may arrive before OnPrepare has found any control;
// the posted tasks test those pointers for null.
CMainWnd::CMainWnd(InstallRun& run) : run_(run), uiThread_(::GetCurrentThreadId()) { run_.SetObserver(this); }

CMainWnd::~CMainWnd() {
  // Timer 0 is the background timer that OnPrepare started on this control. bkgLayout_ stays null
  // without a window, and then no timer exists to kill.
  if (bkgLayout_ != nullptr) bkgLayout_->KillTimer(0);
}

InstalledComponentMap CMainWnd::GetNeedInstallComponentLocalInfo(const std::vector<int32_t>& enabledIds) {
  InstalledComponentMap components;
  for (int32_t id : enabledIds) {
    // operator[] inserts a default InstalledInfo before QueryInstalledComponent fills it, so every
    // enabled id gets an entry; a duplicate id is queried again into the same entry.
    InstalledInfo& info = components[id];
    QueryInstalledComponent(id, info);
    MLOG_INFO(kTagMainWnd) << "get component id: " << id << " installed: " << (info.installed ? "true" : "false");
    if (info.installed) MLOG_INFO(kTagMainWnd) << "version :" << info.version << " path: " << info.path;
  }
  return components;
}

void CMainWnd::OnUiThread(std::function<void()> task) {
  // On the UI thread the task runs before this returns; on any other thread it waits until the
  // window's queue is run.
  if (::GetCurrentThreadId() == uiThread_) {
    task();
  } else {
    uiTasks_.PostToUi(std::move(task));
  }
}

void CMainWnd::OnInstallComplete() {
  MLOG_INFO(kTagMainWnd) << "install complete.";
  HideAllPages();
  ShowPage(L"complete");
}

void CMainWnd::OnInstallFailed(int32_t code) { ShowErrorPage(code); }

void CMainWnd::OnTransferStarted() {
  uiTasks_.PostToUi([this] { speeds_.StartDownload(); });
}

void CMainWnd::OnTransferProgress(uint32_t percent, uint32_t speedKBps) {
  // The values are captured by copy because the task runs later on the UI thread; the sample is
  // added to speeds_ before the page shows the update.
  uiTasks_.PostToUi([this, percent, speedKBps] {
    speeds_.Add(speedKBps);
    OnDownloadProgress(percent, speedKBps);
  });
}

void CMainWnd::OnTransferEnded() {
  // Queued behind the transfer's updates: the average covers all of them.
  uiTasks_.PostToUi([this] { RecordDownloadAverageSpeed(speeds_); });
}

void CMainWnd::OnDownloadPhaseDone() {
  uiTasks_.PostToUi([this] {
    // progress_ is null without a window, or when OnPrepare found everything installed and
    // returned before looking it up; the task is then a no-op.
    if (progress_ != nullptr) progress_->SetValue(100);
  });
}

void CMainWnd::OnRunEnded(InstallStage stage, int32_t errorCode) {
  // Only StageDone counts as success; any other stage logs errorCode and leads to the error page
  // for that code.
  if (stage == StageDone) {
    uiTasks_.PostToUi([this] { OnInstallComplete(); });
    return;
  }
  MLOG_ERROR(kTagMainWnd) << "install failed. error code: " << errorCode;
  uiTasks_.PostToUi([this, errorCode] { OnInstallFailed(errorCode); });
}

void CMainWnd::ReportEvent(int32_t code, int32_t value5, int32_t value6, int32_t value7) {
  DataReport::Instance().ReportEvent(code, value5, value6, value7);
}

// The shown code travels as the first extra value; the other two stay 0.
void CMainWnd::ReportFailedRunShown(int32_t code) { ReportEvent(report::kEventRunFailedShown, code); }

void CMainWnd::ReportClick(int32_t button) { DataReport::Instance().ReportClick(button); }

namespace mainwnd_state {
// Function-local statics are built on first call, so the counters start at 1 and 0 whatever the
// order of static initialisation; callers change them through the returned reference.
int32_t& BackgroundIndex() {
  static int32_t index = 1;
  return index;
}
int32_t& StatusDots() {
  static int32_t dots = 0;
  return dots;
}
}  // namespace mainwnd_state
