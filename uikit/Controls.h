// The controls of a layout. Each wraps one node of the parsed layout (which holds its
// layout parameters and, after layout, its bounds) and adds what it shows and how it
// reacts. Text is UTF-16; a control marked "resourcetext" keeps a text id and shows the
// locale text of that id. UI thread only.
#pragma once

#include <windows.h>
#include "uikit/GdiplusInclude.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uikit/AttrParse.h"
#include "uikit/LayoutDoc.h"
#include "uikit/TextPaint.h"
#include "uikit/Win32Owners.h"

namespace uikit {

class CControlUI;
class ImageCache;
class FontProvider;

// What a control needs from the window that holds it.
class IControlHost {
public:
    virtual ~IControlHost() = default;
    virtual void Invalidate() = 0;
    virtual void NeedLayout() = 0;
    virtual std::wstring ResourceText(const std::wstring& id, const std::wstring& kind) = 0;
    virtual bool StartTimer(CControlUI* control, UINT id, UINT periodMs) = 0;
    virtual void StopTimer(CControlUI* control, UINT id) = 0;
    virtual void FocusControl(CControlUI* control) = 0;
    virtual CControlUI* FocusedControl() const = 0;
    virtual HFONT NativeFont(int fontId, const std::wstring& text) = 0;
};

// How a control's shown text sits in it, measured with the font it is drawn in.
struct TextFit {
    std::wstring text;
    std::wstring face;     // the face the text is drawn with
    float fontSize = 0;    // pixels
    bool bold = false;
    bool covered = true;   // the face has a glyph for every character
    bool fits = true;      // drawn whole: every character laid out, within the text area
    float neededWidth = 0, neededHeight = 0;
    UiRect area;           // where it is laid out, in the window
    bool wrapped = false;  // may take further lines
};

struct PaintContext {
    Gdiplus::Graphics& g;
    ImageCache& images;
    FontProvider& fonts;
};

class CControlUI {
public:
    explicit CControlUI(UiNode& node);
    virtual ~CControlUI() = default;
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    // Applies the node's resolved attributes in order (later ones win).
    void ApplyAttributes();
    virtual void SetAttribute(const std::string& key, const std::string& value);

    void Attach(IControlHost* host, CControlUI* parent);
    std::vector<std::unique_ptr<CControlUI>>& Children() { return children_; }
    CControlUI* Parent() const { return parent_; }
    UiNode& Node() { return node_; }
    const std::wstring& GetName() const { return name_; }
    const std::string& GetKind() const { return node_.kind; }

    // The text as set (a text id for resource-text controls) and as shown.
    virtual std::wstring GetText() const { return text_; }
    virtual void SetText(const std::wstring& text);
    std::wstring GetShownText() const;
    std::wstring GetToolTip() const;
    void SetToolTip(const std::wstring& tip) { toolTip_ = tip; }

    bool IsVisible() const { return node_.visible; }
    // Visible and so are all its parents.
    bool IsShown() const;
    virtual void SetVisible(bool visible);
    void SetFocus();
    bool IsFocused() const;
    void SetBkImage(const std::wstring& path);
    void SetBkColor(uint32_t argb);
    void SetTextColor(uint32_t argb);
    UiRect GetPos() const { return node_.bounds; }

    bool SetTimer(UINT id, UINT periodMs);
    void KillTimer(UINT id);

    // Input (the window decides which control is hot, pushed or focused).
    virtual bool IsClickable() const { return false; }
    void SetHot(bool hot);
    void SetPushed(bool pushed);
    bool IsHot() const { return hot_; }
    bool IsPushed() const { return pushed_; }
    // A completed click: returns true when a "click" notification should go out.
    virtual bool OnClick() { return IsClickable(); }

    // Draws the control and then its children.
    void Paint(PaintContext& ctx);
    // Measures the shown text as PaintText would draw it; nullopt without text, or when a
    // native control draws it.
    virtual std::optional<TextFit> MeasureShownText(PaintContext& ctx) const;
    // Called after layout: native children follow their bounds and visibility.
    virtual void AfterLayout() {}
    virtual void OnHostWindow(HWND) {}

protected:
    virtual void PaintBackground(PaintContext& ctx);
    virtual void PaintStateImages(PaintContext&) {}
    virtual void PaintText(PaintContext& ctx);
    void PaintBorder(PaintContext& ctx);
    // Draws an image of the skin into the control: into its dest rectangle, or stretched
    // over the given rectangle. Returns false when the image is missing (nothing drawn).
    bool DrawImage(PaintContext& ctx, const std::optional<ImageSpec>& source, const UiRect& area);
    void DrawText(PaintContext& ctx, const std::wstring& text, const UiRect& area, bool wrap);
    // The area inside the text padding, and how text is laid out in it.
    UiRect TextArea() const;
    TextStyle Style(bool wrap) const;
    IControlHost* Host() const { return host_; }
    void Redraw();

    UiNode& node_;
    IControlHost* host_ = nullptr;
    CControlUI* parent_ = nullptr;
    std::vector<std::unique_ptr<CControlUI>> children_;

    std::wstring name_;
    std::wstring text_;
    std::wstring toolTip_;
    bool resourceText_ = false;
    bool endEllipsis_ = false;
    bool wordBreak_ = false;  // wraps onto further lines instead of running past the bounds
    bool hot_ = false;
    bool pushed_ = false;
    std::optional<uint32_t> bkColor_;
    std::optional<ImageSpec> bkImage_;
    uint32_t textColor_ = 0xFF000000u;
    int fontId_ = -1;
    HAlign hAlign_ = HAlign::Left;
    VAlign vAlign_ = VAlign::Center;
    UiRect textPadding_;
    int borderSize_ = 0;
    uint32_t borderColor_ = 0xFF000000u;
};

// Vertical and horizontal layouts: containers; the layout engine places their children.
class CContainerUI : public CControlUI {
public:
    using CControlUI::CControlUI;
};

class CLabelUI : public CControlUI {
public:
    using CControlUI::CControlUI;
};

// Clickable; state images for normal, hot and pushed, optional hot and pushed colours.
class CButtonUI : public CLabelUI {
public:
    explicit CButtonUI(UiNode& node);
    void SetAttribute(const std::string& key, const std::string& value) override;
    bool IsClickable() const override { return true; }

protected:
    void PaintBackground(PaintContext& ctx) override;
    void PaintStateImages(PaintContext& ctx) override;

    std::optional<ImageSpec> normalImage_, hotImage_, pushedImage_;
    std::optional<uint32_t> hotBkColor_, pushedBkColor_;
};

// A button that toggles its selected state on each click.
class COptionUI : public CButtonUI {
public:
    using CButtonUI::CButtonUI;
    void SetAttribute(const std::string& key, const std::string& value) override;
    bool IsSelected() const { return selected_; }
    void Selected(bool selected);
    bool OnClick() override;

protected:
    void PaintStateImages(PaintContext& ctx) override;

    bool selected_ = false;
    std::optional<ImageSpec> selectedImage_, selectedHotImage_;
};

// A horizontal bar: background, then the fore image stretched over the filled part.
class CProgressUI : public CLabelUI {
public:
    using CLabelUI::CLabelUI;
    void SetAttribute(const std::string& key, const std::string& value) override;
    int GetValue() const { return value_; }
    int GetMinValue() const { return min_; }
    int GetMaxValue() const { return max_; }
    // Ignored when equal to the current value or outside min..max.
    void SetValue(int value);
    // The filled rectangle for the current value.
    UiRect FilledRect() const;

protected:
    void PaintStateImages(PaintContext& ctx) override;

    int min_ = 0, max_ = 100, value_ = 0;
    std::optional<ImageSpec> foreImage_;
};

// A native single-line EDIT child over the control's bounds.
class CEditUI : public CLabelUI {
public:
    explicit CEditUI(UiNode& node);
    ~CEditUI() override;
    std::wstring GetText() const override;
    void SetText(const std::wstring& text) override;
    void SetVisible(bool visible) override;
    void AfterLayout() override;
    void OnHostWindow(HWND parent) override;
    HWND NativeHandle() const { return edit_; }
    HBRUSH BackgroundBrush();
    uint32_t TextColor() const { return textColor_; }

protected:
    void PaintText(PaintContext&) override {}  // the native control draws its text
    std::optional<TextFit> MeasureShownText(PaintContext&) const override { return std::nullopt; }

private:
    HWND edit_ = nullptr;
    GdiBrush brush_;
};

// Multi-line, word-wrapping, read-only text (what the message box shows).
class CRichEditUI : public CControlUI {
public:
    explicit CRichEditUI(UiNode& node);
};

// Makes the control for a node of a kind this toolkit knows, or nullptr.
std::unique_ptr<CControlUI> MakeStandardControl(UiNode& node);

}  // namespace uikit
