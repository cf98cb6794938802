#include "app/InteractiveInstall.h"

#include "app/InstallSession.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "ui/MainWnd.h"

int32_t RunInteractiveInstall() {
  InstallSession session;
  CMainWnd& window = session.MakeWindow<CMainWnd>();
  window.LoadSkin();
  // The window draws its own caption strip: no native caption bar above the skin. It is
  // shown by the modal loop, once centred, so it never appears at a default place first.
  if (window.Create(nullptr, kMainWindowTitle, uikit::kPopupDialogStyle, WS_EX_WINDOWEDGE) == nullptr) {
    if (window.LayoutLoadFailed()) return uikit::kLayoutLoadExitCode;
    MLOG_ERROR(kTagMain) << "create the main window failed." << minilib::ErrorCode(GetLastError());
  } else {
    window.CenterWindow();
    window.ShowModal();
  }
  // The install run may still be going on the pool: the session's end drops the updates
  // it queues from now on and waits for its task before the window and the run go.
  return 0;
}
