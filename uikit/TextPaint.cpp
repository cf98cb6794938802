/*
 * Draws and measures control text. Text in a script that needs shaping goes through LayOutShaped
 * and DrawShaped when a GDI font handle is present. Otherwise, or when shaping fails, GDI+
 * DrawString and MeasureString are used. FormatFor turns a TextStyle's alignment, wrap and
 * ellipsis settings into the StringFormat both GDI+ paths use. Measuring follows the same routing
 * as painting but never trims, so it reports what the text needs rather than what fits.
 */
#include "uikit/TextPaint.h"

#include <climits>

#include "uikit/ShapedText.h"
#include "uikit/TextLines.h"

namespace uikit {

namespace {

void FormatFor(Gdiplus::StringFormat& format, const TextStyle& style) {
    format.SetAlignment(style.hAlign == HAlign::Center ? Gdiplus::StringAlignmentCenter
                        : style.hAlign == HAlign::Right ? Gdiplus::StringAlignmentFar
                                                        : Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(style.vAlign == VAlign::Center ? Gdiplus::StringAlignmentCenter
                            : style.vAlign == VAlign::Bottom ? Gdiplus::StringAlignmentFar
                                                             : Gdiplus::StringAlignmentNear);
    // Without wrap, GDI+ keeps the text on one line; with wrap and no ellipsis, overflow is
    // trimmed at a word.
    format.SetFormatFlags(style.wrap ? 0 : Gdiplus::StringFormatFlagsNoWrap);
    format.SetTrimming(style.ellipsis ? Gdiplus::StringTrimmingEllipsisCharacter
                                      : (style.wrap ? Gdiplus::StringTrimmingWord : Gdiplus::StringTrimmingNone));
}

// Shaping needs the GDI font handle; without it, even Thai or Arabic text goes through GDI+.
bool Shaped(const TextFont& font, const std::wstring& text) { return font.gdi && NeedsShaping(text); }

}  // namespace

void PaintTextIn(Gdiplus::Graphics& g, const TextFont& font, const std::wstring& text, const UiRect& area,
                 const TextStyle& style) {
    // An empty area or empty text returns before any font is used.
    if (area.Width() <= 0 || area.Height() <= 0 || text.empty()) return;
    if (Shaped(font, text)) {
        if (auto layout = LayOutShaped(font.gdi, text, area.Width(), style.wrap, style.ellipsis);
            layout && DrawShaped(g, font.gdi, *layout, area, style.hAlign, style.vAlign, style.argb))
            return;
        // Logged; GDI+ still shows the text, if with its marks misplaced.
    }
    // With no GDI+ font either, the text is not drawn at all.
    if (!font.plus) return;
    Gdiplus::StringFormat format;
    FormatFor(format, style);
    Gdiplus::SolidBrush brush(Gdiplus::Color(static_cast<Gdiplus::ARGB>(style.argb)));
    const Gdiplus::RectF rect(static_cast<Gdiplus::REAL>(area.left), static_cast<Gdiplus::REAL>(area.top),
                              static_cast<Gdiplus::REAL>(area.Width()), static_cast<Gdiplus::REAL>(area.Height()));
    g.DrawString(text.c_str(), static_cast<INT>(text.size()), font.plus, rect, &format, &brush);
}

std::optional<TextExtent> MeasureTextIn(Gdiplus::Graphics& g, const TextFont& font, const std::wstring& text,
                                        const UiRect& area, const TextStyle& style) {
    if (Shaped(font, text)) {
        // Unwrapped text is laid out against INT_MAX, so the width reported is its natural
        // single-line width.
        const int maxWidth = style.wrap ? area.Width() : INT_MAX;
        // Ellipsis is off, so the layout reports the untrimmed size; if layout fails, control
        // falls through to GDI+.
        if (auto layout = LayOutShaped(font.gdi, text, maxWidth, style.wrap, false))
            return TextExtent{static_cast<float>(layout->Width()), static_cast<float>(layout->Height()),
                              layout->allLaidOut};
    }
    if (!font.plus) return std::nullopt;
    Gdiplus::StringFormat format;
    FormatFor(format, style);
    // FormatFor may have set ellipsis or word trimming; trimming is turned off so MeasureString
    // reports the full need.
    format.SetTrimming(Gdiplus::StringTrimmingNone);
    // Unwrapped text gets a 100000-unit-wide box, and every measurement a 100000-unit-high one, so
    // height never limits the layout.
    const Gdiplus::REAL unlimited = 100000;
    const Gdiplus::RectF room(0, 0, style.wrap ? static_cast<Gdiplus::REAL>(area.Width()) : unlimited, unlimited);
    Gdiplus::RectF needed;
    INT laidOut = 0;
    g.MeasureString(text.c_str(), static_cast<INT>(text.size()), font.plus, room, &format, &needed, &laidOut,
                    nullptr);
    // allLaidOut holds only when GDI+ fitted every UTF-16 unit of the text.
    return TextExtent{needed.Width, needed.Height, laidOut == static_cast<INT>(text.size())};
}

}  // namespace uikit
