/*
 * Lays out and draws text with Uniscribe's ScriptString functions. LayOutShaped splits the text
 * into paragraphs and analyses each one on a memory DC that has the font selected. It turns the
 * per-character break attributes into CharBreaks and passes them, with a width callback, to
 * BreakLines or EllipsisKeep. Each resulting line is then stored with its shaped width. DrawShaped
 * analyses each line again on a fresh DC, draws it white into a 32-bit DIB, and turns each pixel's
 * grey into the alpha of the requested colour before handing a GDI+ bitmap to the Graphics.
 */
#include "uikit/ShapedText.h"

#include <usp10.h>

#include <algorithm>
#include <cstring>

#include "uikit/TextLines.h"
#include "uikit/UiLog.h"
#include "uikit/Win32Owners.h"

namespace uikit {

namespace {

// A memory DC with the font selected, where texts are analysed (and drawn: an analysis
// draws on the DC it was made on).
class FontDc {
public:
    // When the DC cannot be created no font is selected and Get returns null, which every caller
    // checks. Members are destroyed in reverse order, so font_ is deselected before dc_ is
    // deleted.
    explicit FontDc(HFONT font) : dc_(CreateCompatibleDC(nullptr)) {
        if (!dc_) LogWin32Error("CreateCompatibleDC failed", GetLastError());
        else font_.emplace(dc_.Get(), font);
    }
    HDC Get() const { return dc_.Get(); }

private:
    MemoryDc dc_;
    std::optional<SelectedObject> font_;
};

ScriptString Analyse(HDC dc, std::wstring_view text) {
    SCRIPT_STRING_ANALYSIS analysis = nullptr;
    const int length = static_cast<int>(text.size());
    // The glyph buffer Uniscribe's documentation recommends.
    const HRESULT result = ScriptStringAnalyse(dc, text.data(), length, length * 3 / 2 + 16, -1,
                                               SSA_GLYPHS | SSA_BREAK | SSA_FALLBACK, 0, nullptr, nullptr, nullptr, nullptr,
                                               nullptr, &analysis);
    if (FAILED(result)) {
        LogWin32Error("ScriptStringAnalyse failed", static_cast<unsigned long>(result));
        // Callers test the empty ScriptString and give up.
        return ScriptString();
    }
    return ScriptString(analysis);
}

int ShapedWidth(HDC dc, std::wstring_view text) {
    // An empty text is 0 wide and needs no analysis; a failed analysis also counts as 0.
    if (text.empty()) return 0;
    ScriptString analysis = Analyse(dc, text);
    if (!analysis) return 0;
    const SIZE* size = ScriptString_pSize(analysis.Get());
    return size ? static_cast<int>(size->cx) : 0;
}

// One paragraph's lines, appended to `out`. False when it could not be analysed.
bool LayOutParagraph(HDC dc, const std::wstring& paragraph, int maxWidth, bool wrap, bool ellipsis,
                     ShapedLines& out) {
    // An empty paragraph still adds one empty line of width 0, so a blank line keeps its height.
    if (paragraph.empty()) {
        out.lines.emplace_back();
        out.widths.push_back(0);
        return true;
    }
    ScriptString analysis = Analyse(dc, paragraph);
    if (!analysis) return false;
    const size_t n = paragraph.size();
    const SCRIPT_LOGATTR* attributes = ScriptString_pLogAttr(analysis.Get());
    if (!attributes) {
        Log(LogLevel::Error, "ScriptString_pLogAttr failed");
        return false;
    }
    std::vector<CharBreak> breaks(n);
    for (size_t i = 0; i < n; ++i)
        breaks[i] = CharBreak{attributes[i].fSoftBreak != 0, attributes[i].fWhiteSpace != 0,
                              attributes[i].fCharStop != 0};
    // Each span is measured by a fresh analysis of that substring, so the width includes any
    // shaping across the whole span.
    const SpanWidth width = [&](size_t begin, size_t end) -> long long {
        return ShapedWidth(dc, std::wstring_view(paragraph).substr(begin, end - begin));
    };
    std::vector<LineSpan> spans;
    if (wrap) {
        spans = BreakLines(breaks, width, maxWidth);
    } else if (ellipsis) {
        const std::wstring mark = L"\x2026";
        const size_t keep = EllipsisKeep(breaks, width, maxWidth, ShapedWidth(dc, mark));
        // keep equal to n means the whole paragraph fits and is laid out uncut. Otherwise only
        // this one line is added: the first keep characters followed by the ellipsis.
        if (keep < n) {
            std::wstring line = paragraph.substr(0, keep) + mark;
            out.widths.push_back(ShapedWidth(dc, line));
            out.lines.push_back(std::move(line));
            out.allLaidOut = false;
            return true;
        }
        spans.push_back(LineSpan{0, n});
    } else {
        spans.push_back(LineSpan{0, n});
    }
    for (const LineSpan& span : spans) {
        std::wstring line = paragraph.substr(span.begin, span.end - span.begin);
        out.widths.push_back(ShapedWidth(dc, line));
        out.lines.push_back(std::move(line));
    }
    return true;
}

}  // namespace

int ShapedLines::Width() const {
    int width = 0;
    for (int w : widths) width = std::max(width, w);
    return width;
}

std::optional<ShapedLines> LayOutShaped(HFONT font, std::wstring_view text, int maxWidth, bool wrap, bool ellipsis) {
    FontDc dc(font);
    if (!font || !dc.Get()) return std::nullopt;
    ShapedLines layout;
    TEXTMETRICW metrics{};
    if (!GetTextMetricsW(dc.Get(), &metrics)) {
        LogWin32Error("GetTextMetricsW failed", GetLastError());
        return std::nullopt;
    }
    // Example: tmHeight 16 and tmExternalLeading 2 give 18 pixels from one line's top to the next.
    layout.lineHeight = static_cast<int>(metrics.tmHeight + metrics.tmExternalLeading);
    for (const std::wstring& paragraph : SplitParagraphs(text))
        if (!LayOutParagraph(dc.Get(), paragraph, maxWidth, wrap, ellipsis, layout)) return std::nullopt;
    return layout;
}

bool DrawShaped(Gdiplus::Graphics& g, HFONT font, const ShapedLines& layout, const UiRect& area, HAlign hAlign,
                VAlign vAlign, uint32_t argb) {
    const int width = area.Width(), height = area.Height();
    // An empty area counts as success with nothing drawn.
    if (width <= 0 || height <= 0) return true;
    FontDc dc(font);
    if (!dc.Get()) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so pixel i of the buffer is row i / width, counted
    // from the top.
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    GdiBitmap mask(CreateDIBSection(dc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!mask || !bits) {
        LogWin32Error("CreateDIBSection failed", GetLastError());
        return false;
    }
    {
        SelectedObject selected(dc.Get(), mask.Get());
        // Zeroing the DIB leaves untouched pixels at coverage 0, which become fully transparent
        // below.
        std::memset(bits, 0, static_cast<size_t>(width) * height * 4);
        SetTextColor(dc.Get(), RGB(255, 255, 255));
        SetBkMode(dc.Get(), TRANSPARENT);
        const int block = layout.Height();
        // When the block is taller than the area, Center and Bottom give a negative top; lines
        // that fall wholly outside are skipped below, and partly visible ones are clipped by the
        // bitmap.
        const int top = vAlign == VAlign::Top ? 0 : vAlign == VAlign::Center ? (height - block) / 2 : height - block;
        for (size_t i = 0; i < layout.lines.size(); ++i) {
            // A skipped empty line still takes its row, since y comes from the index i.
            if (layout.lines[i].empty()) continue;
            const int lineWidth = layout.widths[i];
            const int x = hAlign == HAlign::Left ? 0 : hAlign == HAlign::Center ? (width - lineWidth) / 2
                                                                               : width - lineWidth;
            const int y = top + static_cast<int>(i) * layout.lineHeight;
            if (y >= height || y + layout.lineHeight <= 0) continue;
            ScriptString analysis = Analyse(dc.Get(), layout.lines[i]);
            if (!analysis) return false;
            const HRESULT result = ScriptStringOut(analysis.Get(), x, y, 0, nullptr, 0, 0, FALSE);
            if (FAILED(result)) {
                LogWin32Error("ScriptStringOut failed", static_cast<unsigned long>(result));
                return false;
            }
        }
        // GDI may batch drawing calls, so it is flushed before the DIB memory is read directly.
        GdiFlush();
    }
    // The mask's grey is the ink's coverage: the text colour with that share of its alpha.
    const uint32_t alpha = argb >> 24, colour = argb & 0x00FFFFFFu;
    const auto* coverage = static_cast<const uint32_t*>(bits);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t c = coverage[i];
        // The brightest channel is taken, since the three channels can carry different coverage.
        const uint32_t ink = std::max({c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF});
        // The colour stays at full strength, and only the alpha is scaled by the coverage.
        // Example: a text alpha of 128 with ink 255 gives 128; with ink 128 it gives 128 * 128 /
        // 255 = 64.
        if (ink) pixels[i] = ((ink * alpha / 255) << 24) | colour;
    }
    // This constructor uses pixels as its buffer without copying, so pixels, which is declared
    // earlier, must outlive the bitmap and does.
    Gdiplus::Bitmap ink(width, height, width * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(pixels.data()));
    return g.DrawImage(&ink, area.left, area.top, width, height) == Gdiplus::Ok;
}

}  // namespace uikit
