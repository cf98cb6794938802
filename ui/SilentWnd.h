// The window of an unattended install: the main window, hidden from its first paint, that
// starts the install run at once, hands over to the launcher by itself on success and
// closes on failure without showing a page. Everything else is the main window's.
#pragma once

#include "ui/MainWnd.h"

class CSlientWnd : public CMainWnd {
 public:
  CSlientWnd() = default;
  ~CSlientWnd() override = default;

  // Worker after a run (UI thread when nothing needed installing); the hand-over and the
  // close run on the UI thread.
  void OnInstallComplete() override;
  void OnInstallFailed() override;

 protected:
  void OnPrepare() override;  // UI thread, at the first paint
};
