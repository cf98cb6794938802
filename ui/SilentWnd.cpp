#include "ui/SilentWnd.h"

#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "report/ReportEvents.h"

void CSlientWnd::OnPrepare() {
  // On screen only from creation to this first paint.
  ShowWindow(false);
  CMainWnd::OnPrepare();
  if (Stage() != StageDone) StartInstall();
}

void CSlientWnd::OnInstallComplete() {
  // Nobody can clear "create_icon_opt" here: the layout selects it.
  OnUiThread([this] { FinishInstall(); });
}

void CSlientWnd::OnInstallFailed() {
  MLOG_ERROR(kTagMainWnd) << "install failed. error code: " << ErrorCode();
  ReportEvent(report::kEventRunFailedShown, ErrorCode());
  OnUiThread([this] { Close(1); });
}
