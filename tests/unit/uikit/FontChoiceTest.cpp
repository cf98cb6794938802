// Which face a text is drawn in when the requested one cannot draw it.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "uikit/FontChoice.h"

namespace {

// Faces of a Debian test prefix and the scripts each covers.
const std::map<std::string, std::set<std::string>> kFaces = {
    {"Arial", {"latin", "cyrillic"}},  // Liberation Sans under Wine
    {"DejaVu Sans", {"latin", "cyrillic", "vietnamese"}},
    {"WenQuanYi Micro Hei", {"latin", "han", "hangul"}},
    {"Loma", {"latin", "thai"}},
};

std::string Choose(const std::string& requested, std::set<std::string> scripts) {
    return uikit::ChooseFace(requested, [&](const std::string& face) {
        auto it = kFaces.find(face);
        if (it == kFaces.end()) return false;  // not installed
        for (const auto& s : scripts)
            if (!it->second.count(s)) return false;
        return true;
    });
}

TEST(FontChoice, TheFirstFaceThatCoversTheWholeTextWins) {
    struct Case { const char* what; const char* requested; std::set<std::string> scripts; const char* face; };
    const Case cases[] = {
        {"english in arial", "Arial", {"latin"}, "Arial"},
        {"russian in arial", "Arial", {"cyrillic"}, "Arial"},
        {"chinese", "Arial", {"han"}, "WenQuanYi Micro Hei"},
        {"mixed english and chinese", "Arial", {"latin", "han"}, "WenQuanYi Micro Hei"},
        {"korean", "Arial", {"hangul"}, "WenQuanYi Micro Hei"},
        {"thai", "Arial", {"thai"}, "Loma"},
        {"vietnamese", "Arial", {"vietnamese"}, "DejaVu Sans"},
        {"missing face, english", "Nonexistent", {"latin"}, "DejaVu Sans"},
        {"nobody covers it", "Arial", {"han", "thai"}, "Arial"},
        {"fallback asked for itself", "WenQuanYi Micro Hei", {"han"}, "WenQuanYi Micro Hei"},
    };
    for (const Case& c : cases) EXPECT_EQ(Choose(c.requested, c.scripts), c.face) << c.what;
}

// Ranges as a face's character map lists them under Wine: the Hangul block in one range,
// then one of its syllables again (U+D30C) further down the list.
TEST(GlyphCoverage, OverlappingRangesStillCoverEveryCharacterOfEach) {
    const uikit::GlyphCoverage hangul({{0x20, 0x7E}, {0xAC00, 0xD7A3}, {0xD30C, 0xD30C}, {0x3131, 0x318E}});
    const struct {
        wchar_t c;
        bool covered;
    } cases[] = {
        {L'A', true},   {0x1F, false},  {0x7F, false},  {0xAC00, true}, {0xD30B, true},
        {0xD30C, true}, {0xD655, true},  // after the nested range: lost to the search before
        {0xD7A3, true}, {0xD7A4, false}, {0x3130, false}, {0x318E, true}, {0xFFFF, false},
    };
    for (const auto& c : cases) EXPECT_EQ(hangul.Covers(c.c), c.covered) << std::hex << static_cast<unsigned>(c.c);
    // The exit question and the error text in Korean: both reach past U+D30C.
    EXPECT_TRUE(hangul.CoversText(L"Zintaro \uC124\uCE58\uB97C \uC911\uB2E8\uD558\uC2DC\uACA0\uC2B5\uB2C8\uAE4C?"));
    EXPECT_TRUE(hangul.CoversText(L"\uD655\uC778\r\n"));  // control characters need no glyph
    EXPECT_FALSE(hangul.CoversText(L"\uD655\u0E01"));      // one Thai letter is enough to fail
}

TEST(GlyphCoverage, AdjacentUnorderedAndEmptyRanges) {
    const uikit::GlyphCoverage coverage({{0x300, 0x3FF}, {0x100, 0x1FF}, {0x200, 0x2FF}, {0x500, 0x4FF}});
    EXPECT_TRUE(coverage.Covers(0x100));
    EXPECT_TRUE(coverage.Covers(0x2FF));
    EXPECT_TRUE(coverage.Covers(0x3FF));
    EXPECT_FALSE(coverage.Covers(0x400));
    EXPECT_FALSE(coverage.Covers(0x500));  // the range that ends before it starts is none
    EXPECT_FALSE(uikit::GlyphCoverage().Covers(L'A'));
}

}  // namespace
