// Laying text out in lines from its characters' widths and break opportunities, for the
// scripts the system shapes (see ShapedText.h). Pure: the widths and break rules come from
// the system's script processor, the decisions are made here.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace uikit {

// Whether the text holds a script whose letters take their shape or their marks' places
// from their neighbours (Thai and Lao, the Indic scripts, Arabic, Hebrew, Tibetan,
// Myanmar, Khmer, combining marks): such text is drawn through the system's shaping.
bool NeedsShaping(std::wstring_view text);

// The paragraphs of a text: split at line feeds, carriage returns dropped.
std::vector<std::wstring> SplitParagraphs(std::wstring_view text);

// What the script processor says of one character.
struct CharBreak {
    bool softBreakBefore = false;  // a line may start at this character
    bool whiteSpace = false;       // left out of a line's width at its end and its start
    bool charStop = true;          // a cluster starts here (a forced break may fall here)
};

// A line: characters [begin, end) of the paragraph, trailing white space left out.
struct LineSpan {
    size_t begin = 0, end = 0;
    bool operator==(const LineSpan&) const = default;
};

// The width of characters [begin, end) drawn as one line. Shaped text is narrower or
// wider than the sum of its characters' widths, so lines are measured whole.
using SpanWidth = std::function<long long(size_t begin, size_t end)>;

// Fills lines greedily up to maxWidth at the break opportunities. A word wider than a
// line is cut between clusters (never inside one); a cluster wider than the line still
// gets a line of its own. `breaks` has one entry per character. An empty paragraph is one
// empty line.
std::vector<LineSpan> BreakLines(const std::vector<CharBreak>& breaks, const SpanWidth& width, int maxWidth);

// How many characters of a line are kept before an ellipsis of ellipsisWidth so that both
// fit maxWidth: all of them when the line fits as it is; cut between clusters, trailing
// white space dropped.
size_t EllipsisKeep(const std::vector<CharBreak>& breaks, const SpanWidth& width, int maxWidth, int ellipsisWidth);

}  // namespace uikit
