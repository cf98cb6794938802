// The installer's own message box, built from "messagebox.xml" of the skin: a title, a
// wrapped text and up to two buttons. UI thread only.
#pragma once

#include <windows.h>

#include <string>

#include "uikit/WindowImplBase.h"

inline constexpr wchar_t kMessageBoxLayoutFile[] = L"messagebox.xml";
inline constexpr wchar_t kMessageBoxTitle[] = L"MessageBox";

class CMessageBox : public uikit::WindowImplBase {
 public:
  CMessageBox();
  ~CMessageBox() override;

  // Fills the texts and shows or hides the buttons (an empty text hides its button); the
  // focus goes to yes, or to no when there is no yes.
  void SetTexts(const std::wstring& content, const std::wstring& title, const std::wstring& yes,
                const std::wstring& no);

  void Notify(uikit::TNotifyUI& msg) override;

 protected:
  std::wstring GetSkinFile() override { return kMessageBoxLayoutFile; }
  std::wstring GetWindowClassName() const override { return L"MirelMessageBox"; }
  UINT GetResourceID() const override;
  void InitWindow() override;

 private:
  // A text longer than the box's three lines (or a language that needs more) makes the
  // box taller instead of being cut.
  void GrowToFitContent();

  uikit::CControlUI* title_ = nullptr;
  uikit::CControlUI* content_ = nullptr;
  uikit::CControlUI* yes_ = nullptr;
  uikit::CControlUI* no_ = nullptr;
};

// Results of ShowMessageBox.
inline constexpr UINT kMessageBoxYes = 1;
inline constexpr UINT kMessageBoxNo = 0;  // the no button and the close button

// Shows a box owned by `owner` (may be null), centred over it or over the work area, with
// the owner disabled while it is open; blocks until it is closed. Texts are already looked
// up. Returns kMessageBoxYes or kMessageBoxNo.
UINT ShowMessageBox(HWND owner, const std::wstring& content, const std::wstring& title, const std::wstring& yes,
                    const std::wstring& no);

// Test hook: called with each box once it is shown (before its modal loop), so a test can
// press its buttons. Null in the program.
using MessageBoxShownHook = void (*)(CMessageBox& box);
void SetMessageBoxShownHook(MessageBoxShownHook hook);
