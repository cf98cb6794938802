// The native window wrapper: class registration, creation, centring, the modal loop.
#include "uikit/UiLog.h"
#include "uikit/UiText.h"
#include "uikit/WindowImplBase.h"

namespace uikit {

namespace {

// Where ShowModal waits: set when the window it runs for is destroyed. Kept outside the
// object so a window that deletes itself in OnFinalMessage still ends the loop cleanly.
struct ModalState {
    // Written by WindowProc at WM_NCDESTROY. The loop stops on done and returns code, which is the
    // window's closeCode_ at destruction.
    bool done = false;
    UINT code = 0;
};
// Maps a window in a modal loop to the state on ShowModal's stack; an entry exists only while that
// loop runs.
std::map<HWND, ModalState*> g_modal;  // UI thread only

}  // namespace

void MakeProcessDpiAware() {
    // The static flag makes every later call do nothing, even after a failed attempt.
    static bool done = false;
    if (done) return;
    done = true;
    // The function is looked up at run time, so a user32 without it only leads to a warning.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    using SetAwareFn = BOOL(WINAPI*)();
    auto setAware = user32 ? reinterpret_cast<SetAwareFn>(reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware")))
                           : nullptr;
    if (!setAware) {
        Log(LogLevel::Warn, "SetProcessDPIAware is not available");
        return;
    }
    if (!setAware()) LogWin32Error("SetProcessDPIAware failed", GetLastError());
}

void ShowLayoutLoadError() {
    MessageBoxW(nullptr, L"加载资源文件失败", L"Duilib", MB_OK | MB_ICONERROR);
}

CWindowWnd::~CWindowWnd() {
    if (hwnd_ && IsWindow(hwnd_)) {
        // The object goes first: the window must not call back into it.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

bool CWindowWnd::RegisterWindowClass() {
    std::wstring name = GetWindowClassName();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = GetClassStyle();
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name.c_str();
    // A class registered by an earlier Create gives ERROR_CLASS_ALREADY_EXISTS, which counts as
    // success, so Create can run more than once.
    if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        LogWin32Error("RegisterClassExW failed for " + Narrow(name), GetLastError());
        return false;
    }
    return true;
}

HWND CWindowWnd::Create(HWND owner, const std::wstring& title, DWORD style, DWORD exStyle, int x, int y, int cx,
                        int cy) {
    MakeProcessDpiAware();
    if (!RegisterWindowClass()) return nullptr;
    // Reset so that a close code left from an earlier window does not become this one's ShowModal
    // result.
    closeCode_ = 0;
    HWND hwnd = CreateWindowExW(exStyle, GetWindowClassName().c_str(), title.c_str(), style, x, y, cx, cy, owner,
                                nullptr, GetModuleHandleW(nullptr), this);
    if (!hwnd) {
        LogWin32Error("CreateWindowExW failed for " + Narrow(title), GetLastError());
        hwnd_ = nullptr;
    }
    return hwnd;
}

LRESULT CALLBACK CWindowWnd::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CWindowWnd* self = nullptr;
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        self = static_cast<CWindowWnd*>(cs->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<CWindowWnd*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    // Messages before WM_NCCREATE, or after the pointer is cleared, find no object and go to
    // DefWindowProcW.
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        // Default handling runs first. The object is detached before OnFinalMessage, which may
        // delete it, and self is not touched afterwards.
        LRESULT result = DefWindowProcW(hwnd, msg, wParam, lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        // A ShowModal loop running for this window is told to stop and receives the close code.
        if (auto it = g_modal.find(hwnd); it != g_modal.end()) {
            it->second->done = true;
            it->second->code = self->closeCode_;
        }
        self->OnFinalMessage(hwnd);
        return result;
    }
    return self->HandleMessage(msg, wParam, lParam);
}

LRESULT CWindowWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CLOSE) {
        // The close code arrives in wParam, as posted by Close.
        closeCode_ = static_cast<UINT>(wParam);
        // Re-enable the owner before the window goes, or Windows activates another program.
        if (HWND owner = GetWindow(hwnd_, GW_OWNER)) EnableWindow(owner, TRUE);
        DestroyWindow(hwnd_);
        return 0;
    }
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

void CWindowWnd::CenterWindow() {
    if (!hwnd_) return;
    RECT rc{};
    GetWindowRect(hwnd_, &rc);
    RECT area{};
    HWND owner = GetWindow(hwnd_, GW_OWNER);
    // The owner's monitor is used when there is an owner; if GetMonitorInfoW fails, the primary
    // work area is used instead.
    HMONITOR monitor = MonitorFromWindow(owner ? owner : hwnd_, MONITOR_DEFAULTTONEAREST);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (GetMonitorInfoW(monitor, &mi)) area = mi.rcWork;
    else SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT centreOn = area;
    // The window is centred on a visible, non-minimised owner, otherwise on the work area.
    if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &centreOn);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    int x = (centreOn.left + centreOn.right - w) / 2;
    int y = (centreOn.top + centreOn.bottom - h) / 2;
    // Keep the whole window on the work area.
    if (x + w > area.right) x = area.right - w;
    if (y + h > area.bottom) y = area.bottom - h;
    if (x < area.left) x = area.left;
    if (y < area.top) y = area.top;
    SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
    if (hwnd_) ::ShowWindow(hwnd_, show ? (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

UINT CWindowWnd::ShowModal() {
    if (!hwnd_) return 0;
    HWND hwnd = hwnd_;
    ModalState state;
    // The state is registered before the window is shown, so a window destroyed inside the loop
    // still finds it.
    g_modal[hwnd] = &state;
    HWND owner = GetWindow(hwnd, GW_OWNER);
    ::ShowWindow(hwnd, SW_SHOWNORMAL);
    if (owner) EnableWindow(owner, FALSE);
    MSG msg;
    while (!state.done) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // WM_QUIT ends this loop early and is posted again with its exit code, so the outer
            // message loop stops too.
            PostQuitMessage(static_cast<int>(msg.wParam));  // for the outer loop
            break;
        }
        if (got == -1) {
            LogWin32Error("GetMessageW failed in the modal loop", GetLastError());
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // On every exit path the entry is removed, and the owner is re-enabled and brought to the
    // front.
    g_modal.erase(hwnd);
    if (owner) {
        EnableWindow(owner, TRUE);
        SetForegroundWindow(owner);
    }
    return state.code;
}

void CWindowWnd::Close(UINT code) {
    // Close posts rather than sends, so the window closes later from the message loop, where
    // HandleMessage records the code.
    if (hwnd_ && !::PostMessageW(hwnd_, WM_CLOSE, code, 0)) LogWin32Error("posting WM_CLOSE failed", GetLastError());
}

void CWindowWnd::Minimize() {
    if (hwnd_) ::SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

LRESULT CWindowWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageW(hwnd_, msg, wParam, lParam);
}

bool CWindowWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (::PostMessageW(hwnd_, msg, wParam, lParam)) return true;
    LogWin32Error("PostMessageW failed", GetLastError());
    return false;
}

}  // namespace uikit
