// Lines of shaped text: where they break, and where an ellipsis cuts one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uikit/TextLines.h"

namespace {

// A paragraph written as the script processor would describe it: a letter is 10 px wide,
// a blank 5 px (white space, a line may start after it), '|' a break opportunity without a
// blank (as between Thai words), an upper-case letter a mark 0 px wide that joins the
// cluster before it.
struct Paragraph {
    std::string chars;
    std::vector<int> advances;
    std::vector<uikit::CharBreak> breaks;
};

Paragraph Parse(const std::string& pattern) {
    Paragraph p;
    bool breakNext = false;
    for (char c : pattern) {
        if (c == '|') {
            breakNext = true;
            continue;
        }
        uikit::CharBreak b;
        const bool mark = c >= 'A' && c <= 'Z';
        b.whiteSpace = c == ' ';
        b.charStop = !mark;
        b.softBreakBefore = breakNext || (!p.chars.empty() && p.chars.back() == ' ' && c != ' ');
        breakNext = false;
        p.chars.push_back(c);
        p.advances.push_back(c == ' ' ? 5 : mark ? 0 : 10);
        p.breaks.push_back(b);
    }
    return p;
}

// The line's width as drawn: the sum of its characters' (shaping is tried in the window
// tests), counted so that a line is known to be measured whole.
uikit::SpanWidth Width(const Paragraph& p) {
    return [&p](size_t begin, size_t end) {
        EXPECT_LE(begin, end);
        EXPECT_LE(end, p.advances.size());
        long long w = 0;
        for (size_t i = begin; i < end; ++i) w += p.advances[i];
        return w;
    };
}

std::vector<std::string> Lines(const std::string& pattern, int maxWidth) {
    const Paragraph p = Parse(pattern);
    std::vector<std::string> lines;
    for (const uikit::LineSpan& span : uikit::BreakLines(p.breaks, Width(p), maxWidth))
        lines.push_back(p.chars.substr(span.begin, span.end - span.begin));
    return lines;
}

using Strings = std::vector<std::string>;

TEST(TextLines, LinesBreakAtTheLastOpportunityThatFits) {
    struct Case { const char* what; const char* pattern; int width; Strings lines; };
    const Case cases[] = {
        {"fits on one line", "ab cd", 45, {"ab cd"}},
        {"breaks at the blank", "ab cd", 44, {"ab", "cd"}},
        {"trailing blank not counted", "ab cd ", 45, {"ab cd"}},
        {"blanks at a break dropped", "ab   cd", 20, {"ab", "cd"}},
        {"greedy: as much as fits", "ab cd ef gh", 69, {"ab cd", "ef gh"}},
        {"break between words without a blank", "abc|def|gh", 60, {"abcdef", "gh"}},
        {"word wider than the line cut between clusters", "abcdef", 25, {"ab", "cd", "ef"}},
        {"never inside a cluster", "aBbCcD", 15, {"aB", "bC", "cD"}},
        {"a cluster wider than the line still shown", "abc", 5, {"a", "b", "c"}},
        {"long word after a short one", "a bcdef", 30, {"a", "bcd", "ef"}},
        {"empty paragraph", "", 100, {""}},
        {"blanks only", "   ", 100, {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(Lines(c.pattern, c.width), c.lines) << c.what;
}

TEST(TextLines, ALineIsMeasuredWholeNotAsTheSumOfItsCharacters) {
    // Shaping makes "ab cd" 6 px wider than its characters: it no longer fits 45.
    const Paragraph p = Parse("ab cd");
    const uikit::SpanWidth shaped = [&](size_t begin, size_t end) {
        return Width(p)(begin, end) + (end - begin > 2 ? 6 : 0);
    };
    const std::vector<uikit::LineSpan> lines = uikit::BreakLines(p.breaks, shaped, 45);
    EXPECT_EQ(lines, (std::vector<uikit::LineSpan>{{0, 2}, {3, 5}}));
    EXPECT_EQ(uikit::EllipsisKeep(p.breaks, shaped, 45, 8), 2u);
}

TEST(TextLines, AnEllipsisKeepsWhatFitsBeforeIt) {
    struct Case { const char* what; const char* pattern; int width; size_t keep; };
    const Case cases[] = {
        {"the whole line fits", "abcd", 40, 4},
        {"cut with room for the mark", "abcdef", 40, 3},    // 30 + 8
        {"not inside a cluster", "abCdef", 25, 1},          // "abC" is 20 + 8 > 25
        {"blank before the cut dropped", "ab cdef", 40, 2},  // "ab " -> "ab"
        {"nothing fits beside the mark", "abc", 5, 0},
    };
    for (const Case& c : cases) {
        const Paragraph p = Parse(c.pattern);
        EXPECT_EQ(uikit::EllipsisKeep(p.breaks, Width(p), c.width, 8), c.keep) << c.what;
    }
}

TEST(TextLines, OnlyScriptsThatNeedShapingGoToTheSystem) {
    struct Case { const wchar_t* text; bool shaped; };
    const Case cases[] = {
        {L"Install", false},
        {L"Установить", false},
        {L"安装 설치", false},
        {L"Cài đặt", false},  // precomposed Vietnamese
        {L"ตำแหน่ง", true},
        {L"Error 7: ข้อผิดพลาด", true},
        {L"e\x0301", true},  // a combining accent
        {L"\x0645\x0631\x062D\x0628\x0627", true},  // Arabic
    };
    for (const Case& c : cases) EXPECT_EQ(uikit::NeedsShaping(c.text), c.shaped) << testing::PrintToString(std::wstring(c.text));
}

TEST(TextLines, ParagraphsSplitAtLineFeeds) {
    EXPECT_EQ(uikit::SplitParagraphs(L"a\r\nb\n\nc"), (std::vector<std::wstring>{L"a", L"b", L"", L"c"}));
    EXPECT_EQ(uikit::SplitParagraphs(L""), (std::vector<std::wstring>{L""}));
}

}  // namespace
