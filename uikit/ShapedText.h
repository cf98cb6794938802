// Text laid out and drawn by the system's script processor (Uniscribe): it shapes each
// line (Thai vowels and tone marks placed by their neighbours) and says where a line may
// break. The lines are drawn into a coverage mask, which is then painted in the text's
// colour, so the text keeps its alpha on a layered window. UI thread only.
#pragma once

#include <windows.h>
#include "uikit/GdiplusInclude.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uikit/AttrParse.h"
#include "uikit/Geometry.h"

namespace uikit {

struct ShapedLines {
    std::vector<std::wstring> lines;
    std::vector<int> widths;  // each line's shaped width, pixels
    int lineHeight = 0;
    bool allLaidOut = true;   // false when an ellipsis cut a line

    int Width() const;
    int Height() const { return lineHeight * static_cast<int>(lines.size()); }
};

// Lays the text out in the font: wrapped at maxWidth when wrap, else one line per
// paragraph, cut with an ellipsis at maxWidth when ellipsis. nullopt when the system cannot
// analyse the text (logged).
std::optional<ShapedLines> LayOutShaped(HFONT font, std::wstring_view text, int maxWidth, bool wrap, bool ellipsis);

// Draws the lines into the area, clipped to it, each line aligned on its own and the block
// aligned vertically, in argb. False when nothing could be drawn (logged).
bool DrawShaped(Gdiplus::Graphics& g, HFONT font, const ShapedLines& layout, const UiRect& area, HAlign hAlign,
                VAlign vAlign, uint32_t argb);

}  // namespace uikit
