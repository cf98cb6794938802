// The main window's pages: the skin, the first page, clicks, timers, progress and status,
// the error page and the exit question. UI thread throughout.
#include <shlwapi.h>

#include "config/GlobalConfig.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/WorkerPool.h"
#include "report/ReportEvents.h"
#include "ui/MainWnd.h"
#include "ui/MessageBox.h"
#include "ui/PageRules.h"
#include "uikit/SkinStore.h"
#include "uikit/UiText.h"

namespace {

// These ids come back as the wParam of the "timer" notification that Notify dispatches on; the
// destructor kills id 0 on the background control.
constexpr UINT kBackgroundTimer = 0;
constexpr UINT kStatusTimer = 1;
// A new background every 5 s, and one more status dot every second while the install phase runs.
constexpr UINT kBackgroundPeriodMs = 5000;
constexpr UINT kStatusPeriodMs = 1000;

// In the order they are hidden.
constexpr const wchar_t* kPages[] = {L"start", L"custom_install", L"installing", L"complete", L"error"};

// Also passed as the TextLookup of the ui:: text rules, so every page text comes from the loaded
// locale table.
std::string LocaleText(std::string_view id) { return uikit::SkinStore::Instance().Text(id); }

// The configured language names both the locale table and the folder of the language's
// backgrounds.
std::string Language() { return uikit::Narrow(GlobalConfig::Instance().language()); }

}  // namespace

void CMainWnd::LoadSkin() {
  const std::string_view bytes = uikit::FindSkinResource(kSkinResourceId).bytes;
  // Without the archive nothing else is set up: the resource folder and the locale table stay
  // unset.
  if (bytes.empty()) {
    MLOG_ERROR(kTagMainWnd) << "load the skin resource failed." << minilib::ErrorCode(::GetLastError());
    return;
  }
  uikit::SkinStore& skin = uikit::SkinStore::Instance();
  skin.SetArchive(bytes.data(), bytes.size());  // a loaded resource stays mapped: no copy

  wchar_t self[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  // 0 means failure and MAX_PATH means the name was cut, so in both cases the resource folder is
  // left unset rather than built from a partial path.
  if (length == 0 || length >= MAX_PATH) {
    MLOG_WARN(kTagMainWnd) << "GetModuleFileNameW failed." << minilib::ErrorCode(::GetLastError());
  } else {
    ::PathRemoveFileSpecW(self);
    skin.SetResourceFolder(std::wstring(self) + L"\\");
  }

  // For the language "en" this reads "locale/en.xml"; a missing table only loses the translations.
  const std::string locale = "locale/" + Language() + ".xml";
  if (!skin.LoadLocale(locale)) MLOG_WARN(kTagMainWnd) << "locale table " << locale << " not loaded: ids are shown";
}

void CMainWnd::OnPrepare() {
  uiTasks_.AttachWindow(GetHWND());  // from now on the worker wakes this window
  ReportEvent(report::kEventWindowStart);
  const GlobalConfig& config = GlobalConfig::Instance();
  if (uikit::CControlUI* title = FindControl(L"title_label")) title->SetText(config.title());

  bkgLayout_ = FindControl(L"bkg_layout");
  // Whether the language's first background exists in the skin decides, once per window, between
  // the language's backgrounds and the default ones.
  const std::string first = ui::BackgroundImagePath(false, Language(), 1);
  useDefaultBackgrounds_ = !uikit::SkinStore::Instance().HasFile(first);
  // NextBackground advances the shared index before showing it: from the initial 1 the first image
  // is bkg2 when the channel has at least two, else bkg1.
  NextBackground();
  if (bkgLayout_ != nullptr) bkgLayout_->SetTimer(kBackgroundTimer, kBackgroundPeriodMs);

  // When nothing needs installing, the completion page shows at once; the return skips the
  // progress bar and status label, so they stay null for this window.
  if (AreAllComponentsInstalled()) {
    run_.SetStage(StageDone);
    MLOG_INFO(kTagMainWnd) << "all needed component installed.";
    ReportEvent(report::kEventAllInstalled);
    OnInstallComplete();
    return;
  }
  progress_ = FindControl<uikit::CProgressUI>(L"installing_progress");
  statusLabel_ = FindControl(L"install_status_text");
  HideAllPages();
  ShowPage(L"start");
}

void CMainWnd::Notify(uikit::TNotifyUI& msg) {
  if (msg.sType == L"click") {
    const std::wstring name = msg.SenderName();
    if (name == L"close_btn") {
      ReportClick(report::kClickClose);
      ConfirmExit();
    } else if (name == L"minimum_btn") {
      ReportClick(report::kClickMinimize);
      // Minimising goes through the system command, as a title-bar button's would.
      SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (name == L"install_btn") {
      ReportClick(report::kClickInstall);
      OnInstallClick();
    } else if (name == L"custom_install_btn") {
      ReportClick(report::kClickCustomInstall);
      // The edit is refilled from the configuration each time the page opens, so text that was
      // typed but never accepted is replaced.
      if (uikit::CControlUI* edit = FindControl(L"install_path_edit")) {
        edit->SetText(GlobalConfig::Instance().installPath());
      }
      HideAllPages();
      ShowPage(L"custom_install");
    } else if (name == L"browser_btn") {
      ReportClick(report::kClickBrowse);
      BrowseInstallPath();
    } else if (name == L"complete_btn") {
      ReportClick(report::kClickComplete);
      FinishInstall();
    }
  } else if (msg.sType == L"timer") {
    // Other timer ids reach only the base class.
    if (msg.wParam == kBackgroundTimer) NextBackground();
    else if (msg.wParam == kStatusTimer) AnimateInstallStatus();
  }
  // Every notification, handled above or not, also reaches the base class.
  uikit::WindowImplBase::Notify(msg);
}

LRESULT CMainWnd::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) {
  // Any message other than the queue's wake-up goes to the base class untouched.
  if (msg != UiTaskMessage) return uikit::WindowImplBase::HandleCustomMessage(msg, wParam, lParam, handled);
  // Each wake-up runs every queued task in order (one message may stand for thousands).
  uiTasks_.RunUiTasks();
  handled = TRUE;
  return 0;
}

// A page missing from the layout is skipped.
void CMainWnd::HideAllPages() {
  for (const wchar_t* page : kPages) {
    if (uikit::CControlUI* control = FindControl(page)) control->SetVisible(false);
  }
}

void CMainWnd::ShowPage(const wchar_t* name) {
  if (uikit::CControlUI* control = FindControl(name)) control->SetVisible(true);
}

// The first visible page in kPages order wins; with several visible, the later ones are not
// reported.
std::wstring CMainWnd::VisiblePage() const {
  for (const wchar_t* page : kPages) {
    if (uikit::CControlUI* control = FindControl(page); control != nullptr && control->IsVisible()) return page;
  }
  return {};
}

void CMainWnd::OnInstallClick() {
  uikit::CControlUI* edit = FindControl(L"install_path_edit");
  // Without the edit, or with it empty, the configured install path is kept and the install
  // starts.
  const std::wstring typed = edit != nullptr ? edit->GetText() : std::wstring();
  if (!typed.empty()) {
    // A refused path has had its message box; the page stays.
    if (!ValidateInstallPath(typed)) return;
    GlobalConfig::Instance().SetInstallPath(typed);
  }
  StartInstall();
}

void CMainWnd::StartInstall() {
  // Checked again at the click: if everything is installed by now, the completion page shows and
  // no work is posted.
  if (AreAllComponentsInstalled()) {
    OnInstallComplete();
    return;
  }
  HideAllPages();
  // The status starts as the download at 0%, not the layout's placeholder, until the
  // run's first update arrives.
  if (statusLabel_ != nullptr) {
    statusLabel_->SetText(uikit::Widen(ui::DownloadStatusText(LocaleText, 0)));
  }
  ShowPage(L"installing");
  // Read from the configuration, which OnInstallClick or BrowseInstallPath may have just changed.
  run_.SetInstallPath(GlobalConfig::Instance().installPath());
  // The run outlives the pool: the session's end stops (joins) the pool before the run goes.
  InstallRun& run = run_;
  // The task captures the run, not the window, and DoInstallComponent runs on a pool worker, so
  // this thread returns to its message loop.
  minilib::WorkerPool::Instance().Post(minilib::Callback<void()>([&run] { run.DoInstallComponent(); }));
}

void CMainWnd::ShowErrorPage(int32_t code) {
  HideAllPages();
  // For code 7 the label reads the code's own message, a space, the "error_code" text and then 7.
  const std::string text = ui::ErrorPageText(LocaleText, code);
  const std::wstring shown = uikit::Widen(text);
  if (uikit::CControlUI* label = FindControl(L"error_text")) label->SetText(shown);
  MLOG_INFO(kTagMainWnd) << "error page shown: " << shown;
  ShowPage(L"error");
  ReportFailedRunShown(code);
}

void CMainWnd::ConfirmExit() {
  // Blocks in the box's modal loop; closing the box counts as No.
  const UINT answer = ShowMessageBox(GetHWND(), uikit::Widen(LocaleText("sure_to_exit_install")),
                                     uikit::Widen(LocaleText("wnd_exit_title")), uikit::Widen(LocaleText("text_yes")),
                                     uikit::Widen(LocaleText("text_no")));
  if (answer != kMessageBoxYes) return;
  // Leaving mid-download or mid-install is reported with its stage; other stages report nothing
  // extra.
  if (Stage() == StageDownloading) ReportEvent(report::kEventExitWhileDownloading);
  else if (Stage() == StageInstalling) ReportEvent(report::kEventExitWhileInstalling);
  MLOG_INFO(kTagMainWnd) << "exit confirmed. stage: " << static_cast<int>(Stage());
  Close(1);
}

void CMainWnd::NextBackground() {
  int32_t& index = mainwnd_state::BackgroundIndex();
  // The index advances even without a background control, so the shared counter keeps cycling;
  // with bkgPngNumber 3 it goes 2, 3, 1, 2.
  index = ui::NextBackgroundIndex(index, GlobalConfig::Instance().channel().bkgPngNumber);
  if (bkgLayout_ == nullptr) return;
  // With the default set, the language is ignored: index 2 gives "img/bkg/default/bkg2.png".
  bkgLayout_->SetBkImage(uikit::Widen(ui::BackgroundImagePath(useDefaultBackgrounds_, Language(), index)));
}

void CMainWnd::AnimateInstallStatus() {
  int32_t& dots = mainwnd_state::StatusDots();
  // Cycles through 1 to 4 on each tick, shared by all windows, and advances even when no label
  // exists.
  dots = ui::NextStatusDots(dots);
  if (statusLabel_ == nullptr) return;
  statusLabel_->SetText(uikit::Widen(ui::InstallStatusText(LocaleText, dots)));
}

void CMainWnd::OnDownloadProgress(uint32_t percent, uint32_t /*speedKBps: kept by OnTransferProgress*/) {
  if (progress_ != nullptr) progress_->SetValue(static_cast<int>(percent > 100 ? 101 : percent));
  if (statusLabel_ != nullptr) {
    // Each update replaces the text: percent 42 gives the downloading text followed by "42%".
    statusLabel_->SetText(uikit::Widen(ui::DownloadStatusText(LocaleText, percent)));
  }
}

void CMainWnd::OnInstallPhaseStarted() {
  uiTasks_.PostToUi([this] {
    // The dots animate only between these two tasks; the timer lives on the label, so a missing
    // label means no animation.
    if (statusLabel_ != nullptr) statusLabel_->SetTimer(kStatusTimer, kStatusPeriodMs);
  });
}

void CMainWnd::OnInstallPhaseEnded() {
  uiTasks_.PostToUi([this] {
    // Killing the timer leaves the last dotted text on the label until something replaces it.
    if (statusLabel_ != nullptr) statusLabel_->KillTimer(kStatusTimer);
  });
}
