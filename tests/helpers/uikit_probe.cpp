// uikit-probe.exe ARCHIVE LAYOUT LOCALE EVENTS TITLE: shows one window of the UI toolkit
// from a skin archive file, for the end-to-end tests. Every notification is appended to
// EVENTS as "type sender param" (UTF-8, one a line), so a test can see that a click it
// made with xdotool arrived. "windowinit" starts timer 7 on the root, which reports once,
// and writes "firstpaint_ms N", the time from process creation to the first paint (with
// "main_ms" and "created_ms": at entry and once the window is created).
// A click on "close_btn" closes with code 5; one on "install_btn" writes the text of the
// control "edit" as "edit TEXT"; any other click leaves the window open. The
// exit code is the modal loop's code, or 1 when the layout cannot be loaded (after the
// toolkit's error box).
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "uikit/SkinStore.h"
#include "uikit/UiLog.h"
#include "uikit/UiText.h"
#include "uikit/WindowImplBase.h"

namespace {

std::wstring g_events;

void Append(const std::string& line) {
    FILE* f = _wfopen(g_events.c_str(), L"ab");
    if (!f) return;
    std::fwrite(line.data(), 1, line.size(), f);
    std::fputc('\n', f);
    std::fclose(f);
}

void LogToEvents(uikit::LogLevel, const std::string& message) { Append("log " + message); }

// Time from the creation of this process (as the system recorded it) to now.
long long MsSinceProcessStart() {
    FILETIME created, exited, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
    GetSystemTimeAsFileTime(&now);
    auto ticks = [](const FILETIME& t) { return (static_cast<long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return (ticks(now) - ticks(created)) / 10000;
}

class ProbeWindow : public uikit::WindowImplBase {
public:
    explicit ProbeWindow(std::wstring layout) : layout_(std::move(layout)) {}

    void Notify(uikit::TNotifyUI& msg) override {
        Append(uikit::Narrow(msg.sType) + " " + uikit::Narrow(msg.SenderName()) + " " + std::to_string(msg.wParam));
        if (msg.sType == L"timer" && msg.wParam == 7) msg.pSender->KillTimer(7);
        if (msg.sType == L"click" && msg.SenderName() == L"close_btn") Close(5);
        if (msg.sType == L"click" && msg.SenderName() == L"install_btn") {
            if (uikit::CControlUI* edit = FindControl(L"edit")) Append("edit " + uikit::Narrow(edit->GetText()));
        }
        WindowImplBase::Notify(msg);
    }

protected:
    std::wstring GetSkinFile() override { return layout_; }
    std::wstring GetWindowClassName() const override { return L"UikitProbeWindow"; }
    void OnPrepare() override {
        if (uikit::CControlUI* root = GetRoot()) root->SetTimer(7, 100);
        Append("firstpaint_ms " + std::to_string(MsSinceProcessStart()));
        // Report where each named control ended up, so a test can click by layout position.
        std::vector<uikit::CControlUI*> stack{GetRoot()};
        while (!stack.empty()) {
            uikit::CControlUI* c = stack.back();
            stack.pop_back();
            if (!c) continue;
            if (!c->GetName().empty()) {
                uikit::UiRect r = c->GetPos();
                Append("pos " + uikit::Narrow(c->GetName()) + " " + std::to_string(r.left) + " " +
                       std::to_string(r.top) + " " + std::to_string(r.right) + " " + std::to_string(r.bottom));
            }
            for (auto& child : c->Children()) stack.push_back(child.get());
        }
    }

private:
    std::wstring layout_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: uikit-probe ARCHIVE LAYOUT LOCALE EVENTS TITLE\n");
        return 2;
    }
    g_events = argv[4];
    Append("main_ms " + std::to_string(MsSinceProcessStart()));
    uikit::SetLogSink(LogToEvents);
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<char> archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (archive.empty()) {
        Append("archive unreadable");
        return 2;
    }
    uikit::SkinStore& skin = uikit::SkinStore::Instance();
    skin.SetArchive(archive.data(), archive.size());
    if (!skin.LoadLocale(uikit::Narrow(argv[3]))) Append("locale missing");

    ProbeWindow wnd(argv[2]);
    if (!wnd.Create(nullptr, argv[5], uikit::kPopupDialogStyle)) {
        Append(wnd.LayoutLoadFailed() ? "layout failed" : "create failed");
        return wnd.LayoutLoadFailed() ? uikit::kLayoutLoadExitCode : 3;
    }
    Append("created_ms " + std::to_string(MsSinceProcessStart()));
    wnd.CenterWindow();
    UINT code = wnd.ShowModal();
    Append("closed " + std::to_string(code));
    return static_cast<int>(code);
}
