// Building a window from its layout, drawing it, and turning input into notifications.
#include "uikit/WindowImplBase.h"

#include <windowsx.h>

#include "uikit/LayoutEngine.h"
#include "uikit/SkinResource.h"
#include "uikit/SkinStore.h"
#include "uikit/UiLog.h"
#include "uikit/UiText.h"

namespace uikit {

namespace {

// The nearest control at or above `c` that takes clicks.
CControlUI* ClickableOf(CControlUI* c) {
    // Walks up the parent chain, so a press on a child without click handling lands on its
    // clickable ancestor; null gives null.
    for (; c; c = c->Parent())
        if (c->IsClickable()) return c;
    return nullptr;
}

// Points the shared skin store at a skin resource of the program. If the resource is missing or
// empty, it logs with the last Win32 error and leaves the archive as it was.
bool LoadSkinResource(UINT id) {
    const SkinResourceBytes skin = FindSkinResource(id);
    if (!skin.found) {
        LogWin32Error("skin resource " + std::to_string(id) + " not found", GetLastError());
        return false;
    }
    if (skin.bytes.empty()) {
        LogWin32Error("skin resource " + std::to_string(id) + " cannot be loaded", GetLastError());
        return false;
    }
    // A loaded resource stays mapped for the life of the process: no copy needed.
    SkinStore::Instance().SetArchive(skin.bytes.data(), skin.bytes.size());
    return true;
}

}  // namespace

// ---- CNotifyPump ----------------------------------------------------------------------

void CNotifyPump::AddNotifyHandler(const std::wstring& type, std::function<void(TNotifyUI&)> handler) {
    // Several handlers may share one type; registering again adds a handler and never replaces
    // one.
    handlers_.emplace(type, std::move(handler));
}

bool CNotifyPump::LoopDispatch(TNotifyUI& msg) {
    auto [first, last] = handlers_.equal_range(msg.sType);
    // Reports whether any handler matched the type, even though all matches have already run.
    bool any = first != last;
    for (auto it = first; it != last; ++it) it->second(msg);
    return any;
}

// ---- WindowImplBase: building ---------------------------------------------------------

WindowImplBase::WindowImplBase() = default;

WindowImplBase::~WindowImplBase() {
    // Controls (and their native children) go before the window; the GDI+ objects before
    // the session member that keeps GDI+ alive.
    if (hwnd_) {
        // Native timers are killed only while the handle is still set; WM_DESTROY has already
        // killed and cleared them otherwise.
        for (auto& [native, slot] : timers_) ::KillTimer(hwnd_, native);
    }
    timers_.clear();
    root_.reset();
    fonts_.reset();
    images_.reset();
}

// Reads the layout named by GetSkinFile from the shared archive and parses it into doc_. On
// failure, why receives a readable reason; doc_ is left unchanged if the read fails and becomes
// empty if the parse fails.
bool WindowImplBase::LoadLayout(std::string* why) {
    std::string file = Narrow(GetSkinFile());
    auto bytes = SkinStore::Instance().Archive().Read(file);
    if (!bytes) {
        *why = "layout " + file + " is not in the skin";
        return false;
    }
    std::string error;
    doc_ = ParseLayout(bytes->data(), bytes->size(), &error);
    if (!doc_) {
        *why = "layout " + file + " cannot be used: " + error;
        return false;
    }
    return true;
}

// Logs the reason first, then lets ShowLayoutLoadError tell the user.
void WindowImplBase::OnLayoutLoadFailed(const std::string& why) {
    Log(LogLevel::Error, why);
    ShowLayoutLoadError();
}

// Builds the control tree depth first. Each node is tried as a standard kind, then through the
// subclass's CreateControl, and otherwise becomes a plain CControlUI, so every node yields a
// control and the tree mirrors the layout.
std::unique_ptr<CControlUI> WindowImplBase::Build(UiNode& node) {
    std::unique_ptr<CControlUI> control = MakeStandardControl(node);
    // CreateControl returns a raw pointer, and the unique_ptr takes ownership of it here.
    if (!control) control.reset(CreateControl(Widen(node.kind), node));
    if (!control) {
        Log(LogLevel::Warn, "unknown control kind " + node.kind + ": shown as a plain control");
        control = std::make_unique<CControlUI>(node);
    }
    // Attributes are applied before the children are built, so a parent is configured before any
    // child exists.
    control->ApplyAttributes();
    for (auto& child : node.children) control->Children().push_back(Build(*child));
    return control;
}

LRESULT WindowImplBase::OnCreate() {
    // A zero resource id skips loading, and whatever archive the store already holds is used.
    if (UINT id = GetResourceID()) LoadSkinResource(id);
    SkinStore& skin = SkinStore::Instance();
    if (skin.Archive().Empty()) {
        // No skin at all: the window stays empty (no controls, so no "windowinit").
        Log(LogLevel::Error, "no skin archive: the window has no controls");
        return 0;
    }
    std::string why;
    if (!LoadLayout(&why)) {
        layoutFailed_ = true;
        OnLayoutLoadFailed(why);
        // Returning -1 from WM_CREATE makes window creation fail, so the caller sees the layout
        // error.
        return -1;  // CreateWindowEx fails
    }
    // The image cache and font provider exist only after a layout has parsed; PaintInto checks for
    // them, so an empty window draws only the black background.
    images_ = std::make_unique<ImageCache>(skin.Archive());
    fonts_ = std::make_unique<FontProvider>(&*doc_);
    root_ = Build(*doc_->root);
    root_->Attach(this, nullptr);

    // The layout size is the client size; AdjustWindowRectEx grows it by the frame of the current
    // styles, so SetWindowPos sets the outer size. A 400x300 layout with a one-pixel border
    // becomes 402x302.
    RECT rc{0, 0, doc_->size.cx, doc_->size.cy};
    AdjustWindowRectEx(&rc, static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)));
    SetWindowPos(hwnd_, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Controls learn the host window only after it has its final size.
    ForEachControl(root_.get(), [this](CControlUI* c) { c->OnHostWindow(hwnd_); });
    // Layout is left to the first Paint, which also sends windowinit.
    layoutDirty_ = true;
    InitWindow();
    return 0;
}

CControlUI* WindowImplBase::CreateControl(const std::wstring&, UiNode&) { return nullptr; }

std::wstring WindowImplBase::QueryControlText(const std::wstring& id, const std::wstring&) {
    // The id is converted to UTF-8 for the locale table and the result back to UTF-16; the kind
    // plays no part here.
    return Widen(SkinStore::Instance().Text(Narrow(id)));
}

// Returns the first match in depth-first pre-order, so a parent wins over a child of the same
// name; an empty name never matches.
CControlUI* WindowImplBase::FindControl(const std::wstring& name) const {
    CControlUI* found = nullptr;
    if (name.empty()) return nullptr;
    ForEachControl(root_.get(), [&](CControlUI* c) {
        if (!found && c->GetName() == name) found = c;
    });
    return found;
}

void WindowImplBase::ForEachControl(CControlUI* control, const std::function<void(CControlUI*)>& fn) const {
    if (!control) return;
    fn(control);
    for (auto& child : control->Children()) ForEachControl(child.get(), fn);
}

// Tests children last to first, so the control drawn topmost wins. A hidden control hides its
// whole subtree from hits, and a container is returned only when none of its children contains the
// point.
CControlUI* WindowImplBase::ControlAt(int x, int y) const {
    std::function<CControlUI*(CControlUI*)> at = [&](CControlUI* c) -> CControlUI* {
        if (!c->IsVisible()) return nullptr;
        auto& kids = c->Children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (CControlUI* hit = at(it->get())) return hit;
        return c->GetPos().Contains(x, y) ? c : nullptr;
    };
    return root_ ? at(root_.get()) : nullptr;
}

// ---- notifications and the program's messages -------------------------------------------

void WindowImplBase::SendNotify(CControlUI* sender, const wchar_t* type, WPARAM wParam, LPARAM lParam) {
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = sender;
    msg.wParam = wParam;
    msg.lParam = lParam;
    Notify(msg);
}

void WindowImplBase::Notify(TNotifyUI& msg) {
    // All registered handlers run first; only after them does windowinit trigger OnPrepare.
    LoopDispatch(msg);
    if (msg.sType == L"windowinit") OnPrepare();
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, BOOL& handled) {
    handled = FALSE;
    return 0;
}

LRESULT WindowImplBase::MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    BOOL custom = FALSE;
    // HandleCustomMessage gets the first say on every message; the default declines, so standard
    // handling runs.
    LRESULT result = HandleCustomMessage(msg, wParam, lParam, custom);
    handled = custom != FALSE;
    return result;
}

// ---- IControlHost -----------------------------------------------------------------------

void WindowImplBase::Invalidate() {
    if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void WindowImplBase::NeedLayout() {
    layoutDirty_ = true;
    Invalidate();
}

std::wstring WindowImplBase::ResourceText(const std::wstring& id, const std::wstring& kind) {
    return QueryControlText(id, kind);
}

// Maps each (control, id) pair to a native timer id that is unique within this window. Restarting
// the same pair reuses its native id, so SetTimer replaces the running timer instead of adding a
// second one.
bool WindowImplBase::StartTimer(CControlUI* control, UINT id, UINT periodMs) {
    if (!hwnd_) return false;
    UINT_PTR native = 0;
    for (auto& [n, slot] : timers_)
        if (slot.control == control && slot.id == id) native = n;  // restart keeps its slot
    // nextTimer_ only grows, so native ids of stopped timers are not handed out again.
    if (native == 0) native = nextTimer_++;
    if (::SetTimer(hwnd_, native, periodMs, nullptr) == 0) {
        LogWin32Error("SetTimer failed for timer " + std::to_string(id), GetLastError());
        return false;
    }
    // The slot is recorded only after SetTimer has succeeded.
    timers_[native] = TimerSlot{control, id};
    return true;
}

// Stops at the first matching slot; StartTimer keeps at most one slot per pair. A pair with no
// timer is ignored.
void WindowImplBase::StopTimer(CControlUI* control, UINT id) {
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.control == control && it->second.id == id) {
            if (hwnd_) ::KillTimer(hwnd_, it->first);
            timers_.erase(it);
            return;
        }
    }
}

void WindowImplBase::FocusControl(CControlUI* control) {
    // The focused control is recorded even without a window. An edit with a native child takes the
    // keyboard focus itself; any other control, or null, gives the focus to the host window.
    focused_ = control;
    if (!hwnd_) return;
    auto* edit = dynamic_cast<CEditUI*>(control);
    ::SetFocus(edit && edit->NativeHandle() ? edit->NativeHandle() : hwnd_);
    Invalidate();
}

HFONT WindowImplBase::NativeFont(int fontId, const std::wstring& text) {
    // No font provider exists before a layout has loaded, so this returns null then.
    return fonts_ ? fonts_->GetGdi(fontId, text) : nullptr;
}

// ---- layout and drawing -----------------------------------------------------------------

void WindowImplBase::UpdateLayout() {
    // The flag is cleared first, so a missing layout is not retried on every paint.
    layoutDirty_ = false;
    if (!doc_ || !root_) return;
    RECT rc{};
    if (hwnd_) GetClientRect(hwnd_, &rc);
    else rc = RECT{0, 0, doc_->size.cx, doc_->size.cy};
    // Arranges the layout to the client size, or to the layout's own size before there is a
    // window; controls read their new positions in AfterLayout.
    ArrangeLayout(*doc_->root, UiRect{0, 0, rc.right, rc.bottom});
    ForEachControl(root_.get(), [](CControlUI* c) { c->AfterLayout(); });
}

void WindowImplBase::PaintInto(Gdiplus::Graphics& g) {
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    // Opaque black under everything; the controls paint over it.
    g.Clear(Gdiplus::Color(255, 0, 0, 0));
    if (!root_ || !images_ || !fonts_) return;
    PaintContext ctx{g, *images_, *fonts_};
    root_->Paint(ctx);
}

std::unique_ptr<Gdiplus::Bitmap> WindowImplBase::RenderToBitmap() {
    if (layoutDirty_) UpdateLayout();
    // Without a window, the bitmap takes the layout's size, or 1x1 with no layout; with a window,
    // the client rectangle decides, and sizes of zero or less are raised to 1.
    RECT rc{0, 0, doc_ ? doc_->size.cx : 1, doc_ ? doc_->size.cy : 1};
    if (hwnd_) GetClientRect(hwnd_, &rc);
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(rc.right > 0 ? rc.right : 1, rc.bottom > 0 ? rc.bottom : 1,
                                                    PixelFormat32bppARGB);
    Gdiplus::Graphics g(bitmap.get());
    PaintInto(g);
    return bitmap;
}

std::vector<std::pair<CControlUI*, TextFit>> WindowImplBase::MeasureShownTexts() {
    std::vector<std::pair<CControlUI*, TextFit>> texts;
    if (layoutDirty_) UpdateLayout();
    if (!root_ || !images_ || !fonts_) return texts;
    // A 1x1 surface is enough: measuring only needs a Graphics with the same rendering hint as
    // painting, so the results match what is drawn.
    Gdiplus::Bitmap surface(1, 1, PixelFormat32bppARGB);
    Gdiplus::Graphics g(&surface);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);  // as PaintInto draws
    PaintContext ctx{g, *images_, *fonts_};
    ForEachControl(root_.get(), [&](CControlUI* control) {
        // Controls that are not shown are skipped, and each shown control decides whether it has
        // text to report.
        if (!control->IsShown()) return;
        if (std::optional<TextFit> fit = control->MeasureShownText(ctx)) texts.emplace_back(control, std::move(*fit));
    });
    return texts;
}

void WindowImplBase::Paint() {
    // "windowinit" goes out once, before the first frame is drawn, so the program's first
    // page is what the user sees first.
    if (!initSent_ && root_) {
        initSent_ = true;
        if (layoutDirty_) UpdateLayout();  // positions are known to the program's preparation
        SendNotify(root_.get(), L"windowinit");
        if (!hwnd_) return;  // closed while preparing
    }
    // Layout is done again if the program's windowinit handlers marked it dirty.
    if (layoutDirty_) UpdateLayout();
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    if (!dc) return;
    RECT rc{};
    GetClientRect(hwnd_, &rc);
    int w = rc.right, h = rc.bottom;
    if (w > 0 && h > 0) {
        // Back buffer: draw everything off screen, then one copy, so nothing flickers.
        MemoryDc mem(CreateCompatibleDC(dc));
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        // A negative height makes a top-down DIB, so row 0 is the top row, as in window
        // coordinates.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        GdiBitmap buffer(CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!mem || !buffer) {
            LogWin32Error("creating the back buffer failed", GetLastError());
        } else {
            // The old bitmap is selected back when selected goes out of scope, which happens
            // before buffer and mem are destroyed, since it is declared after them.
            SelectedObject selected(mem.Get(), buffer.Get());
            {
                // The Graphics is scoped so that it is destroyed before BitBlt copies the buffer
                // to the screen.
                Gdiplus::Graphics g(mem.Get());
                PaintInto(g);
            }
            if (!BitBlt(dc, 0, 0, w, h, mem.Get(), 0, 0, SRCCOPY)) LogWin32Error("BitBlt failed", GetLastError());
        }
    }
    EndPaint(hwnd_, &ps);
}

// ---- input --------------------------------------------------------------------------------

void WindowImplBase::SetHotControl(CControlUI* control) {
    // Repeated moves over the same control change nothing, so SetHot is called only when the hot
    // control changes.
    if (hot_ == control) return;
    if (hot_) hot_->SetHot(false);
    hot_ = control;
    if (hot_) hot_->SetHot(true);
}

void WindowImplBase::OnMouseMove(int x, int y) {
    // Asks once for WM_MOUSELEAVE; that message resets the flag, so tracking is renewed on the
    // next move.
    if (!trackingMouse_) {
        TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof tme;
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = hwnd_;
        trackingMouse_ = TrackMouseEvent(&tme) != FALSE;
    }
    SetHotControl(ClickableOf(ControlAt(x, y)));
}

void WindowImplBase::OnButtonDown(int x, int y) {
    CControlUI* target = ClickableOf(ControlAt(x, y));
    // A press on empty space drops the focus.
    if (!target) {
        if (focused_) FocusControl(nullptr);
        return;
    }
    // The pressed control gets the mouse capture, so the release arrives even when it happens
    // outside the window.
    pushed_ = target;
    pushed_->SetPushed(true);
    SetHotControl(target);
    SetCapture(hwnd_);
    FocusControl(target);
}

void WindowImplBase::OnButtonUp(int x, int y) {
    if (GetCapture() == hwnd_) ReleaseCapture();
    CControlUI* pressed = pushed_;
    pushed_ = nullptr;
    if (!pressed) return;
    pressed->SetPushed(false);
    // A click counts only when the release is over the same clickable control, that control is
    // still shown and its OnClick agrees; a release anywhere else just unpresses it.
    if (ClickableOf(ControlAt(x, y)) == pressed && pressed->IsShown() && pressed->OnClick())
        SendNotify(pressed, L"click");
}

// ---- messages ------------------------------------------------------------------------------

LRESULT WindowImplBase::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    LRESULT result = MessageHandler(msg, wParam, lParam, handled);
    if (handled) return result;

    switch (msg) {
        case WM_CREATE:
            return OnCreate();
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            Paint();
            return 0;
        case WM_SIZE:
            NeedLayout();
            break;
        case WM_NCHITTEST: {
            // The message carries screen coordinates, and GET_X_LPARAM keeps them signed, so
            // positions left of or above the primary monitor survive the conversion.
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(hwnd_, &pt);
            // Points in the caption strip that are over no clickable control and no edit report
            // HTCAPTION, so dragging there moves the window.
            if (doc_ && pt.y >= 0 && pt.y < doc_->caption.bottom) {
                CControlUI* c = ControlAt(pt.x, pt.y);
                if (!ClickableOf(c) && !dynamic_cast<CEditUI*>(c)) return HTCAPTION;
            }
            return HTCLIENT;
        }
        case WM_NCLBUTTONDBLCLK:
            return 0;  // the caption strip drags; it does not maximise
        case WM_MOUSEMOVE:
            OnMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        case WM_MOUSELEAVE:
            trackingMouse_ = false;
            // While a press is held, the hot state stays, since the capture will still deliver the
            // release.
            if (!pushed_) SetHotControl(nullptr);
            return 0;
        case WM_LBUTTONDOWN:
        // A double click acts as a second press, so fast clicking still gives two clicks.
        case WM_LBUTTONDBLCLK:
            OnButtonDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        case WM_LBUTTONUP:
            OnButtonUp(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        case WM_KEYDOWN:
            // Enter or Space on a focused control that is clickable and shown clicks it, just as a
            // mouse release would; every other key goes on to default handling.
            if ((wParam == VK_RETURN || wParam == VK_SPACE) && focused_ && focused_->IsClickable() &&
                focused_->IsShown() && focused_->OnClick()) {
                SendNotify(focused_, L"click");
                return 0;
            }
            break;
        case WM_TIMER: {
            auto it = timers_.find(wParam);
            if (it != timers_.end()) {
                // The slot is copied before notifying, since a handler may stop the timer and
                // erase its entry.
                TimerSlot slot = it->second;
                SendNotify(slot.control, L"timer", slot.id);
                return 0;
            }
            break;
        }
        case WM_CTLCOLOREDIT: {
            // Finds the edit whose native child is asking for colours. Its DC gets the edit's text
            // colour, taken from bits 16 to 23 for red, 8 to 15 for green and 0 to 7 for blue, and
            // a transparent background; the brush returned paints the rest.
            CEditUI* edit = nullptr;
            ForEachControl(root_.get(), [&](CControlUI* c) {
                auto* e = dynamic_cast<CEditUI*>(c);
                if (e && e->NativeHandle() == reinterpret_cast<HWND>(lParam)) edit = e;
            });
            if (edit) {
                HDC dc = reinterpret_cast<HDC>(wParam);
                uint32_t c = edit->TextColor();
                SetTextColor(dc, RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
                SetBkMode(dc, TRANSPARENT);
                return reinterpret_cast<LRESULT>(edit->BackgroundBrush());
            }
            break;
        }
        case WM_DESTROY:
            for (auto& [native, slot] : timers_) ::KillTimer(hwnd_, native);
            timers_.clear();
            // Clears the hot, pushed and focused pointers, so later messages refer to no control.
            hot_ = pushed_ = focused_ = nullptr;
            break;
        default:
            break;
    }
    // Every message not fully handled above reaches the base window procedure.
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

}  // namespace uikit
