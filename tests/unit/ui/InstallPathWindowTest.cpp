// The custom-install page's folder on a real window: what validation creates and refuses
// (with which box), and what a folder chosen in the dialog becomes, the dialog replaced by
// a scripted picker.
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "config/GlobalConfig.h"
#include "minilib/UniqueHandle.h"
#include "ui/InstallPath.h"
#include "tests/helpers/IdleRun.h"
#include "ui/MainWnd.h"
#include "ui/MessageBox.h"
#include "uikit/SkinStore.h"
#include "uikit/UiText.h"
#include "utils/TrustedFolderChain.h"

namespace {

class PathWnd : private WithIdleRun, public CMainWnd {
 public:
  PathWnd() : WithIdleRun(Missing()), CMainWnd(idle.Run()) {}
  using CMainWnd::BrowseInstallPath;
  using CMainWnd::ValidateInstallPath;
  int prepared = 0;

 protected:
  void OnPrepare() override {
    CMainWnd::OnPrepare();
    ++prepared;
  }

 private:
  static InstalledComponentMap Missing() {
    InstalledComponentMap map;
    map[7].installed = false;
    return map;
  }
};

std::wstring En(const char* id) { return uikit::Widen(uikit::SkinStore::Instance().Text(id)); }

// Every box shown: its texts and buttons; each is closed with its yes button.
struct ShownBox {
  std::wstring content, title, yes;
  bool noShown = true;
  bool owned = true;
};
std::vector<ShownBox> g_boxes;
CMessageBox* g_box = nullptr;

void CALLBACK PressYes(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  CMessageBox& box = *g_box;
  g_boxes.push_back({box.FindControl(L"content_label")->GetText(), box.FindControl(L"title_label")->GetText(),
                     box.FindControl(L"yes_btn")->GetText(), box.FindControl(L"no_btn")->IsVisible(),
                     GetWindow(box.GetHWND(), GW_OWNER) != nullptr});
  const uikit::UiRect r = box.FindControl(L"yes_btn")->GetPos();
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  SendMessageW(box.GetHWND(), WM_MOUSEMOVE, 0, at);
  SendMessageW(box.GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(box.GetHWND(), WM_LBUTTONUP, 0, at);
}

void OnBoxShown(CMessageBox& box) {
  g_box = &box;
  SetTimer(nullptr, 0, 50, PressYes);
}

// The folders the scripted dialog returns in turn (nullopt: cancelled), and what it saw.
std::deque<std::optional<std::wstring>> g_picks;
std::vector<HWND> g_pickOwners;
std::vector<std::wstring> g_pickTitles;

std::optional<std::wstring> ScriptedPicker(HWND owner, const std::wstring& title) {
  g_pickOwners.push_back(owner);
  g_pickTitles.push_back(title);
  if (g_picks.empty()) return std::nullopt;
  std::optional<std::wstring> next = g_picks.front();
  g_picks.pop_front();
  return next;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class InstallPathWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    GlobalConfig& config = GlobalConfig::Instance();
    configured_ = config.installPath();
    SetMessageBoxShownHook(OnBoxShown);
    SetFolderPicker(ScriptedPicker);
    g_boxes.clear();
    g_picks.clear();
    g_pickOwners.clear();
    g_pickTitles.clear();

    wchar_t temp[MAX_PATH] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    // The prefix outlives a run and process ids repeat: the tick count keeps each run's own.
    root_ = std::wstring(temp) + L"mirel-path-" + std::to_wstring(GetTickCount()) + L"-" +
            uikit::Widen(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
    file_ = root_ + L"\\setup.log";
    const minilib::UniqueHandle file(CreateFileW(file_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    ASSERT_TRUE(file.IsValid());

    wnd_ = std::make_unique<PathWnd>();
    wnd_->LoadSkin();
    uikit::SkinStore::Instance().LoadLocale("locale/en.xml");  // English texts whatever the prefix's locale
    ASSERT_NE(wnd_->Create(nullptr, kMainWindowTitle, uikit::kPopupDialogStyle), nullptr);
    wnd_->ShowWindow(true);
    // The first page is set up from a posted message: before that, clicks would be undone.
    MSG msg;
    for (DWORD start = GetTickCount(); wnd_->prepared == 0 && GetTickCount() - start < 3000; Sleep(10)) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    ASSERT_EQ(wnd_->prepared, 1);
  }
  void TearDown() override {
    if (wnd_ && wnd_->GetHWND()) DestroyWindow(wnd_->GetHWND());
    wnd_.reset();
    SetFolderPicker(nullptr);
    SetMessageBoxShownHook(nullptr);
    GlobalConfig::Instance().SetInstallPath(configured_);
  }

  void Click(const wchar_t* name) {
    uikit::TNotifyUI msg;
    msg.sType = L"click";
    msg.pSender = wnd_->FindControl(name);
    ASSERT_NE(msg.pSender, nullptr);
    wnd_->Notify(msg);
  }

  std::wstring Edit() const { return wnd_->FindControl(L"install_path_edit")->GetText(); }

  std::unique_ptr<PathWnd> wnd_;
  std::wstring root_, file_, configured_;
};

// An existing level that others may change is refused before anything is created below
// it. Wine keeps no DACL but derives a folder's Unix mode from one given to it: Everyone's
// write right shows again as such when the folder is read back.
TEST_F(InstallPathWindow, AFolderOthersMayChangeIsRefusedWithItsBox) {
  const std::wstring shared = root_ + L"\\Shared";
  ASSERT_TRUE(CreateDirectoryW(shared.c_str(), nullptr));
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                                   &descriptor, nullptr));
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
  const DWORD set = SetNamedSecurityInfoW(const_cast<wchar_t*>(shared.c_str()), SE_FILE_OBJECT,
                                          DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr);
  LocalFree(descriptor);
  ASSERT_EQ(set, static_cast<DWORD>(ERROR_SUCCESS));
  std::wstring why;
  if (utils::TrustedFolderChain::CheckExisting(shared, why) == ERROR_SUCCESS) {
    GTEST_SKIP() << "the system kept nothing of the DACL given";
  }
  g_boxes.clear();
  EXPECT_FALSE(wnd_->ValidateInstallPath(shared + L"\\Game"));
  EXPECT_FALSE(IsFolder(shared + L"\\Game"));
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].content, En("error_invalid_path"));
}

TEST_F(InstallPathWindow, ValidationCreatesTheFolderOrRefusesWithItsBox) {
  struct Case {
    std::wstring path;
    bool accepted;
    bool createdAfter;
  };
  const std::wstring relative = L"mirel-relative-" + std::to_wstring(GetCurrentProcessId()) + L"\\Sub";
  const Case cases[] = {
      {root_, true, true},                                // exists already
      {root_ + L"\\NewFolder\\Sub", true, true},          // both levels created
      {root_ + L"\\Trailing\\", true, true},
      {file_, false, false},                              // an existing file
      {file_ + L"\\Sub", false, false},                   // below a file
      {L"Q:\\mirel-absent-drive", false, false},          // no such drive
      {L"", false, false},
      {relative, false, false},                           // never under the current directory
      {L"\\\\?\\" + root_ + L"\\Device", false, false},   // a device path is no install folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(uikit::Narrow(c.path));
    g_boxes.clear();
    EXPECT_EQ(wnd_->ValidateInstallPath(c.path), c.accepted);
    if (!c.path.empty() && c.path != file_) {
      EXPECT_EQ(IsFolder(c.path), c.createdAfter);
    }
    if (c.accepted) {
      EXPECT_TRUE(g_boxes.empty());
      continue;
    }
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].content, En("error_invalid_path"));
    EXPECT_EQ(g_boxes[0].title, En("error_wnd_title"));
    EXPECT_EQ(g_boxes[0].yes, En("text_ok"));
    EXPECT_FALSE(g_boxes[0].noShown);
    EXPECT_FALSE(g_boxes[0].owned);
  }
  EXPECT_FALSE(Exists(L"mirel-relative-" + std::to_wstring(GetCurrentProcessId())));
  EXPECT_EQ(GlobalConfig::Instance().installPath(), configured_);  // validation alone never stores
}

TEST_F(InstallPathWindow, BrowsedFolderGetsTheProductFolderAndShowsInTheEdit) {
  struct Case {
    std::wstring picked;
    std::wstring installPath;
  };
  const Case cases[] = {
      {root_ + L"\\Games", root_ + L"\\Games\\FelwickAssistant\\"},
      {root_ + L"\\Games\\", root_ + L"\\Games\\FelwickAssistant\\"},
      {root_ + L"\\felwickassistant", root_ + L"\\felwickassistant"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(uikit::Narrow(c.picked));
    g_picks = {c.picked};
    g_pickOwners.clear();
    wnd_->BrowseInstallPath();
    EXPECT_EQ(GlobalConfig::Instance().installPath(), c.installPath);
    EXPECT_EQ(Edit(), c.installPath);
    EXPECT_TRUE(IsFolder(c.picked));  // the chosen folder is created by validation …
    EXPECT_TRUE(g_boxes.empty());
    ASSERT_EQ(g_pickOwners.size(), 1u);
    EXPECT_EQ(g_pickOwners[0], wnd_->GetHWND());
  }
  EXPECT_FALSE(Exists(root_ + L"\\Games\\FelwickAssistant"));  // … the product folder is not
  EXPECT_EQ(g_pickTitles.back(), En("browser_wnd_title"));
}

TEST_F(InstallPathWindow, RefusedFolderAsksAgainAndCancelKeepsThePath) {
  const std::wstring tooLong = root_ + L"\\" + std::wstring(250, L'x');
  struct Case {
    const char* name;
    std::deque<std::optional<std::wstring>> picks;
    size_t boxes;
    std::optional<std::wstring> installPath;  // nullopt: unchanged
  };
  const Case cases[] = {
      {"cancelled", {std::nullopt}, 0, std::nullopt},
      {"a file, then a folder", {file_, root_ + L"\\Games"}, 1, root_ + L"\\Games\\FelwickAssistant\\"},
      {"a file, then cancelled", {file_, std::nullopt}, 1, std::nullopt},
      {"too long with the product folder, then cancelled", {tooLong, std::nullopt}, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalConfig::Instance().SetInstallPath(configured_);
    wnd_->FindControl(L"install_path_edit")->SetText(configured_);
    g_boxes.clear();
    g_pickOwners.clear();
    g_picks = c.picks;
    wnd_->BrowseInstallPath();
    EXPECT_EQ(g_pickOwners.size(), c.picks.size());  // asked again after each refusal
    ASSERT_EQ(g_boxes.size(), c.boxes);
    for (const ShownBox& box : g_boxes) EXPECT_EQ(box.content, En("error_invalid_path"));
    const std::wstring expected = c.installPath.value_or(configured_);
    EXPECT_EQ(GlobalConfig::Instance().installPath(), expected);
    EXPECT_EQ(Edit(), expected);
  }
  EXPECT_FALSE(Exists(tooLong));  // refused before anything was created
}

TEST_F(InstallPathWindow, RefusedTypedPathKeepsTheCustomPage) {
  for (const std::wstring& typed : {file_, std::wstring(L"NewFolder\\Sub")}) {
    SCOPED_TRACE(uikit::Narrow(typed));
    g_boxes.clear();
    Click(L"custom_install_btn");
    ASSERT_EQ(wnd_->VisiblePage(), L"custom_install");
    wnd_->FindControl(L"install_path_edit")->SetText(typed);
    Click(L"install_btn");
    EXPECT_EQ(wnd_->VisiblePage(), L"custom_install");
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].content, En("error_invalid_path"));
    EXPECT_EQ(GlobalConfig::Instance().installPath(), configured_);
  }
}

}  // namespace
