/*
 * Decides where lines break and where an ellipsis cuts, using one CharBreak per character and a
 * width function supplied by the caller. It also tells which text needs shaping and splits text
 * into paragraphs. BreakLines and EllipsisKeep both measure spans from a start index, with
 * trailing white space trimmed by TrimEnd, so spaces at a line's end never count toward its width.
 * Callers split text with SplitParagraphs and build the break flags for one paragraph before
 * calling either.
 */
#include "uikit/TextLines.h"


namespace uikit {

bool NeedsShaping(std::wstring_view text) {
    for (wchar_t c : text) {
        // Each UTF-16 unit is tested on its own; surrogate halves lie outside every range, so
        // characters beyond the basic plane never trigger shaping.
        const unsigned u = c;
        if ((u >= 0x0300 && u <= 0x036F) ||  // combining marks
            (u >= 0x0590 && u <= 0x08FF) ||  // Hebrew, Arabic, Syriac, Thaana, N'Ko
            (u >= 0x0900 && u <= 0x0DFF) ||  // Indic scripts, Sinhala
            (u >= 0x0E00 && u <= 0x0FFF) ||  // Thai, Lao, Tibetan
            (u >= 0x1000 && u <= 0x109F) ||  // Myanmar
            (u >= 0x1780 && u <= 0x17FF) ||  // Khmer
            (u >= 0xFB1D && u <= 0xFDFF) ||  // Hebrew and Arabic presentation forms
            (u >= 0xFE70 && u <= 0xFEFF))
            return true;
    }
    return false;
}

std::vector<std::wstring> SplitParagraphs(std::wstring_view text) {
    // Starts with one empty paragraph, so empty text gives one paragraph and a trailing line feed
    // gives a final empty one: "a\r\nb\n" gives "a", "b", "".
    std::vector<std::wstring> paragraphs(1);
    for (wchar_t c : text) {
        if (c == L'\n') paragraphs.emplace_back();
        else if (c != L'\r') paragraphs.back().push_back(c);
    }
    return paragraphs;
}

namespace {

size_t TrimEnd(const std::vector<CharBreak>& breaks, size_t begin, size_t end) {
    while (end > begin && breaks[end - 1].whiteSpace) --end;
    return end;
}

}  // namespace

std::vector<LineSpan> BreakLines(const std::vector<CharBreak>& breaks, const SpanWidth& spanWidth, int maxWidth) {
    const size_t n = breaks.size();
    if (n == 0) return {LineSpan{}};
    // Each candidate line is measured whole from its start, because shaped widths are not sums of
    // character widths.
    auto width = [&](size_t begin, size_t end) { return spanWidth(begin, TrimEnd(breaks, begin, end)); };
    std::vector<LineSpan> lines;
    size_t start = 0;
    while (start < n) {
        size_t best = start;
        // b == n stands for the paragraph's end, which is always a break opportunity.
        for (size_t b = start + 1; b <= n; ++b) {
            if (b < n && !breaks[b].softBreakBefore) continue;
            // The first break opportunity that overflows ends the search; best keeps the last one
            // that fit.
            if (width(start, b) > maxWidth) break;
            best = b;
        }
        if (best == start) {
            // No break opportunity fits: cut between clusters, at least one cluster a line.
            for (size_t b = start + 1; b <= n; ++b) {
                if (b < n && !breaks[b].charStop) continue;
                // The first cluster is always taken, even if too wide, so each pass advances at
                // least one character and the loop ends.
                if (best != start && width(start, b) > maxWidth) break;
                best = b;
            }
        }
        lines.push_back(LineSpan{start, TrimEnd(breaks, start, best)});
        start = best;
        while (start < n && breaks[start].whiteSpace) ++start;
    }
    if (lines.empty()) lines.push_back(LineSpan{});  // white space only
    return lines;
}

size_t EllipsisKeep(const std::vector<CharBreak>& breaks, const SpanWidth& width, int maxWidth, int ellipsisWidth) {
    const size_t n = breaks.size();
    // If the whole line fits with trailing white space ignored, all n characters are kept and no
    // ellipsis is needed.
    if (width(0, TrimEnd(breaks, 0, n)) <= maxWidth) return n;
    size_t keep = 0;
    // Tries each cluster start as a cut and keeps the last prefix that leaves room for the
    // ellipsis, or 0 if none does. Example: maxWidth 100, ellipsis 10, prefix widths 40, 85, 95:
    // 50 and 95 fit, 105 does not, so the 85-wide prefix is kept.
    for (size_t b = 1; b < n; ++b) {
        if (!breaks[b].charStop) continue;
        const size_t end = TrimEnd(breaks, 0, b);
        if (width(0, end) + ellipsisWidth > maxWidth) break;
        keep = end;
    }
    return keep;
}

}  // namespace uikit
