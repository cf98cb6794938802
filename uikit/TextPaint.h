// Drawing and measuring a control's text. Text in a script the system must shape (see
// NeedsShaping) goes through the system's script processor: GDI+ lays such text out by
// itself and, under Wine, leaves Thai tone marks at a fixed height over letters that have
// no upper vowel. Everything else is drawn by GDI+. UI thread only.
#pragma once

#include <windows.h>
#include "uikit/GdiplusInclude.h"

#include <cstdint>
#include <optional>
#include <string>

#include "uikit/AttrParse.h"
#include "uikit/Geometry.h"

namespace uikit {

struct TextStyle {
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wrap = false;      // onto further lines at the area's width
    bool ellipsis = false;  // a cut line ends in an ellipsis
    uint32_t argb = 0xFF000000;
};

// The same font twice: for GDI+ and for the system's shaping (same face, size, weight).
struct TextFont {
    Gdiplus::Font* plus = nullptr;
    HFONT gdi = nullptr;
};

// What a text needs laid out in an area: its width (unbounded unless wrapped) and height,
// and whether every character was laid out.
struct TextExtent {
    float width = 0, height = 0;
    bool allLaidOut = true;
};

void PaintTextIn(Gdiplus::Graphics& g, const TextFont& font, const std::wstring& text, const UiRect& area,
                 const TextStyle& style);
// Without trimming: what the text needs, to set against what the area has.
std::optional<TextExtent> MeasureTextIn(Gdiplus::Graphics& g, const TextFont& font, const std::wstring& text,
                                        const UiRect& area, const TextStyle& style);

}  // namespace uikit
