// The window classes of the toolkit. CWindowWnd wraps one native window (creation,
// centring, the modal loop, closing with a code). WindowImplBase builds its controls from
// a layout in the skin archive, draws them with GDI+ into a back buffer, turns mouse input
// into notifications ("click", "timer", "windowinit") and hands the program's own
// messages to HandleCustomMessage first. UI thread only.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uikit/Controls.h"
#include "uikit/FontProvider.h"
#include "uikit/ImageCache.h"
#include "uikit/LayoutDoc.h"
#include "uikit/SkinResource.h"
#include "uikit/Win32Owners.h"

namespace uikit {

// A notification: its type, the control that sent it, and a parameter (the timer id for
// "timer").
struct TNotifyUI {
    std::wstring sType;
    CControlUI* pSender = nullptr;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::wstring SenderName() const { return pSender ? pSender->GetName() : std::wstring(); }
};

class INotifyUI {
public:
    virtual ~INotifyUI() = default;
    virtual void Notify(TNotifyUI& msg) = 0;
};

// Sees every window message before the toolkit; sets `handled` to stop it there.
class IMessageFilterUI {
public:
    virtual ~IMessageFilterUI() = default;
    virtual LRESULT MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) = 0;
};

// Makes controls of kinds the toolkit does not know; nullptr leaves a plain control.
class IDialogBuilderCallback {
public:
    virtual ~IDialogBuilderCallback() = default;
    virtual CControlUI* CreateControl(const std::wstring& kind, UiNode& node) = 0;
};

// Supplies the shown text of resource-text controls.
class IQueryControlText {
public:
    virtual ~IQueryControlText() = default;
    virtual std::wstring QueryControlText(const std::wstring& id, const std::wstring& kind) = 0;
};

// Handlers by notification type, run before the window's own handling.
class CNotifyPump {
public:
    virtual ~CNotifyPump() = default;
    void AddNotifyHandler(const std::wstring& type, std::function<void(TNotifyUI&)> handler);
    // Runs the handlers of the notification's type; false when there were none.
    bool LoopDispatch(TNotifyUI& msg);

private:
    std::multimap<std::wstring, std::function<void(TNotifyUI&)>> handlers_;
};

// Marks the process system-DPI-aware (once; user32's SetProcessDPIAware is looked up at
// run time). Windows created by the toolkit call it before the first window.
void MakeProcessDpiAware();

// The error box shown when a window's layout is missing from the skin or does not parse.
// The program then ends with kLayoutLoadExitCode.
void ShowLayoutLoadError();
constexpr int kLayoutLoadExitCode = 1;

// Native window styles of the toolkit's popup dialogs: drawn caption, system menu, no
// resizing border.
constexpr DWORD kPopupDialogStyle = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;

class CWindowWnd {
public:
    CWindowWnd() = default;
    virtual ~CWindowWnd();
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const { return hwnd_; }
    operator HWND() const { return hwnd_; }

    // Creates the native window (registering its class once). Returns nullptr on failure.
    HWND Create(HWND owner, const std::wstring& title, DWORD style = kPopupDialogStyle, DWORD exStyle = 0,
                int x = CW_USEDEFAULT, int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT);
    void CenterWindow();
    void ShowWindow(bool show = true, bool takeFocus = true);
    // Shows the window and runs messages until it is closed; the owner is disabled
    // meanwhile. Returns the code given to Close.
    UINT ShowModal();
    // Closes the window (posted); ShowModal returns `code`.
    void Close(UINT code = IDOK);
    void Minimize();
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    bool PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

protected:
    virtual std::wstring GetWindowClassName() const = 0;
    virtual UINT GetClassStyle() const { return CS_DBLCLKS; }
    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // The last message the window gets (after WM_NCDESTROY); the window is gone.
    virtual void OnFinalMessage(HWND) {}

    HWND hwnd_ = nullptr;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    bool RegisterWindowClass();

    UINT closeCode_ = 0;
};

class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback,
                       public IQueryControlText,
                       private IControlHost {
public:
    WindowImplBase();
    ~WindowImplBase() override;

    // Finding and changing controls.
    CControlUI* FindControl(const std::wstring& name) const;
    template <typename T>
    T* FindControl(const std::wstring& name) const { return dynamic_cast<T*>(FindControl(name)); }
    CControlUI* GetRoot() const { return root_.get(); }
    const LayoutDoc* GetLayout() const { return doc_ ? &*doc_ : nullptr; }
    // True when creation failed because the layout was missing or broken.
    bool LayoutLoadFailed() const { return layoutFailed_; }
    // The control under a client point (deepest shown one), or nullptr.
    CControlUI* ControlAt(int x, int y) const;

    // Draws the current controls into a 32-bit bitmap of the window's size (tests and
    // screenshots use it; painting uses the same code).
    std::unique_ptr<Gdiplus::Bitmap> RenderToBitmap();
    // The text of every shown control as it would be drawn now, measured: for a window
    // that sizes itself to its text, and for tests.
    std::vector<std::pair<CControlUI*, TextFit>> MeasureShownTexts();

    void Notify(TNotifyUI& msg) override;
    LRESULT MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    CControlUI* CreateControl(const std::wstring& kind, UiNode& node) override;
    std::wstring QueryControlText(const std::wstring& id, const std::wstring& kind) override;

protected:
    // The layout file inside the skin archive.
    virtual std::wstring GetSkinFile() = 0;
    // The program's resource holding the skin archive (found by FindSkinResource); 0 keeps
    // the archive already given to SkinStore.
    virtual UINT GetResourceID() const { return 0; }
    // Runs once the controls are built (during creation, before the first layout and
    // paint): the place to look controls up and fill them.
    virtual void InitWindow() {}
    // Runs once, on "windowinit" (the first paint).
    virtual void OnPrepare() {}
    // The program's own messages: set `handled` to stop the toolkit's handling.
    virtual LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    // The layout could not be loaded: by default logs and shows the error box; creation
    // then fails and the caller ends the program with kLayoutLoadExitCode.
    virtual void OnLayoutLoadFailed(const std::string& why);

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void SendNotify(CControlUI* sender, const wchar_t* type, WPARAM wParam = 0, LPARAM lParam = 0);

private:
    // IControlHost
    void Invalidate() override;
    void NeedLayout() override;
    std::wstring ResourceText(const std::wstring& id, const std::wstring& kind) override;
    bool StartTimer(CControlUI* control, UINT id, UINT periodMs) override;
    void StopTimer(CControlUI* control, UINT id) override;
    void FocusControl(CControlUI* control) override;
    CControlUI* FocusedControl() const override { return focused_; }
    HFONT NativeFont(int fontId, const std::wstring& text) override;

    LRESULT OnCreate();
    bool LoadLayout(std::string* why);
    std::unique_ptr<CControlUI> Build(UiNode& node);
    void UpdateLayout();
    void Paint();
    void PaintInto(Gdiplus::Graphics& g);
    void OnMouseMove(int x, int y);
    void OnButtonDown(int x, int y);
    void OnButtonUp(int x, int y);
    void SetHotControl(CControlUI* control);
    void ForEachControl(CControlUI* control, const std::function<void(CControlUI*)>& fn) const;
    void ForgetControl(CControlUI* control);

    GdiplusSession gdiplus_;  // before every GDI+ object below
    std::optional<LayoutDoc> doc_;
    std::unique_ptr<CControlUI> root_;
    std::unique_ptr<ImageCache> images_;
    std::unique_ptr<FontProvider> fonts_;
    bool layoutDirty_ = true;
    bool initSent_ = false;
    bool layoutFailed_ = false;
    bool trackingMouse_ = false;
    CControlUI* hot_ = nullptr;
    CControlUI* pushed_ = nullptr;
    CControlUI* focused_ = nullptr;

    struct TimerSlot {
        CControlUI* control;
        UINT id;
    };
    std::map<UINT_PTR, TimerSlot> timers_;  // native id -> control and its own id
    UINT_PTR nextTimer_ = 0x1000;
};

}  // namespace uikit
