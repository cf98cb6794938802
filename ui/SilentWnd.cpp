#include "ui/SilentWnd.h"

void CSlientWnd::OnPrepare() {
  // On screen only from creation to this first paint.
  ShowWindow(false);
  CMainWnd::OnPrepare();
  if (Stage() != StageDone) StartInstall();
}

void CSlientWnd::OnInstallComplete() {
  // Nobody can clear "create_icon_opt" here: the layout selects it.
  FinishInstall();
}

void CSlientWnd::OnInstallFailed(int32_t code) {
  ReportFailedRunShown(code);
  Close(1);
}
