// One install run: list, queue, downloads, installation, then the window's completion or
// error path. Runs on a worker-pool thread.
#include <stdexcept>
#include <utility>

#include "component/InstallError.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "report/ReportEvents.h"
#include "ui/MainWnd.h"

const char* CMainWnd::RunInstallSteps() {
  SetStage(StageDownloading);
  ReportEvent(report::kEventRunStart);
  std::string document;
  const std::wstring path = DownloadComponentXml(document);
  if (path.empty()) {
    ReportEvent(report::kEventListFailed, ErrorCode());
    return "stop install by download component xml error.";
  }
  ReportEvent(report::kEventListFetched);
  if (!ParseComponentXml(path, std::move(document))) {
    ReportEvent(report::kEventListFailed, ErrorCode());
    return "stop install by parse component xml error.";
  }
  GetNeedInstallComponentItems();
  if (!CheckNeedInstallComponentItems()) {
    ReportEvent(report::kEventListFailed, ErrorCode());
    return "stop install by parse component xml error.";
  }
  ReportEvent(report::kEventDownloadPhaseStart);
  if (!DownloadComponent()) return "stop install by download error.";

  ReportEvent(report::kEventDownloadPhaseDone);
  ReportEvent(report::kEventInstallPhaseStart);
  uiTasks_.PostToUi([this] { OnInstallPhaseStarted(); });
  SetStage(StageInstalling);
  bool installed = false;
  try {
    installed = InstallComponent();
  } catch (...) {
    uiTasks_.PostToUi([this] { OnInstallPhaseEnded(); });  // the status animation stops in every case
    throw;
  }
  uiTasks_.PostToUi([this] { OnInstallPhaseEnded(); });
  if (!installed) return "stop install by install error.";
  ReportEvent(report::kEventInstallPhaseDone);
  return nullptr;
}

void CMainWnd::DoInstallComponent() {
  try {
    const char* stop = RunInstallSteps();
    if (stop == nullptr) {
      SetStage(StageDone);
      OnInstallComplete();
      return;
    }
    MLOG_ERROR(kTagComponent) << stop;
  } catch (const std::invalid_argument& e) {
    // A number of the component list did not convert: the list is at fault.
    MLOG_ERROR(kTagComponent) << e.what();
    SetErrorCode(kInstallErrorListParse);
  } catch (const std::out_of_range& e) {
    MLOG_ERROR(kTagComponent) << e.what();
    SetErrorCode(kInstallErrorListParse);
  } catch (...) {
    SetErrorCode(kInstallErrorCommon);
    MLOG_ERROR(kTagComponentLower) << "unknown exception occurred at installing progress.";
  }
  SetStage(StageFailed);
  OnInstallFailed();
}
