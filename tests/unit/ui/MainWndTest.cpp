// The main window on a display, built from the program's own skin: the first page, the
// clicks that change pages, progress and status texts, the error page, and the message box.
#include <gtest/gtest.h>
#include <windows.h>
#include <usp10.h>

#include <algorithm>
#include <cmath>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "component/InstallError.h"
#include "config/GlobalConfig.h"
#include "tests/helpers/IdleRun.h"
#include "tests/unit/uikit/TestPng.h"
#include "ui/MainWnd.h"
#include "ui/MessageBox.h"
#include "uikit/SkinStore.h"
#include "uikit/TextPaint.h"
#include "uikit/Win32Owners.h"
#include "uikit/UiText.h"

namespace {

class TestWnd : private WithIdleRun, public CMainWnd {
 public:
  explicit TestWnd(InstalledComponentMap components)
      : WithIdleRun(std::move(components)), CMainWnd(idle.Run()) {}
  int prepared = 0;

 protected:
  void OnPrepare() override {
    CMainWnd::OnPrepare();
    ++prepared;
  }
};

InstalledComponentMap Missing(int32_t id) {
  InstalledComponentMap map;
  map[id].installed = false;
  return map;
}

void PumpUntil(const std::function<bool()>& done, DWORD ms = 3000) {
  const DWORD start = GetTickCount();
  MSG msg;
  while (!done() && GetTickCount() - start < ms) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(10);
  }
}

std::wstring En(const char* id) { return uikit::Widen(uikit::SkinStore::Instance().Text(id)); }

// What the next message box does once shown, and what it saw.
struct BoxScript {
  const wchar_t* click = nullptr;  // control to click
  bool ownerDisabled = false;
  bool yesShown = false, noShown = false, yesFocused = false, noFocused = false;
  RECT box{}, owner{};
  int contentRows = 0;  // rows of the content area with text pixels
  std::vector<std::pair<std::wstring, uikit::TextFit>> texts;  // every shown text by control, measured
  std::string shot;  // the picture's name to keep the box under (KeepShot), or none
};
BoxScript g_script;
CMessageBox* g_box = nullptr;

void ClickControl(uikit::WindowImplBase& wnd, const wchar_t* name) {
  const uikit::UiRect r = wnd.FindControl(name)->GetPos();
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  SendMessageW(wnd.GetHWND(), WM_MOUSEMOVE, 0, at);
  SendMessageW(wnd.GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(wnd.GetHWND(), WM_LBUTTONUP, 0, at);
}

// Rows of `control` in a rendering of `wnd` that hold a pixel clearly lighter than the
// control's background.
int TextRows(uikit::WindowImplBase& wnd, const wchar_t* control) {
  auto bitmap = wnd.RenderToBitmap();
  const uikit::UiRect r = wnd.FindControl(control)->GetPos();
  int rows = 0;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      Gdiplus::Color c;
      bitmap->GetPixel(x, y, &c);
      if (c.GetR() > 0x80 && c.GetG() > 0x80) {
        ++rows;
        break;
      }
    }
  }
  return rows;
}

std::vector<std::pair<std::wstring, uikit::TextFit>> NamedTexts(uikit::WindowImplBase& wnd) {
  std::vector<std::pair<std::wstring, uikit::TextFit>> named;
  for (auto& [control, fit] : wnd.MeasureShownTexts()) named.emplace_back(control->GetName(), std::move(fit));
  return named;
}

// Keeps a rendering of the window as "<name>.png" in the folder MIREL_PAGE_SHOTS names
// (ctest sets it; scripts/page_sheet.sh makes the README's contact sheet from them), and
// beside it "<name>.txt": each shown text, one a line, "name left top right bottom wrapped
// text" (tab-separated, UTF-8), for the read-back of the pictures.
void KeepShot(uikit::WindowImplBase& wnd, const std::string& name,
              const std::vector<std::pair<std::wstring, uikit::TextFit>>& texts) {
  wchar_t folder[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(L"MIREL_PAGE_SHOTS", folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  auto bitmap = wnd.RenderToBitmap();
  const std::wstring stem = std::wstring(folder) + L"\\" + uikit::Widen(name);
  EXPECT_TRUE(uikit_test::SavePng(*bitmap, stem + L".png")) << name;
  std::string lines;
  for (const auto& [control, fit] : texts) {
    const uikit::UiRect& a = fit.area;
    lines += uikit::Narrow(control) + "\t" + std::to_string(a.left) + "\t" + std::to_string(a.top) + "\t" +
             std::to_string(a.right) + "\t" + std::to_string(a.bottom) + "\t" + (fit.wrapped ? "1" : "0") + "\t" +
             uikit::Narrow(fit.text) + "\n";
  }
  std::ofstream(std::filesystem::path(stem + L".txt"), std::ios::binary) << lines;
}

void CALLBACK BoxTimer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  CMessageBox& box = *g_box;
  HWND owner = GetWindow(box.GetHWND(), GW_OWNER);
  g_script.ownerDisabled = owner != nullptr && !IsWindowEnabled(owner);
  g_script.yesShown = box.FindControl(L"yes_btn")->IsVisible();
  g_script.noShown = box.FindControl(L"no_btn")->IsVisible();
  g_script.yesFocused = box.FindControl(L"yes_btn")->IsFocused();
  g_script.noFocused = box.FindControl(L"no_btn")->IsFocused();
  GetWindowRect(box.GetHWND(), &g_script.box);
  if (owner) GetWindowRect(owner, &g_script.owner);
  g_script.contentRows = TextRows(box, L"content_label");
  g_script.texts = NamedTexts(box);
  if (!g_script.shot.empty()) KeepShot(box, g_script.shot, g_script.texts);
  ClickControl(box, g_script.click);
}

void OnBoxShown(CMessageBox& box) {
  g_box = &box;
  SetTimer(nullptr, 0, 100, BoxTimer);
}

class MainWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    GlobalConfig::Instance();
    SetMessageBoxShownHook(OnBoxShown);
  }
  void SetUp() override {
    mainwnd_state::BackgroundIndex() = 1;
    mainwnd_state::StatusDots() = 0;
    g_script = BoxScript{};
  }

  std::unique_ptr<TestWnd> Open(InstalledComponentMap components) {
    auto wnd = std::make_unique<TestWnd>(std::move(components));
    wnd->LoadSkin();
    uikit::SkinStore::Instance().LoadLocale("locale/en.xml");  // English texts whatever the prefix's locale
    EXPECT_NE(wnd->Create(nullptr, kMainWindowTitle, uikit::kPopupDialogStyle), nullptr);
    wnd->CenterWindow();
    wnd->ShowWindow(true);
    PumpUntil([&] { return wnd->prepared > 0; });
    EXPECT_EQ(wnd->prepared, 1);
    return wnd;
  }

  static void Click(TestWnd& wnd, const wchar_t* name) {
    uikit::TNotifyUI msg;
    msg.sType = L"click";
    msg.pSender = wnd.FindControl(name);
    ASSERT_NE(msg.pSender, nullptr) << uikit::Narrow(name);
    wnd.Notify(msg);
  }
};

TEST_F(MainWindow, AllInstalledAtStartGoesStraightToTheCompletionPage) {
  InstalledComponentMap installed;
  installed[7].installed = true;
  for (auto components : {InstalledComponentMap{}, installed}) {
    auto wnd = Open(components);
    EXPECT_EQ(wnd->VisiblePage(), L"complete");
    EXPECT_EQ(wnd->Stage(), StageDone);
  }
}

TEST_F(MainWindow, StartPageAndTheCustomInstallPage) {
  auto wnd = Open(Missing(7));
  EXPECT_EQ(wnd->VisiblePage(), L"start");
  EXPECT_EQ(wnd->Stage(), StageIdle);
  EXPECT_EQ(wnd->FindControl(L"title_label")->GetText(), GlobalConfig::Instance().title());
  Click(*wnd, L"custom_install_btn");
  EXPECT_EQ(wnd->VisiblePage(), L"custom_install");
  EXPECT_EQ(wnd->FindControl(L"install_path_edit")->GetText(), GlobalConfig::Instance().installPath());
}

TEST_F(MainWindow, InstallClickWhenEverythingIsInstalledShowsCompletion) {
  InstalledComponentMap installed;
  installed[7].installed = true;
  auto wnd = Open(installed);
  wnd->HideAllPages();
  wnd->ShowPage(L"start");
  Click(*wnd, L"install_btn");
  EXPECT_EQ(wnd->VisiblePage(), L"complete");
}

TEST_F(MainWindow, InstallClickUsesTheTypedPathOrTheConfiguredOne) {
  InstalledComponentMap installed;
  installed[7].installed = true;  // StartInstall then ends on the completion page at once
  GlobalConfig& config = GlobalConfig::Instance();
  const std::wstring configured = config.installPath();
  wchar_t temp[MAX_PATH] = {};
  ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring typedPath = std::wstring(temp) + L"mirel-typed-" + std::to_wstring(GetCurrentProcessId());
  struct Case {
    std::wstring typed;
    std::wstring used;
  };
  for (const Case& c : {Case{L"", configured}, Case{typedPath, typedPath}}) {
    auto wnd = Open(installed);
    Click(*wnd, L"custom_install_btn");
    ASSERT_EQ(wnd->VisiblePage(), L"custom_install");
    wnd->FindControl(L"install_path_edit")->SetText(c.typed);
    Click(*wnd, L"install_btn");
    EXPECT_EQ(wnd->VisiblePage(), L"complete") << uikit::Narrow(c.typed);
    EXPECT_EQ(config.installPath(), c.used) << uikit::Narrow(c.typed);
    config.SetInstallPath(configured);
  }
}

TEST_F(MainWindow, ProgressUpdatesMoveTheBarAndKeepEverySpeed) {
  auto wnd = Open(Missing(7));
  auto* bar = wnd->FindControl<uikit::CProgressUI>(L"installing_progress");
  ASSERT_NE(bar, nullptr);
  wnd->OnTransferStarted();
  wnd->OnTransferProgress(40, 512);
  wnd->OnTransferProgress(40, 600);
  EXPECT_EQ(bar->GetValue(), 0);  // queued, not shown by the caller's thread
  wnd->UiTasks().RunUiTasks();
  EXPECT_EQ(bar->GetValue(), 40);
  EXPECT_EQ(wnd->Speeds().Values(), (std::vector<uint32_t>{512, 600}));
  EXPECT_EQ(wnd->FindControl(L"install_status_text")->GetText(), En("wnd_downloading_status") + L"40%");
  wnd->OnDownloadProgress(250, 1);  // out of range: the bar stays, the text follows
  EXPECT_EQ(bar->GetValue(), 40);
  EXPECT_EQ(wnd->FindControl(L"install_status_text")->GetText(), En("wnd_downloading_status") + L"250%");

  // The next package, its updates queued as the worker queues them.
  wnd->OnTransferStarted();
  for (uint32_t i = 0; i < 3001; ++i) wnd->OnTransferProgress(i % 101, i == 3000 ? 99999 : 5);
  wnd->UiTasks().RunUiTasks();
  EXPECT_EQ(wnd->Speeds().Values().size(), 3000u);
  EXPECT_EQ(CMainWnd::RecordDownloadAverageSpeed(wnd->Speeds()), 5u);
  EXPECT_EQ(bar->GetValue(), 3000 % 101);
}

TEST_F(MainWindow, StatusDotsCycleOnTheStatusTimer) {
  auto wnd = Open(Missing(7));
  std::vector<std::wstring> texts;
  for (int i = 0; i < 5; ++i) {
    uikit::TNotifyUI tick;
    tick.sType = L"timer";
    tick.pSender = wnd->FindControl(L"install_status_text");
    tick.wParam = 1;
    wnd->Notify(tick);
    texts.push_back(wnd->FindControl(L"install_status_text")->GetText());
  }
  const std::wstring base = En("wnd_installing_status");
  EXPECT_EQ(texts, (std::vector<std::wstring>{base + L".", base + L"..", base + L"...", base + L"....", base + L"."}));
}

TEST_F(MainWindow, ErrorPageShowsTheCodesTextAndTheCode) {
  auto wnd = Open(Missing(7));
  std::thread worker([&] { wnd->OnRunEnded(StageFailed, 17); });  // the page comes through the task queue
  worker.join();
  EXPECT_EQ(wnd->VisiblePage(), L"start");
  PumpUntil([&] { return wnd->VisiblePage() == L"error"; });
  EXPECT_EQ(wnd->VisiblePage(), L"error");
  EXPECT_EQ(wnd->FindControl(L"error_text")->GetText(), En("error_reg_access") + L" " + En("error_code") + L"17");
}

TEST_F(MainWindow, CompletionFromTheWorkerSwitchesThePageOnTheUiThread) {
  auto wnd = Open(Missing(7));
  std::thread worker([&] { wnd->OnRunEnded(StageDone, 0); });
  worker.join();
  EXPECT_EQ(wnd->VisiblePage(), L"start");  // not switched on the worker
  PumpUntil([&] { return wnd->VisiblePage() == L"complete"; });
  EXPECT_EQ(wnd->VisiblePage(), L"complete");
}

TEST_F(MainWindow, CloseButtonAsksAndOnlyYesCloses) {
  InstalledComponentMap installed;
  installed[7].installed = true;
  auto wnd = Open(installed);
  ASSERT_EQ(wnd->VisiblePage(), L"complete");
  g_script.click = L"no_btn";
  Click(*wnd, L"close_btn");
  EXPECT_TRUE(g_script.ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(wnd->GetHWND()));
  PumpUntil([] { return false; }, 300);
  ASSERT_NE(wnd->GetHWND(), nullptr);
  EXPECT_EQ(wnd->VisiblePage(), L"complete");

  g_script.click = L"yes_btn";
  Click(*wnd, L"close_btn");
  PumpUntil([&] { return wnd->GetHWND() == nullptr; });
  EXPECT_EQ(wnd->GetHWND(), nullptr);
}

TEST_F(MainWindow, MessageBoxResultsButtonsAndFocus) {
  struct Case {
    const wchar_t* yes;
    const wchar_t* no;
    const wchar_t* click;
    UINT result;
    bool yesShown, noShown, yesFocused, noFocused;
  };
  const Case cases[] = {
      {L"Yes", L"No", L"yes_btn", 1, true, true, true, false},
      {L"Yes", L"No", L"no_btn", 0, true, true, true, false},
      {L"Yes", L"No", L"close_btn", 0, true, true, true, false},
      {L"OK", L"", L"yes_btn", 1, true, false, true, false},
      {L"OK", L"", L"close_btn", 0, true, false, true, false},
      {L"", L"No", L"no_btn", 0, false, true, false, true},
      {L"", L"", L"close_btn", 0, false, false, false, false},
  };
  auto owner = Open(Missing(7));
  for (const Case& c : cases) {
    g_script = BoxScript{};
    g_script.click = c.click;
    const UINT result = ShowMessageBox(owner->GetHWND(), L"Do you want to stop?", L"Warning", c.yes, c.no);
    const std::string what = uikit::Narrow(std::wstring(c.yes) + L"/" + c.no + L" click " + c.click);
    EXPECT_EQ(result, c.result) << what;
    EXPECT_EQ(g_script.yesShown, c.yesShown) << what;
    EXPECT_EQ(g_script.noShown, c.noShown) << what;
    EXPECT_EQ(g_script.yesFocused, c.yesFocused) << what;
    EXPECT_EQ(g_script.noFocused, c.noFocused) << what;
    EXPECT_TRUE(g_script.ownerDisabled) << what;
    EXPECT_TRUE(IsWindowEnabled(owner->GetHWND())) << what;
    // Centred over the owner.
    EXPECT_NEAR((g_script.box.left + g_script.box.right) / 2, (g_script.owner.left + g_script.owner.right) / 2, 2);
    EXPECT_NEAR((g_script.box.top + g_script.box.bottom) / 2, (g_script.owner.top + g_script.owner.bottom) / 2, 2);
  }
}

TEST_F(MainWindow, MessageBoxWrapsALongTextAndCentresWithoutOwner) {
  SetUpTestSuite();
  auto skinOwner = Open(Missing(7));  // loads the skin
  g_script.click = L"yes_btn";
  EXPECT_EQ(ShowMessageBox(nullptr, L"Short.", L"Error", L"OK", L""), 1u);
  const int oneLine = g_script.contentRows;
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_NEAR((g_script.box.left + g_script.box.right) / 2, (work.left + work.right) / 2, 2);
  EXPECT_GE(g_script.box.top, work.top);

  g_script = BoxScript{};
  g_script.click = L"yes_btn";
  EXPECT_EQ(ShowMessageBox(nullptr,
                           L"Invalid path or insufficient destination storage space. Please choose another folder.",
                           L"Error", L"OK", L""),
            1u);
  EXPECT_GT(oneLine, 0);
  EXPECT_GE(g_script.contentRows, oneLine * 2) << "the long text stays on one line";
}

// Every text of a page or box that is cut, overflows its control or is drawn in a face
// without its letters, one line each.
std::vector<std::string> TextFaults(const std::string& where,
                                    const std::vector<std::pair<std::wstring, uikit::TextFit>>& texts) {
  std::vector<std::string> faults;
  for (const auto& [name, fit] : texts) {
    if (fit.covered && fit.fits) continue;
    faults.push_back(where + " " + uikit::Narrow(name) + ": \"" + uikit::Narrow(fit.text) + "\" in " +
                     uikit::Narrow(fit.face) + (fit.covered ? "" : " (letters missing)") +
                     (fit.fits ? "" : " needs " + std::to_string(static_cast<int>(fit.neededWidth + 0.5f)) + "x" +
                                          std::to_string(static_cast<int>(fit.neededHeight + 0.5f)) + ", has " +
                                          std::to_string(fit.area.Width()) + "x" + std::to_string(fit.area.Height())));
  }
  return faults;
}

const char* const kLanguages[] = {"en", "zh_CN", "zh_TW", "ko", "th", "vi", "ru", "tr", "id", "pt"};

// Each page with what it shows at its fullest (the largest percentage, the most status
// dots, every error text), and each box, in every language: each text drawn whole in a
// face that has its letters.
TEST_F(MainWindow, EveryPageAndBoxShowsItsWholeTextInEveryLanguage) {
  std::vector<std::string> faults;
  for (const char* language : kLanguages) {
    auto wnd = Open(Missing(7));
    ASSERT_TRUE(uikit::SkinStore::Instance().LoadLocale(std::string("locale/") + language + ".xml")) << language;
    // Checks the page shown; `shot` keeps its picture under "<language>-<shot>".
    auto check = [&](const std::string& page, const char* shot = nullptr) {
      const auto texts = NamedTexts(*wnd);
      auto found = TextFaults(std::string(language) + " " + page, texts);
      faults.insert(faults.end(), found.begin(), found.end());
      if (shot != nullptr) KeepShot(*wnd, std::string(language) + "-" + shot, texts);
    };
    wnd->HideAllPages();
    wnd->ShowPage(L"start");
    check("start", "1-start");
    Click(*wnd, L"custom_install_btn");
    check("custom_install", "2-custom");
    wnd->HideAllPages();
    wnd->ShowPage(L"installing");
    wnd->OnDownloadProgress(100, 0);
    check("installing (download)", "3-downloading");
    for (int dot = 0; dot < 4; ++dot) wnd->AnimateInstallStatus();
    check("installing (install)", "4-installing");
    wnd->HideAllPages();
    wnd->ShowPage(L"complete");
    check("complete", "5-complete");
    for (int32_t code = 1; code <= 20; ++code) {
      wnd->ShowErrorPage(code);
      // The longest error text (the invalid package) is the one kept.
      check("error " + std::to_string(code), code == kInstallErrorNoInstaller ? "6-error" : nullptr);
    }

    const std::wstring title = uikit::Widen(uikit::SkinStore::Instance().Text("error_wnd_title"));
    const std::wstring ok = uikit::Widen(uikit::SkinStore::Instance().Text("text_ok"));
    struct Box {
      const char* what;
      const char* shot;
      std::function<void()> show;
    };
    const Box boxes[] = {
        {"exit question", "7-exit", [&] { Click(*wnd, L"close_btn"); }},
        {"invalid path box", nullptr,
         [&] { ShowMessageBox(nullptr, uikit::Widen(uikit::SkinStore::Instance().Text("error_invalid_path")), title, ok, L""); }},
        {"invalid character box", nullptr,
         [&] {
           ShowMessageBox(nullptr, uikit::Widen(uikit::SkinStore::Instance().Text("error_invalid_character")), title, ok,
                          L"");
         }},
        {"error box", "8-error-box",
         [&] {
           ShowMessageBox(nullptr, uikit::Widen(uikit::SkinStore::Instance().Text("error_invalid_package")), title, ok,
                          L"");
         }},
    };
    for (const Box& box : boxes) {
      g_script = BoxScript{};
      g_script.click = L"close_btn";
      if (box.shot != nullptr) g_script.shot = std::string(language) + "-" + box.shot;
      box.show();
      ASSERT_FALSE(g_script.texts.empty()) << language << " " << box.what << ": the box was not measured";
      auto found = TextFaults(std::string(language) + " " + box.what, g_script.texts);
      faults.insert(faults.end(), found.begin(), found.end());
    }
  }
  uikit::SkinStore::Instance().LoadLocale("locale/en.xml");
  std::string all;
  for (const std::string& fault : faults) all += fault + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " texts not shown whole:\n" << all;
}

// A text's ink (dark pixels on white), cropped to its bounds.
struct Ink {
  int width = 0, height = 0;
  std::vector<uint8_t> dark;  // row by row
};

Ink CropInk(int width, int height, const std::function<bool(int, int)>& isDark) {
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (isDark(x, y)) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  Ink ink;
  if (right < 0) return ink;
  ink.width = right - left + 1;
  ink.height = bottom - top + 1;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) ink.dark.push_back(isDark(x, y) ? 1 : 0);
  return ink;
}

uikit::GdiFont GdiFontOf(const uikit::TextFit& fit) {
  return uikit::GdiFont(CreateFontW(-static_cast<int>(fit.fontSize + 0.5f), 0, 0, 0, fit.bold ? FW_BOLD : FW_NORMAL, 0,
                                    0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, fit.face.c_str()));
}

// The text as the toolkit draws a control's text, in the same face at the given size.
Ink ToolkitInk(const uikit::TextFit& fit, int width, int height) {
  Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
  Gdiplus::Graphics g(&bitmap);
  g.Clear(Gdiplus::Color(255, 255, 255, 255));
  g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
  Gdiplus::FontFamily family(fit.face.c_str());
  Gdiplus::Font font(&family, fit.fontSize, fit.bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular,
                     Gdiplus::UnitPixel);
  const uikit::GdiFont gdiFont = GdiFontOf(fit);
  uikit::TextStyle style;
  style.argb = 0xFF000000;
  uikit::PaintTextIn(g, uikit::TextFont{&font, gdiFont.Get()}, fit.text, uikit::UiRect{0, 0, width, height}, style);
  return CropInk(width, height, [&](int x, int y) {
    Gdiplus::Color c;
    bitmap.GetPixel(x, y, &c);
    return c.GetR() < 0x80;
  });
}

// The same text shaped and drawn by the system's script processor (Uniscribe), in the same
// face and size.
Ink SystemInk(const uikit::TextFit& fit, int width, int height) {
  const uikit::MemoryDc dc(CreateCompatibleDC(nullptr));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  const uikit::GdiBitmap bitmap(CreateDIBSection(dc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  const uikit::GdiFont font = GdiFontOf(fit);
  const uikit::SelectedObject selectedBitmap(dc.Get(), bitmap.Get());
  const uikit::SelectedObject selectedFont(dc.Get(), font.Get());
  RECT all{0, 0, width, height};
  FillRect(dc.Get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc.Get(), TRANSPARENT);
  SCRIPT_STRING_ANALYSIS analysis = nullptr;
  const int length = static_cast<int>(fit.text.size());
  HRESULT result = ScriptStringAnalyse(dc.Get(), fit.text.c_str(), length, length * 3 / 2 + 16, -1, SSA_GLYPHS, 0,
                                       nullptr, nullptr, nullptr, nullptr, nullptr, &analysis);
  const uikit::ScriptString owned(analysis);
  if (SUCCEEDED(result)) result = ScriptStringOut(owned.Get(), 0, 0, 0, nullptr, 0, 0, FALSE);
  EXPECT_TRUE(SUCCEEDED(result)) << std::hex << result;
  GdiFlush();
  const auto* pixels = static_cast<const uint32_t*>(bits);
  return CropInk(width, height, [&](int x, int y) { return (pixels[y * width + x] & 0xFF) < 0x80; });
}

// How alike two inks are: each spread over the same coarse grid (cells of about 8 px, so
// the two rasterisers' rounding and GDI+'s fractional advances fall inside a cell, while a
// mark over another letter lands in another cell), then the correlation of the cells' ink.
double Similarity(const Ink& a, const Ink& b) {
  if (a.dark.empty() || b.dark.empty()) return 0;
  const int columns = std::max(1, b.width / 8), rows = std::max(1, b.height / 8);
  auto grid = [&](const Ink& ink) {
    std::vector<double> cells(static_cast<size_t>(columns) * rows, 0);
    for (int y = 0; y < ink.height; ++y)
      for (int x = 0; x < ink.width; ++x)
        if (ink.dark[static_cast<size_t>(y) * ink.width + x])
          cells[static_cast<size_t>(y * rows / ink.height) * columns + x * columns / ink.width] += 1;
    return cells;
  };
  const std::vector<double> x = grid(a), y = grid(b);
  const size_t n = x.size();
  double mx = 0, my = 0;
  for (size_t i = 0; i < n; ++i) mx += x[i], my += y[i];
  mx /= n;
  my /= n;
  double xy = 0, xx = 0, yy = 0;
  for (size_t i = 0; i < n; ++i) {
    xy += (x[i] - mx) * (y[i] - my);
    xx += (x[i] - mx) * (x[i] - mx);
    yy += (y[i] - my) * (y[i] - my);
  }
  return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
}

// Thai has marks above and below its letters: every Thai text of the pages and boxes is
// drawn as the system's script shaping draws it (same width, the marks over the same
// columns): no dotted circles, no mark on the wrong letter.
TEST_F(MainWindow, ThaiTextsAreDrawnAsTheSystemShapesThem) {
  auto wnd = Open(Missing(7));
  ASSERT_TRUE(uikit::SkinStore::Instance().LoadLocale("locale/th.xml"));
  std::vector<uikit::TextFit> texts;
  auto collect = [&] {
    for (auto& [name, fit] : NamedTexts(*wnd)) {
      const bool thai = std::any_of(fit.text.begin(), fit.text.end(), [](wchar_t c) { return c >= 0x0E00 && c <= 0x0E7F; });
      if (thai) texts.push_back(fit);
    }
  };
  for (const wchar_t* page : {L"start", L"installing", L"complete"}) {
    wnd->HideAllPages();
    wnd->ShowPage(page);
    collect();
  }
  Click(*wnd, L"custom_install_btn");
  collect();
  wnd->ShowErrorPage(kInstallErrorNoInstaller);
  collect();
  uikit::SkinStore::Instance().LoadLocale("locale/en.xml");
  ASSERT_GE(texts.size(), 5u);
  for (uikit::TextFit fit : texts) {
    // Large, so that the two rasterisers' rounding is small beside a mark's width; each
    // text on one line, wide enough for it.
    fit.fontSize = 48;
    const int width = static_cast<int>(fit.text.size() * fit.fontSize) + 40;
    const int height = static_cast<int>(fit.fontSize * 2) + 8;
    const Ink toolkit = ToolkitInk(fit, width, height);
    const Ink system = SystemInk(fit, width, height);
    const std::string what = uikit::Narrow(fit.text) + " in " + uikit::Narrow(fit.face);
    ASSERT_FALSE(toolkit.dark.empty() || system.dark.empty()) << what;
    // A dotted circle or a lost mark changes the width by a letter's, a mark above or
    // below the height.
    EXPECT_NEAR(toolkit.width, system.width, 2 + 0.02 * system.width) << what;
    EXPECT_NEAR(toolkit.height, system.height, 3) << what;
    EXPECT_GT(Similarity(toolkit, system), 0.9) << what;
  }
}

}  // namespace
