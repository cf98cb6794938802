/*
 * Implements the layout controls: each one wraps a UiNode whose attributes are fed through
 * SetAttribute, where subclasses handle their own keys first and pass the rest down to their base.
 * Attach connects a control tree to its IControlHost. Through the host, state changes request
 * repaints, layouts, timers, focus and locale text. Paint runs background, state images, text and
 * border for a control, then recurses into its children, and subclasses override those stages to
 * pick state-dependent colours and images. CEditUI instead hosts a native EDIT window, which
 * OnHostWindow creates and AfterLayout places, and MakeStandardControl maps a node kind to its
 * control class.
 */
#include "uikit/Controls.h"

#include "uikit/FontProvider.h"
#include "uikit/ImageCache.h"
#include "uikit/UiLog.h"
#include "uikit/UiText.h"

namespace uikit {

namespace {

// The value passes straight through, so the top byte is alpha: 0xFF000000 is opaque black.
Gdiplus::Color ToColor(uint32_t argb) { return Gdiplus::Color(static_cast<Gdiplus::ARGB>(argb)); }

// UiRect stores edges while GDI+ wants an origin and a size; left 10 and right 40 give x 10 and
// width 30.
Gdiplus::Rect ToRect(const UiRect& r) { return Gdiplus::Rect(r.left, r.top, r.Width(), r.Height()); }

// Attribute keys match without regard to case, so "BkColor" and "bkcolor" take the same branch.
bool Is(const std::string& key, const char* name) { return EqualsNoCase(key, name); }

// An empty value yields nullopt, which clears any image set earlier instead of reaching
// ParseImageSpec.
std::optional<ImageSpec> ImageAttr(const std::string& value) {
    if (value.empty()) return std::nullopt;
    return ParseImageSpec(value);
}

}  // namespace

// ---- CControlUI ---------------------------------------------------------------------

CControlUI::CControlUI(UiNode& node) : node_(node) {}

// Dispatches through the virtual SetAttribute, so each subclass sees its own keys when this runs
// on a fully constructed control.
void CControlUI::ApplyAttributes() {
    for (const auto& [key, value] : node_.attrs) SetAttribute(key, value);
}

// Unknown keys are ignored. A colour, font, padding or border value that fails to parse leaves the
// setting unchanged, while the boolean keys fall back to false.
void CControlUI::SetAttribute(const std::string& key, const std::string& value) {
    if (Is(key, "name")) {
        name_ = Widen(value);
    } else if (Is(key, "text")) {
        text_ = Widen(value);
    } else if (Is(key, "tooltip")) {
        toolTip_ = Widen(value);
    } else if (Is(key, "resourcetext")) {
        resourceText_ = ParseBool(value).value_or(false);
    } else if (Is(key, "endellipsis")) {
        endEllipsis_ = ParseBool(value).value_or(false);
    } else if (Is(key, "wordbreak")) {
        wordBreak_ = ParseBool(value).value_or(false);
    } else if (Is(key, "bkcolor")) {
        if (auto c = ParseColor(value)) bkColor_ = c;
    } else if (Is(key, "bkimage")) {
        bkImage_ = ImageAttr(value);
    } else if (Is(key, "textcolor")) {
        if (auto c = ParseColor(value)) textColor_ = *c;
    } else if (Is(key, "font")) {
        if (auto id = ParseInt(value)) fontId_ = *id;
    } else if (Is(key, "align")) {
        ParseAlign(value, hAlign_, vAlign_);
    } else if (Is(key, "valign")) {
        // Only the vertical result is wanted, so the horizontal one goes to a throwaway copy. A
        // bare "center" is rewritten to "vcenter" so that valign="center" affects the vertical
        // alignment.
        HAlign ignored = hAlign_;
        ParseAlign(EqualsNoCase(value, "center") ? std::string("vcenter") : value, ignored, vAlign_);
    } else if (Is(key, "textpadding")) {
        if (auto r = ParseRect(value)) textPadding_ = *r;
    } else if (Is(key, "bordersize")) {
        // Negative sizes clamp to zero, which PaintBorder treats as no border: "-3" becomes 0.
        if (auto n = ParseInt(value)) borderSize_ = *n > 0 ? *n : 0;
    } else if (Is(key, "bordercolor")) {
        if (auto c = ParseColor(value)) borderColor_ = *c;
    }
    // Layout attributes (width, height, padding, visible) live in the node already.
}

// Recurses so that the whole subtree shares one host; each child's parent becomes this control,
// and IsShown walks those links.
void CControlUI::Attach(IControlHost* host, CControlUI* parent) {
    host_ = host;
    parent_ = parent;
    for (auto& child : children_) child->Attach(host, this);
}

// Before Attach there is no host, so changes are stored but nothing repaints.
void CControlUI::Redraw() {
    if (host_) host_->Invalidate();
}

// Unchanged text skips the repaint request.
void CControlUI::SetText(const std::wstring& text) {
    if (text == text_) return;
    text_ = text;
    Redraw();
}

// A resource-text control keeps an id in text_ and asks the host for its locale text, passing the
// node kind as well. Without a host, or with empty text, the id itself is returned.
std::wstring CControlUI::GetShownText() const {
    if (!resourceText_ || text_.empty() || !host_) return text_;
    return host_->ResourceText(text_, Widen(node_.kind));
}

std::wstring CControlUI::GetToolTip() const {
    if (!resourceText_ || toolTip_.empty() || !host_) return toolTip_;
    return host_->ResourceText(toolTip_, Widen(node_.kind));
}

// Walks the parent chain, so a visible control inside a hidden container counts as not shown.
bool CControlUI::IsShown() const {
    for (const CControlUI* c = this; c; c = c->parent_)
        if (!c->node_.visible) return false;
    return true;
}

// Re-applying each child's own value leaves its node untouched but still runs overrides such as
// CEditUI::SetVisible, which re-places or hides its native window to follow the parent. After
// that, the host is asked for a new layout.
void CControlUI::SetVisible(bool visible) {
    if (node_.visible == visible) return;
    node_.visible = visible;
    for (auto& child : children_) child->SetVisible(child->IsVisible());  // let native children follow
    if (host_) host_->NeedLayout();
}

void CControlUI::SetFocus() {
    if (host_) host_->FocusControl(this);
}

// False when detached, since there is no host to track focus.
bool CControlUI::IsFocused() const { return host_ && host_->FocusedControl() == this; }

void CControlUI::SetBkImage(const std::wstring& path) {
    bkImage_ = ImageAttr(Narrow(path));
    Redraw();
}

void CControlUI::SetBkColor(uint32_t argb) {
    bkColor_ = argb;
    Redraw();
}

void CControlUI::SetTextColor(uint32_t argb) {
    textColor_ = argb;
    Redraw();
}

// Returns false when detached; the host keeps the timer, keyed by this control and the id.
bool CControlUI::SetTimer(UINT id, UINT periodMs) { return host_ && host_->StartTimer(this, id, periodMs); }

void CControlUI::KillTimer(UINT id) {
    if (host_) host_->StopTimer(this, id);
}

void CControlUI::SetHot(bool hot) {
    if (hot_ == hot) return;
    hot_ = hot;
    Redraw();
}

void CControlUI::SetPushed(bool pushed) {
    if (pushed_ == pushed) return;
    pushed_ = pushed;
    Redraw();
}

// A hidden node skips its whole subtree. The order puts the border over text and images, and
// children over everything their parent drew.
void CControlUI::Paint(PaintContext& ctx) {
    if (!node_.visible) return;
    PaintBackground(ctx);
    PaintStateImages(ctx);
    PaintText(ctx);
    PaintBorder(ctx);
    for (auto& child : children_) child->Paint(ctx);
}

void CControlUI::PaintBackground(PaintContext& ctx) {
    // A fully transparent colour such as 0x00FF0000 skips the fill, and the background image is
    // still drawn.
    if (bkColor_ && (*bkColor_ >> 24) != 0) {
        Gdiplus::SolidBrush brush(ToColor(*bkColor_));
        ctx.g.FillRectangle(&brush, ToRect(node_.bounds));
    }
    DrawImage(ctx, bkImage_, node_.bounds);
}

// Shrinks the bounds by each padding side: bounds (0,0,100,30) with padding (5,2,5,2) give
// (5,2,95,28). Large padding can leave a non-positive width, which MeasureShownText treats as no
// room.
UiRect CControlUI::TextArea() const {
    return UiRect{node_.bounds.left + textPadding_.left, node_.bounds.top + textPadding_.top,
                  node_.bounds.right - textPadding_.right, node_.bounds.bottom - textPadding_.bottom};
}

void CControlUI::PaintText(PaintContext& ctx) {
    std::wstring text = GetShownText();
    if (text.empty()) return;
    DrawText(ctx, text, TextArea(), wordBreak_);
}

TextStyle CControlUI::Style(bool wrap) const {
    return TextStyle{hAlign_, vAlign_, wrap, endEllipsis_, textColor_};
}

// Uses the same font pair and Style as DrawText, so the measurement matches what PaintText draws.
// covered reports whether the chosen face has every glyph, independent of whether the text fits.
std::optional<TextFit> CControlUI::MeasureShownText(PaintContext& ctx) const {
    TextFit fit;
    fit.text = GetShownText();
    if (fit.text.empty()) return std::nullopt;
    const UiRect area = TextArea();
    fit.area = area;
    fit.wrapped = wordBreak_;
    fit.face = ctx.fonts.FaceFor(fontId_, fit.text);
    fit.covered = FaceCoversText(fit.face, fit.text);
    const TextFont font{ctx.fonts.Get(fontId_, fit.text), ctx.fonts.GetGdi(fontId_, fit.text)};
    if (font.plus) {
        fit.fontSize = font.plus->GetSize();
        fit.bold = (font.plus->GetStyle() & Gdiplus::FontStyleBold) != 0;
    }
    // An empty or inverted text area is never measured and counts as not fitting, as does a
    // measurement that returns nothing.
    std::optional<TextExtent> extent;
    if (area.Width() > 0 && area.Height() > 0) extent = MeasureTextIn(ctx.g, font, fit.text, area, Style(wordBreak_));
    if (!extent) {
        fit.fits = false;
        return fit;
    }
    fit.neededWidth = extent->width;
    fit.neededHeight = extent->height;
    constexpr float kSlack = 0.5f;  // sub-pixel rounding of the measurement
    // Everything must be laid out, and both extents must stay within the area plus the slack: a
    // width of 80.4 in an 80-pixel area fits, 80.6 does not.
    fit.fits = extent->allLaidOut && extent->width <= area.Width() + kSlack && extent->height <= area.Height() + kSlack;
    return fit;
}

// Nothing is drawn without a border size or for an empty rectangle.
void CControlUI::PaintBorder(PaintContext& ctx) {
    if (borderSize_ <= 0 || node_.bounds.Width() <= 0 || node_.bounds.Height() <= 0) return;
    Gdiplus::Pen pen(ToColor(borderColor_), static_cast<Gdiplus::REAL>(borderSize_));
    // Inset alignment keeps a wide pen inside the bounds. The minus one keeps the right and bottom
    // edges on the last pixel column and row, since DrawRectangle covers width plus one pixels.
    pen.SetAlignment(Gdiplus::PenAlignmentInset);
    const UiRect& r = node_.bounds;
    ctx.g.DrawRectangle(&pen, r.left, r.top, r.Width() - 1, r.Height() - 1);
}

// Returns true whenever the image exists, even if the target is empty, so callers that try images
// in order stop at the first one the skin has.
bool CControlUI::DrawImage(PaintContext& ctx, const std::optional<ImageSpec>& source, const UiRect& area) {
    if (!source) return false;
    Gdiplus::Bitmap* image = ctx.images.Get(source->file);
    if (!image) return false;  // missing in the skin: nothing drawn
    UiRect target = area;
    // A dest rectangle is relative to the control's top-left and replaces area: bounds at left
    // 100, top 50 with dest (2,2,18,18) draw at (102,52)-(118,68).
    if (source->dest) {
        target = UiRect{node_.bounds.left + source->dest->left, node_.bounds.top + source->dest->top,
                        node_.bounds.left + source->dest->right, node_.bounds.top + source->dest->bottom};
    }
    if (target.Width() <= 0 || target.Height() <= 0) return true;
    // Stretch without the half-pixel blur GDI+ adds at the edges by default.
    Gdiplus::ImageAttributes attributes;
    attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    // The whole source bitmap is scaled into the target rectangle.
    ctx.g.DrawImage(image, ToRect(target), 0, 0, static_cast<INT>(image->GetWidth()),
                    static_cast<INT>(image->GetHeight()), Gdiplus::UnitPixel, &attributes);
    return true;
}

// The font is looked up per text, so two strings of the same control can end up in different faces
// when one face lacks glyphs.
void CControlUI::DrawText(PaintContext& ctx, const std::wstring& text, const UiRect& area, bool wrap) {
    const TextFont font{ctx.fonts.Get(fontId_, text), ctx.fonts.GetGdi(fontId_, text)};
    PaintTextIn(ctx.g, font, text, area, Style(wrap));
}

// ---- CButtonUI ----------------------------------------------------------------------

CButtonUI::CButtonUI(UiNode& node) : CLabelUI(node) { hAlign_ = HAlign::Center; }

// Button keys are checked first, and anything else goes to the label and base handlers. An
// unparsable hot or pushed colour resets that colour to nullopt.
void CButtonUI::SetAttribute(const std::string& key, const std::string& value) {
    if (Is(key, "normalimage")) normalImage_ = ImageAttr(value);
    else if (Is(key, "hotimage")) hotImage_ = ImageAttr(value);
    else if (Is(key, "pushedimage")) pushedImage_ = ImageAttr(value);
    else if (Is(key, "hotbkcolor")) hotBkColor_ = ParseColor(value);
    else if (Is(key, "pushedbkcolor")) pushedBkColor_ = ParseColor(value);
    else CLabelUI::SetAttribute(key, value);
}

// The pushed colour needs both pushed and hot, matching the state images. When the pointer moves
// off while pushed, the hot colour is used, and when that is unset, bkcolor.
void CButtonUI::PaintBackground(PaintContext& ctx) {
    std::optional<uint32_t> colour = pushed_ && hot_ && pushedBkColor_ ? pushedBkColor_
                                     : (hot_ || pushed_) && hotBkColor_ ? hotBkColor_
                                                                        : bkColor_;
    if (colour && (*colour >> 24) != 0) {
        Gdiplus::SolidBrush brush(ToColor(*colour));
        ctx.g.FillRectangle(&brush, ToRect(node_.bounds));
    }
    DrawImage(ctx, bkImage_, node_.bounds);
}

void CButtonUI::PaintStateImages(PaintContext& ctx) {
    // Pushed shows only while the pointer stays over the button, as a press would.
    if (pushed_ && hot_ && DrawImage(ctx, pushedImage_, node_.bounds)) return;
    // The hot image also serves the pushed-but-not-hot state, and any missing image falls through
    // to the next, down to the normal image.
    if ((hot_ || pushed_) && DrawImage(ctx, hotImage_, node_.bounds)) return;
    DrawImage(ctx, normalImage_, node_.bounds);
}

// ---- COptionUI ----------------------------------------------------------------------

void COptionUI::SetAttribute(const std::string& key, const std::string& value) {
    if (Is(key, "selected")) selected_ = ParseBool(value).value_or(false);
    else if (Is(key, "selectedimage")) selectedImage_ = ImageAttr(value);
    else if (Is(key, "selectedhotimage")) selectedHotImage_ = ImageAttr(value);
    else CButtonUI::SetAttribute(key, value);
}

void COptionUI::Selected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    Redraw();
}

// Every click flips the state and reports a click.
bool COptionUI::OnClick() {
    Selected(!selected_);
    return true;
}

// Selected images take priority only when the skin has them; otherwise the button's hot, pushed or
// normal images show.
void COptionUI::PaintStateImages(PaintContext& ctx) {
    if (selected_) {
        if (hot_ && DrawImage(ctx, selectedHotImage_, node_.bounds)) return;
        if (DrawImage(ctx, selectedImage_, node_.bounds)) return;
    }
    CButtonUI::PaintStateImages(ctx);
}

// ---- CProgressUI --------------------------------------------------------------------

void CProgressUI::SetAttribute(const std::string& key, const std::string& value) {
    // A malformed number keeps the previous value, and these keys store it without checking that
    // value lies within min..max.
    if (Is(key, "min")) min_ = ParseInt(value).value_or(min_);
    else if (Is(key, "max")) max_ = ParseInt(value).value_or(max_);
    else if (Is(key, "value")) value_ = ParseInt(value).value_or(value_);
    else if (Is(key, "foreimage")) foreImage_ = ImageAttr(value);
    else CLabelUI::SetAttribute(key, value);
}

// Out-of-range values are dropped rather than clamped: with a range of 0..100, SetValue(150)
// leaves the bar unchanged.
void CProgressUI::SetValue(int value) {
    if (value == value_ || value < min_ || value > max_) return;
    value_ = value;
    Redraw();
}

UiRect CProgressUI::FilledRect() const {
    UiRect r = node_.bounds;
    // An empty or inverted range gives a zero-width rectangle at the left edge and avoids dividing
    // by zero.
    if (max_ <= min_) return UiRect{r.left, r.top, r.left, r.bottom};
    // The 64-bit product keeps width times value from overflowing int: width 200, min 0, max 100
    // and value 25 give 200*25/100 = 50.
    long long span = static_cast<long long>(r.Width()) * (value_ - min_) / (max_ - min_);
    r.right = r.left + static_cast<int>(span);
    return r;
}

void CProgressUI::PaintStateImages(PaintContext& ctx) {
    UiRect filled = FilledRect();
    if (filled.Width() <= 0 || !foreImage_) return;
    // The fore image is stretched over the filled part only (a dest part is not used).
    ImageSpec whole{foreImage_->file, std::nullopt};
    // The rectangle passed is the filled part, so the image shrinks or grows with the value.
    DrawImage(ctx, whole, filled);
}

// ---- CEditUI ------------------------------------------------------------------------

CEditUI::CEditUI(UiNode& node) : CLabelUI(node) { bkColor_ = 0xFFFFFFFFu; }

// Destroying a parent window also destroys its children, so the handle may already be gone;
// IsWindow checks before DestroyWindow.
CEditUI::~CEditUI() {
    if (edit_ && IsWindow(edit_)) DestroyWindow(edit_);
}

void CEditUI::OnHostWindow(HWND parent) {
    // Created without WS_VISIBLE and with zero size; AfterLayout later gives it its bounds and
    // shows it, starting from the text set so far.
    edit_ = CreateWindowExW(0, L"EDIT", text_.c_str(), WS_CHILD | ES_AUTOHSCROLL | ES_LEFT, 0, 0, 0, 0, parent,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!edit_) {
        LogWin32Error("creating the edit control " + Narrow(name_) + " failed", GetLastError());
        return;
    }
    if (host_) {
        // Typed text may be in any script; pick a face that covers a wide sample.
        HFONT font = host_->NativeFont(fontId_, text_.empty() ? L"Aa" : text_);
        // FALSE asks for no immediate redraw while the window is still hidden.
        if (font) SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
}

// Reads the live native text, since the user may have typed; before the window exists, it returns
// the stored text.
std::wstring CEditUI::GetText() const {
    if (!edit_) return text_;
    int n = GetWindowTextLengthW(edit_);
    // One extra slot holds the terminator GetWindowTextW writes, and the resize drops it; a failed
    // read leaves an empty string.
    std::wstring text(n > 0 ? n + 1 : 1, L'\0');
    int got = GetWindowTextW(edit_, text.data(), static_cast<int>(text.size()));
    text.resize(got > 0 ? got : 0);
    return text;
}

// No comparison or Redraw, because the native control paints its own text. text_ is kept so that a
// window created later starts with it.
void CEditUI::SetText(const std::wstring& text) {
    text_ = text;
    if (edit_ && !SetWindowTextW(edit_, text.c_str()))
        LogWin32Error("setting the text of " + Narrow(name_) + " failed", GetLastError());
}

// Calls AfterLayout directly so the native window shows or hides at once, without waiting for the
// next layout.
void CEditUI::SetVisible(bool visible) {
    CLabelUI::SetVisible(visible);
    AfterLayout();
}

void CEditUI::AfterLayout() {
    if (!edit_) return;
    const UiRect& r = node_.bounds;
    // A hidden control, one under a hidden parent, or one with zero size hides the native window.
    bool shown = IsShown() && r.Width() > 0 && r.Height() > 0;
    if (shown) {
        // The native control has no border of its own; keep a pixel of our background around it.
        int inset = r.Height() > 6 ? 2 : 0;
        MoveWindow(edit_, r.left + inset, r.top + inset, r.Width() - 2 * inset, r.Height() - 2 * inset, TRUE);
    }
    // SW_SHOWNA shows the window without activating it, so focus stays where it was.
    ShowWindow(edit_, shown ? SW_SHOWNA : SW_HIDE);
}

// Made on the first call and cached in brush_. Alpha is dropped when converting ARGB to COLORREF:
// 0xFF336699 gives RGB(0x33,0x66,0x99).
HBRUSH CEditUI::BackgroundBrush() {
    if (!brush_) {
        uint32_t c = bkColor_.value_or(0xFFFFFFFFu);
        brush_.Reset(CreateSolidBrush(RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF)));
    }
    return brush_.Get();
}

// ---- CRichEditUI --------------------------------------------------------------------

CRichEditUI::CRichEditUI(UiNode& node) : CControlUI(node) {
    // These are defaults only; attributes applied later can still change them.
    vAlign_ = VAlign::Top;
    wordBreak_ = true;
}

// ---- factory ------------------------------------------------------------------------

std::unique_ptr<CControlUI> MakeStandardControl(UiNode& node) {
    // Kinds match case-sensitively, unlike attribute keys. Both layout kinds share one class, and
    // an unknown kind gives nullptr.
    const std::string& k = node.kind;
    if (k == "VerticalLayout" || k == "HorizontalLayout") return std::make_unique<CContainerUI>(node);
    if (k == "Control") return std::make_unique<CControlUI>(node);
    if (k == "Label" || k == "Text") return std::make_unique<CLabelUI>(node);
    if (k == "Button") return std::make_unique<CButtonUI>(node);
    if (k == "Option") return std::make_unique<COptionUI>(node);
    if (k == "Progress") return std::make_unique<CProgressUI>(node);
    if (k == "Edit") return std::make_unique<CEditUI>(node);
    if (k == "RichEdit") return std::make_unique<CRichEditUI>(node);
    return nullptr;
}

}  // namespace uikit
