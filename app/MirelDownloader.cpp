// Process entry: one pass from the start line to the end line.
#include <windows.h>

#include "app/SilentInstall.h"
#include "config/GlobalConfig.h"
#include "minilib/HeapTuning.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/WorkerPool.h"

int WINAPI wWinMain(HINSTANCE /*hInstance*/, HINSTANCE /*hPrevInstance*/, LPWSTR /*lpCmdLine*/,
                    int /*nCmdShow*/) {
  minilib::EnableLowFragmentationHeaps();
  MLOG_INFO(kTagMain) << "MirelDownload Start.";

  // Reads the channel blocks and settles folders, supply id and language (registry).
  GlobalConfig::Instance();

  if (GlobalConfig::Instance().channel().silentMode == 1) {
    // Until the silent window exists: one install run on the pool, without a window.
    RunSilentInstall();
  } else {
    // This build has no installer window yet: the window steps are skipped.
    MLOG_INFO(kTagMain) << "No installer window in this build: window steps skipped.";
  }

  MLOG_INFO(kTagMain) << "MirelDownload End.";
  minilib::WorkerPool::Instance().Stop();
  return 0;
}
