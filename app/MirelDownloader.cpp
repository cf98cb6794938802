// Process entry: one pass from the start line to the end line.
#include <windows.h>

#include "app/CrashDump.h"
#include "app/DllSearch.h"
#include "app/InteractiveInstall.h"
#include "app/PoolShutdown.h"
#include "app/SilentInstall.h"
#include "app/Singleton.h"
#include "app/SingletonName.h"
#include "config/GlobalConfig.h"
#include "config/RunFolder.h"
#include "minilib/HeapTuning.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/UniqueHandle.h"
#include "report/DataReport.h"

int WINAPI wWinMain(HINSTANCE /*hInstance*/, HINSTANCE /*hPrevInstance*/, LPWSTR /*lpCmdLine*/,
                    int /*nCmdShow*/) {
  // Before any DLL that is not a KnownDLL is loaded (they are all delay-loaded).
  const DWORD dllSearchError = RestrictDllSearchToSystemFolder();
  LoadDelayedDllsFromSystemFolder();
  minilib::EnableLowFragmentationHeaps();
  MLOG_INFO(kTagMain) << "MirelDownload Start.";
  if (dllSearchError != ERROR_SUCCESS) {
    MLOG_WARN(kTagMain) << "SetDefaultDllDirectories failed." << minilib::ErrorCode(dllSearchError);
  }

  SetUnhandledExceptionFilter(CrashDumpFilter);

  // Reads the channel blocks and settles folders, supply id and language (registry).
  GlobalConfig::Instance();
  // The report record: operating-system version, the machine identifier (computed here
  // by the first of the copies that run at the same time) and the configuration's values.
  DataReport::Instance().SetConfigValues(GlobalConfig::Instance().reportSeed());

  // Released last, so that the mutex lives exactly as long as this run.
  minilib::UniqueHandle instanceMutex;
  if (!CheckSingleton(instanceMutex)) {
    MLOG_INFO(kTagMain) << "MirelDownloader only run one instance";
    // A silent run must not look like a finished install to whatever started it.
    return AnotherCopyExitCode(GlobalConfig::Instance().channel().silentMode);
  }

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
  // Stopped already after a window; a second stop does nothing.
  StopWorkerPool();
  return exitCode;
}
