// The Win32 layer: windows built from a layout in an archive made here, drawn with GDI+
// (colours, images with alpha and dest, a missing image, the progress bar, text), input
// turned into notifications, timers, the custom-message hook, the modal loop, wrapping,
// and the error path of a missing or broken layout.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestPng.h"
#include "TestZip.h"
#include "uikit/FontChoice.h"
#include "uikit/FontProvider.h"
#include "uikit/SkinStore.h"
#include "uikit/UiText.h"
#include "uikit/WindowImplBase.h"

using namespace uikit;

namespace {

// Geometry the pixel tests rely on: 200x120 window with a 30 px caption strip; header y 0-30, row
// y 30-70, progress y 70-80, the hidden label 0 px until shown, edit below it, rich filling the
// rest. In the row six controls take 20 px each from x 0, and text_btn takes the remaining 80 px
// (x 120-200). dest_img's dest 5,5,10,10 puts the image at x 65-70, y 35-40.
const char kLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="200,120" caption="0,0,0,30">
  <Font id="0" name="Arial" size="12" bold="true"/>
  <Style name="rt" resourcetext="true"/>
  <VerticalLayout name="root" bkcolor="#FF000080">
    <HorizontalLayout name="header" height="30">
      <Control name="dragzone"/>
      <Button name="close_btn" width="20" height="20" padding="0,5,5,0" normalimage="img/red.png" hotimage="img/green.png"/>
    </HorizontalLayout>
    <HorizontalLayout name="row" height="40">
      <Control name="hex_hash" width="20" bkcolor="#FF0E6EFF"/>
      <Control name="hex_0x" width="20" bkcolor="0xFF00C249"/>
      <Control name="missing_img" width="20" bkcolor="#FF112233" bkimage="img/missing.png"/>
      <Control name="dest_img" width="20" bkimage="file='img/red.png' dest='5,5,10,10'"/>
      <Control name="alpha_img" width="20" bkcolor="#FFFFFFFF" bkimage="img/half-blue.png"/>
      <Option name="opt" width="20" normalimage="img/green.png" selectedimage="img/red.png" selected="true"/>
      <Button name="text_btn" bkcolor="#FF0E6EFF" textcolor="#FFFFFFFF" font="0" text="wnd_install" any="rt"/>
    </HorizontalLayout>
    <Progress name="progress" height="10" bkcolor="#FF353A59" foreimage="img/red.png" value="40"/>
    <Label name="hidden" height="5" visible="false" text="hidden"/>
    <Edit name="edit" height="20" text="typed"/>
    <RichEdit name="rich" text="wnd_missing_id" resourcetext="true"/>
  </VerticalLayout>
</Window>)";

// Text wider than its control, drawn white on black from the top of each control.
const char kWrapLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="100,240">
  <Font id="0" name="Arial" size="12" bold="true"/>
  <VerticalLayout name="root" bkcolor="#FF000000">
    <Label name="label" width="60" height="60" valign="top" textcolor="#FFFFFFFF" font="0" text="aa aa aa aa aa aa"/>
    <Label name="label_wordbreak" width="60" height="60" valign="top" textcolor="#FFFFFFFF" font="0" text="aa aa aa aa aa aa" wordbreak="true"/>
    <RichEdit name="rich" width="60" height="60" valign="top" textcolor="#FFFFFFFF" font="0" text="aa aa aa aa aa aa"/>
    <RichEdit name="rich_nowordbreak" width="60" height="60" valign="top" textcolor="#FFFFFFFF" font="0" text="aa aa aa aa aa aa" wordbreak="false"/>
  </VerticalLayout>
</Window>)";

// Only wnd_install has an entry, so a control showing wnd_missing_id falls back to the id itself.
const char kLocale[] = R"(<Locale><Text id="wnd_install" value="Install"/></Locale>)";

// Records every notification as "type:sender:wParam" in notes, counts OnPrepare calls and claimed
// custom messages, and keeps each layout failure reason, so tests can check what the window did.
class TestWindow : public WindowImplBase {
public:
    explicit TestWindow(std::wstring layout) : layout_(std::move(layout)) {}

    std::vector<std::wstring> notes;
    std::vector<std::string> layoutFailures;
    int prepared = 0;
    int customMessages = 0;
    std::function<void(TNotifyUI&)> onNotify;

    // The note is recorded before the test's callback and the base handler run, so a callback that
    // closes the window still leaves its trigger in notes.
    void Notify(TNotifyUI& msg) override {
        notes.push_back(msg.sType + L":" + msg.SenderName() + L":" + std::to_wstring(msg.wParam));
        if (onNotify) onNotify(msg);
        WindowImplBase::Notify(msg);
    }

protected:
    // The layout path given at construction picks which archive entry the window is built from.
    std::wstring GetSkinFile() override { return layout_; }
    std::wstring GetWindowClassName() const override { return L"UikitTestWindow"; }
    void OnPrepare() override { ++prepared; }
    void OnLayoutLoadFailed(const std::string& why) override { layoutFailures.push_back(why); }
    // Only WM_USER + 100 is claimed: it returns 7 with handled set; any other message leaves
    // handled untouched and returns 0.
    LRESULT HandleCustomMessage(UINT msg, WPARAM, LPARAM, BOOL& handled) override {
        if (msg != WM_USER + 100) return 0;
        ++customMessages;
        handled = TRUE;
        return 7;
    }

private:
    std::wstring layout_;
};

class UikitWindow : public ::testing::Test {
protected:
    // GDI+ is started before MakePng runs, since the PNGs are encoded with GDI+. broken.xml has
    // unclosed elements, and half-blue.png has alpha 0x80.
    void SetUp() override {
        gdiplus_ = std::make_unique<GdiplusSession>();
        archive_ = uikit_test::MakeZip({
            {"main.xml", kLayout},
            {"broken.xml", "<Window size='10,10'><VerticalLayout>"},
            {"wrap.xml", kWrapLayout},
            {"locale/en.xml", kLocale},
            {"img/red.png", uikit_test::MakePng(4, 4, 0xFFFF0000)},
            {"img/green.png", uikit_test::MakePng(4, 4, 0xFF00FF00)},
            {"img/half-blue.png", uikit_test::MakePng(2, 2, 0x800000FF)},
        });
        // archive_ is a member, so the bytes handed to the store stay alive until TearDown
        // detaches them with nullptr and 0.
        SkinStore::Instance().SetArchive(archive_.data(), archive_.size());
        ASSERT_TRUE(SkinStore::Instance().LoadLocale("locale/en.xml"));
    }
    void TearDown() override { SkinStore::Instance().SetArchive(nullptr, 0); }

    // Create can fail, leaving GetHWND null; callers assert on it, and the failure test expects
    // exactly that.
    std::unique_ptr<TestWindow> Open(const wchar_t* layout = L"main.xml", HWND owner = nullptr) {
        auto wnd = std::make_unique<TestWindow>(layout);
        wnd->Create(owner, L"uikit test", kPopupDialogStyle);
        return wnd;
    }

    // Pumps messages until `done` or about two seconds.
    static void PumpUntil(const std::function<bool()>& done) {
        // Up to 200 rounds of 10 ms sleep give about two seconds. Each round drains every queued
        // message, and done is checked again before sleeping so the pump returns as soon as the
        // condition holds.
        for (int i = 0; i < 200 && !done(); ++i) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            if (!done()) Sleep(10);
        }
    }

    // GetValue packs the colour as 0xAARRGGBB, which is how every expected pixel below is written.
    static uint32_t Pixel(Gdiplus::Bitmap& bitmap, int x, int y) {
        Gdiplus::Color c;
        bitmap.GetPixel(x, y, &c);
        return c.GetValue();
    }

    std::unique_ptr<GdiplusSession> gdiplus_;
    std::vector<uint8_t> archive_;
};

TEST_F(UikitWindow, BuildsTheWindowAndDrawsColoursImagesAndTheBar) {
    auto wnd = Open();
    ASSERT_NE(wnd->GetHWND(), nullptr);
    RECT rc{};
    GetClientRect(wnd->GetHWND(), &rc);
    // The client area matches the layout's size="200,120", so there are no borders or title bar.
    EXPECT_EQ(rc.right, 200);
    EXPECT_EQ(rc.bottom, 120);

    // Row: 0 #, 20 0x, 40 missing image, 60 dest image, 80 alpha image, 100 option, 120 text button.
    auto shot = wnd->RenderToBitmap();
    struct Case { const char* what; int x, y; uint32_t argb; };
    const Case cases[] = {
        {"colour with #", 10, 50, 0xFF0E6EFF},
        {"colour with 0x", 30, 50, 0xFF00C249},
        {"missing image: background only", 50, 50, 0xFF112233},
        {"image inside its dest", 67, 37, 0xFFFF0000},
        {"outside the dest: parent shows", 62, 32, 0xFF000080},
        {"outside the dest, below", 67, 45, 0xFF000080},
        {"selected option image", 110, 50, 0xFFFF0000},
        {"button normal image", 185, 15, 0xFFFF0000},
        {"progress filled (40 of 200 px = 80)", 10, 75, 0xFFFF0000},
        {"progress filled, last pixel", 79, 75, 0xFFFF0000},
        {"progress empty part", 81, 75, 0xFF353A59},
        {"root background", 50, 10, 0xFF000080},
    };
    // Each case samples a pixel of the row or strip named by the layout geometry above; (62,32)
    // and (67,45) fall inside dest_img but outside its 5,5,10,10 dest.
    for (const Case& c : cases) EXPECT_EQ(Pixel(*shot, c.x, c.y), c.argb) << c.what;

    // Half-transparent blue over white blends (alpha kept from the PNG).
    uint32_t mixed = Pixel(*shot, 90, 50);
    // Alpha 0x80 blue over white gives red about 255 x (1 - 128/255), roughly 127, while blue
    // stays at 255.
    EXPECT_NEAR(static_cast<int>((mixed >> 16) & 0xFF), 127, 3);
    EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 255, 3);

    // Text is drawn on the button: pixels other than its background, near white.
    int light = 0;
    // Scans the button (x 120-200, y 30-70). Its background 0xFF0E6EFF has red 0x0E and green
    // 0x6E, so only the near-white text passes both checks above 0xC0.
    for (int y = 30; y < 70; ++y)
        for (int x = 120; x < 200; ++x)
            if (((Pixel(*shot, x, y) >> 8) & 0xFF) > 0xC0 && ((Pixel(*shot, x, y) >> 16) & 0xFF) > 0xC0) ++light;
    EXPECT_GT(light, 20) << "no text pixels on the button";
    // Lit pixels would also come from boxes drawn for missing letters: the text is drawn
    // in a face that has every one of them, and whole.
    bool measured = false;
    // Only text_btn is checked: its shown text must be the resolved "Install", its face must cover
    // every letter, and the text must fit the control.
    for (const auto& [control, fit] : wnd->MeasureShownTexts()) {
        if (control->GetName() != L"text_btn") continue;
        measured = true;
        EXPECT_EQ(fit.text, L"Install");
        EXPECT_TRUE(fit.covered) << Narrow(fit.face);
        EXPECT_TRUE(fit.fits) << fit.neededWidth << "x" << fit.neededHeight;
    }
    EXPECT_TRUE(measured) << "the button's text was not measured";
}

TEST_F(UikitWindow, ControlsAnswerTheProgramsQuestions) {
    auto wnd = Open();
    ASSERT_NE(wnd->GetHWND(), nullptr);
    EXPECT_EQ(wnd->FindControl(L"nothing"), nullptr);

    CControlUI* button = wnd->FindControl(L"text_btn");
    ASSERT_NE(button, nullptr);
    // GetText keeps the id, while GetShownText resolves it through the locale; the "rt" style
    // supplies resourcetext.
    EXPECT_EQ(button->GetText(), L"wnd_install");  // the id is kept
    EXPECT_EQ(button->GetShownText(), L"Install");  // resource text through a style
    EXPECT_EQ(wnd->FindControl(L"rich")->GetShownText(), L"wnd_missing_id");  // no entry: the id
    button->SetText(L"wnd_unknown");
    // Setting an id with no locale entry shows the id itself.
    EXPECT_EQ(button->GetShownText(), L"wnd_unknown");

    auto* edit = wnd->FindControl<CEditUI>(L"edit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetText(), L"typed");
    edit->SetText(L"C:\\Games\\");
    EXPECT_EQ(edit->GetText(), L"C:\\Games\\");

    auto* option = wnd->FindControl<COptionUI>(L"opt");
    ASSERT_NE(option, nullptr);
    EXPECT_TRUE(option->IsSelected());

    // The progress bar ignores a value equal to its own or outside its range.
    auto* progress = wnd->FindControl<CProgressUI>(L"progress");
    ASSERT_NE(progress, nullptr);
    struct Step { int set; int expect; };
    // Starting from 40, the values 101 and -1 leave 40 while 100 and 0 are taken, so the accepted
    // range is 0 to 100 inclusive.
    for (const Step& s : {Step{40, 40}, Step{101, 40}, Step{-1, 40}, Step{100, 100}, Step{0, 0}, Step{55, 55}}) {
        progress->SetValue(s.set);
        EXPECT_EQ(progress->GetValue(), s.expect) << "after " << s.set;
    }

    // Showing a hidden control gives it space; hiding takes it back.
    CControlUI* hidden = wnd->FindControl(L"hidden");
    EXPECT_FALSE(hidden->IsVisible());
    // Rendering lays the window out, so positions are read only after a render.
    wnd->RenderToBitmap();
    int richTop = wnd->FindControl(L"rich")->GetPos().top;
    hidden->SetVisible(true);
    wnd->RenderToBitmap();
    // The shown label takes its 5 px height, pushing rich down by exactly that.
    EXPECT_EQ(wnd->FindControl(L"rich")->GetPos().top, richTop + 5);
    EXPECT_EQ(hidden->GetPos().Height(), 5);

    // A background image set at run time is drawn; an unknown one leaves the colour.
    CControlUI* missing = wnd->FindControl(L"missing_img");
    missing->SetBkImage(L"img/green.png");
    EXPECT_EQ(Pixel(*wnd->RenderToBitmap(), 50, 50), 0xFF00FF00u);
    // A path not in the archive draws no image, so the background colour 0xFF112233 shows again.
    missing->SetBkImage(L"img/bkg/default/bkg9.png");
    EXPECT_EQ(Pixel(*wnd->RenderToBitmap(), 50, 50), 0xFF112233u);
}

TEST_F(UikitWindow, InputTimersAndTheCustomMessageHook) {
    auto wnd = Open();
    HWND hwnd = wnd->GetHWND();
    ASSERT_NE(hwnd, nullptr);
    wnd->ShowWindow(true, true);
    UpdateWindow(hwnd);
    // OnPrepare runs on the first paint, so messages are pumped until it has happened. The second
    // paint must not run it again.
    PumpUntil([&] { return wnd->prepared > 0; });
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    EXPECT_EQ(wnd->prepared, 1) << "windowinit once, at the first paint";
    ASSERT_FALSE(wnd->notes.empty());
    EXPECT_EQ(wnd->notes.front(), L"windowinit:root:0");

    // A press and release on the button is a click from it; on the option it toggles.
    wnd->notes.clear();
    // SendMessageW is synchronous, so the notes are filled by the time click returns.
    auto click = [&](int x, int y) {
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    };
    click(150, 50);
    click(110, 50);
    // Pressed on the button but released at (10,110), outside it, so no click is reported.
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 50));
    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(10, 110));  // released elsewhere: no click
    click(10, 50);                                              // not a button: no click
    // Only the two complete press-release pairs on text_btn and opt produce clicks; the click on
    // opt also toggled it from selected to unselected.
    EXPECT_EQ(wnd->notes, (std::vector<std::wstring>{L"click:text_btn:0", L"click:opt:0"}));
    EXPECT_FALSE(wnd->FindControl<COptionUI>(L"opt")->IsSelected());

    // The pointer over a button makes it hot: its hot image replaces the normal one.
    EXPECT_EQ(Pixel(*wnd->RenderToBitmap(), 185, 15), 0xFFFF0000u);
    // close_btn sits near (185,15) in the header; moving there makes it hot, and moving to (50,50)
    // clears that.
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(185, 15));
    EXPECT_TRUE(wnd->FindControl(L"close_btn")->IsHot());
    EXPECT_EQ(Pixel(*wnd->RenderToBitmap(), 185, 15), 0xFF00FF00u);
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(50, 50));
    EXPECT_FALSE(wnd->FindControl(L"close_btn")->IsHot());

    // The caption strip drags the window, except over its buttons.
    auto hit = [&](int x, int y) {
        POINT pt{x, y};
        ClientToScreen(hwnd, &pt);
        return SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    };
    EXPECT_EQ(hit(50, 10), HTCAPTION);
    EXPECT_EQ(hit(185, 15), HTCLIENT);
    EXPECT_EQ(hit(50, 50), HTCLIENT);

    // Timers belong to a control and come back as "timer" with their id.
    wnd->notes.clear();
    CControlUI* label = wnd->FindControl(L"rich");
    ASSERT_TRUE(label->SetTimer(1, 20));
    ASSERT_TRUE(wnd->FindControl(L"root")->SetTimer(0, 20));
    // Both 20 ms timers have normally fired about twice each by four notes; the check needs only
    // one of each.
    PumpUntil([&] { return wnd->notes.size() >= 4; });
    bool sawRich = false, sawRoot = false;
    for (const auto& n : wnd->notes) {
        sawRich |= n == L"timer:rich:1";
        sawRoot |= n == L"timer:root:0";
    }
    EXPECT_TRUE(sawRich && sawRoot);
    label->KillTimer(1);
    wnd->FindControl(L"root")->KillTimer(0);
    // The first pump drains ticks queued before KillTimer; after 100 ms, five periods of 20 ms, a
    // second pump must then find no new timer notes.
    PumpUntil([] { return false; });  // drain what was already queued
    wnd->notes.clear();
    Sleep(100);
    PumpUntil([] { return false; });
    EXPECT_TRUE(wnd->notes.empty()) << "stopped timers keep firing";

    // The program's own messages reach its hook first and can be reported handled.
    EXPECT_EQ(SendMessageW(hwnd, WM_USER + 100, 0, 0), 7);
    EXPECT_EQ(wnd->customMessages, 1);

    wnd->Minimize();
    EXPECT_TRUE(IsIconic(hwnd));
    wnd->ShowWindow(false);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    wnd->ShowWindow(true);
    EXPECT_TRUE(IsWindowVisible(hwnd));
}

TEST_F(UikitWindow, TheModalLoopDisablesTheOwnerAndReturnsTheCloseCode) {
    auto owner = Open();
    ASSERT_NE(owner->GetHWND(), nullptr);
    owner->ShowWindow(true, true);
    auto dialog = Open(L"main.xml", owner->GetHWND());
    ASSERT_NE(dialog->GetHWND(), nullptr);
    dialog->CenterWindow();
    bool ownerDisabled = false;
    // The timer fires inside the modal loop: the callback records whether the owner was disabled
    // then, and Close(42) ends the loop with that code.
    dialog->onNotify = [&](TNotifyUI& msg) {
        if (msg.sType != L"timer") return;
        ownerDisabled = !IsWindowEnabled(owner->GetHWND());
        dialog->Close(42);
    };
    dialog->FindControl(L"root")->SetTimer(3, 30);
    EXPECT_EQ(dialog->ShowModal(), 42u);
    EXPECT_TRUE(ownerDisabled);
    // After ShowModal returns, the owner is enabled again and the dialog's window is gone.
    EXPECT_TRUE(IsWindowEnabled(owner->GetHWND()));
    EXPECT_EQ(dialog->GetHWND(), nullptr);
}

TEST_F(UikitWindow, AMissingOrBrokenLayoutFailsCreation) {
    // absent.xml is not in the archive, and broken.xml does not parse. Both must fail creation,
    // report exactly one failure, and name the layout in the reason.
    for (const wchar_t* layout : {L"absent.xml", L"broken.xml"}) {
        auto wnd = Open(layout);
        EXPECT_EQ(wnd->GetHWND(), nullptr) << Narrow(layout);
        EXPECT_TRUE(wnd->LayoutLoadFailed()) << Narrow(layout);
        ASSERT_EQ(wnd->layoutFailures.size(), 1u) << Narrow(layout);
        EXPECT_NE(wnd->layoutFailures[0].find(Narrow(layout)), std::string::npos) << wnd->layoutFailures[0];
    }
    EXPECT_EQ(kLayoutLoadExitCode, 1);
}

// Fonts of a Debian test prefix: Arial (Liberation Sans), DejaVu Sans, WenQuanYi Micro Hei
// and the Thai faces of fonts-thai-tlwg.
TEST_F(UikitWindow, WrappingFollowsWordbreakWithRichEditWrappingByDefault) {
    // Each control is 60x60 with white text on black, top-aligned, and "aa aa aa aa aa aa" is
    // wider than 60 px, so only wrapping puts text below the first line.
    auto wnd = Open(L"wrap.xml");
    ASSERT_NE(wnd->GetHWND(), nullptr);
    auto shot = wnd->RenderToBitmap();
    struct Case { const wchar_t* name; bool wraps; };
    const Case cases[] = {
        {L"label", false},
        {L"label_wordbreak", true},
        {L"rich", true},
        {L"rich_nowordbreak", false},
    };
    for (const Case& c : cases) {
        CControlUI* control = wnd->FindControl(c.name);
        ASSERT_NE(control, nullptr) << Narrow(c.name);
        const UiRect r = control->GetPos();
        // Light pixels on the first line always; below it only when the text wrapped.
        auto lightIn = [&](int top, int bottom) {
            int light = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    if (((Pixel(*shot, x, y) >> 8) & 0xFF) > 0x80) ++light;
            return light;
        };
        EXPECT_GT(lightIn(r.top, r.top + 14), 10) << Narrow(c.name);
        // Rows from 16 px below the top down hold light pixels only when the text wrapped; the 14
        // px band is the first line.
        EXPECT_EQ(lightIn(r.top + 16, r.bottom) > 0, c.wraps) << Narrow(c.name);
    }
}

TEST_F(UikitWindow, TextIsDrawnInAFaceThatCoversIt) {
    EXPECT_TRUE(FaceCoversText(L"Arial", L"Install"));
    EXPECT_FALSE(FaceCoversText(L"Arial", L"安装"));
    EXPECT_TRUE(FaceCoversText(L"WenQuanYi Micro Hei", L"安装 Install"));
    EXPECT_FALSE(FaceCoversText(L"No Such Face Anywhere", L"Install"));

    // Font 0 names an installed face and font 1 a face that does not exist, so FaceFor must fall
    // back for the scripts font 0 lacks and for every text under font 1.
    LayoutDoc doc;
    doc.fonts.push_back(FontDecl{0, "Arial", 12, true, false});
    doc.fonts.push_back(FontDecl{1, "No Such Face Anywhere", 12, false, false});
    FontProvider fonts(&doc);
    struct Case { const char* what; int font; std::wstring text; std::vector<std::wstring> faces; };
    const Case cases[] = {
        {"english", 0, L"Install", {L"Arial"}},
        {"russian", 0, L"Установить", {L"Arial"}},
        {"simplified chinese", 0, L"安装", {L"WenQuanYi Micro Hei"}},
        {"traditional chinese", 0, L"立即啟動", {L"WenQuanYi Micro Hei"}},
        {"korean", 0, L"설치", {L"WenQuanYi Micro Hei"}},
        {"thai", 0, L"ติดตั้ง", {L"Loma", L"Garuda"}},
        {"vietnamese", 0, L"Cài đặt Zintaro", {L"DejaVu Sans"}},
        {"missing face", 1, L"Install", {L"DejaVu Sans"}},
    };
    for (const Case& c : cases) {
        std::wstring face = fonts.FaceFor(c.font, c.text);
        bool ok = false;
        // Thai accepts either of two faces, since either may be chosen for it.
        for (const auto& f : c.faces) ok |= face == f;
        EXPECT_TRUE(ok) << c.what << ": " << Narrow(face);
        EXPECT_NE(fonts.Get(c.font, c.text), nullptr) << c.what;
    }
}

}  // namespace
