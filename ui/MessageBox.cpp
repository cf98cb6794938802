#include "ui/MessageBox.h"

#include <cmath>

#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "ui/MainWnd.h"

namespace {
MessageBoxShownHook g_shownHook = nullptr;  // UI thread
}  // namespace

void SetMessageBoxShownHook(MessageBoxShownHook hook) { g_shownHook = hook; }

CMessageBox::CMessageBox() { uikit::MakeProcessDpiAware(); }

CMessageBox::~CMessageBox() = default;

// A skin handed to the toolkit already (the program's LoadSkin) is the one to use; only a
// process without one looks the resource up.
UINT CMessageBox::GetResourceID() const { return 0; }

void CMessageBox::InitWindow() {
  title_ = FindControl(L"title_label");
  content_ = FindControl(L"content_label");
  yes_ = FindControl(L"yes_btn");
  no_ = FindControl(L"no_btn");
}

void CMessageBox::SetTexts(const std::wstring& content, const std::wstring& title, const std::wstring& yes,
                           const std::wstring& no) {
  if (title_ != nullptr) title_->SetText(title);
  if (content_ != nullptr) content_->SetText(content);
  if (yes_ != nullptr) {
    yes_->SetText(yes);
    yes_->SetVisible(!yes.empty());
    if (!yes.empty()) yes_->SetFocus();
  }
  if (no_ != nullptr) {
    no_->SetText(no);
    no_->SetVisible(!no.empty());
    if (!no.empty() && yes.empty()) no_->SetFocus();
  }
  GrowToFitContent();
}

void CMessageBox::GrowToFitContent() {
  for (const auto& [control, fit] : MeasureShownTexts()) {
    if (control != content_ || fit.fits) continue;
    const int extra = static_cast<int>(std::ceil(fit.neededHeight)) - fit.area.Height();
    RECT window{};
    if (extra <= 0 || !::GetWindowRect(GetHWND(), &window)) return;
    ::SetWindowPos(GetHWND(), nullptr, 0, 0, window.right - window.left, window.bottom - window.top + extra,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CMessageBox::Notify(uikit::TNotifyUI& msg) {
  if (msg.sType == L"click") {
    const std::wstring name = msg.SenderName();
    if (name == L"yes_btn") Close(kMessageBoxYes);
    else if (name == L"no_btn" || name == L"close_btn") Close(kMessageBoxNo);
  }
  uikit::WindowImplBase::Notify(msg);
}

UINT ShowMessageBox(HWND owner, const std::wstring& content, const std::wstring& title, const std::wstring& yes,
                    const std::wstring& no) {
  CMessageBox box;
  if (box.Create(owner, kMessageBoxTitle, uikit::kPopupDialogStyle) == nullptr) {
    if (box.LayoutLoadFailed()) {
      // The skin lacks the box's layout: the toolkit has shown its error box, and a program
      // that cannot ask its questions ends as it does for the main window's layout.
      MLOG_ERROR(kTagMainWnd) << "the message box layout cannot be loaded: exiting.";
      ::ExitProcess(uikit::kLayoutLoadExitCode);
    }
    MLOG_ERROR(kTagMainWnd) << "create the message box failed." << minilib::ErrorCode(::GetLastError());
    return kMessageBoxNo;
  }
  box.SetTexts(content, title, yes, no);
  box.CenterWindow();
  if (g_shownHook != nullptr) g_shownHook(box);
  const UINT result = box.ShowModal();
  return result == kMessageBoxYes ? kMessageBoxYes : kMessageBoxNo;
}
