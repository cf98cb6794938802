// The window of an unattended install: the main window, hidden from its first paint, that
// starts the install run at once, hands over to the launcher by itself on success and
// closes on failure without showing a page. Everything else is the main window's.
#pragma once

#include "ui/MainWnd.h"

class CSlientWnd : public CMainWnd {
 public:
  using CMainWnd::CMainWnd;

  // UI thread, at the run's end (or at once when nothing needed installing).
  void OnInstallComplete() override;
  void OnInstallFailed(int32_t code) override;

 protected:
  void OnPrepare() override;  // UI thread, at the first paint
};
