// Process entry: one pass from the start line to the end line.
#include <windows.h>

#include "app/DllSearch.h"
#include "app/InteractiveInstall.h"
#include "app/SilentInstall.h"
#include "config/GlobalConfig.h"
#include "config/RunFolder.h"
#include "minilib/HeapTuning.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/WorkerPool.h"

int WINAPI wWinMain(HINSTANCE /*hInstance*/, HINSTANCE /*hPrevInstance*/, LPWSTR /*lpCmdLine*/,
                    int /*nCmdShow*/) {
  // Before any DLL that is not a KnownDLL is loaded (they are all delay-loaded).
  const DWORD dllSearchError = RestrictDllSearchToSystemFolder();
  minilib::EnableLowFragmentationHeaps();
  MLOG_INFO(kTagMain) << "MirelDownload Start.";
  if (dllSearchError != ERROR_SUCCESS) {
    MLOG_WARN(kTagMain) << "SetDefaultDllDirectories failed. error code: " << dllSearchError;
  }

  // Reads the channel blocks and settles folders, supply id and language (registry).
  GlobalConfig::Instance();
  // A run ended by force (killed, power lost) could not remove its per-run folder; every
  // start looks, not only starts that install something.
  config::RemoveLeftoverRunFolders();

  // Interactive runs end with 0 whatever happened (the user saw the outcome); a silent
  // run hands its install error code to whatever started it.
  int exitCode = 0;
  if (GlobalConfig::Instance().channel().silentMode == 1) {
    exitCode = RunSilentInstall();
  } else {
    if (GlobalConfig::Instance().channel().silentMode != 0) {
      MLOG_WARN(kTagMain) << "unknown silentMode " << GlobalConfig::Instance().channel().silentMode
                          << ": the interactive window is used.";
    }
    exitCode = RunInteractiveInstall();
  }

  MLOG_INFO(kTagMain) << "MirelDownload End.";
  minilib::WorkerPool::Instance().Stop();
  return exitCode;
}
