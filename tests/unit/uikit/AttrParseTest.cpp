// Attribute values of the layout language.
#include <gtest/gtest.h>

#include "uikit/AttrParse.h"

using namespace uikit;

namespace {

// ParseColor accepts a "#" or "0x" prefix in either case, with surrounding spaces. Eight hex
// digits are read as ARGB, and six get alpha FF. A missing prefix, seven or nine digits, a non-hex
// digit or a sign all give nullopt.
TEST(AttrParse, ColoursInBothNotations) {
    struct Case { const char* text; std::optional<uint32_t> colour; };
    const Case cases[] = {
        {"#FF0E6EFF", 0xFF0E6EFFu}, {"0xFF0E6EFF", 0xFF0E6EFFu}, {"#ff00c249", 0xFF00C249u},
        {"0X73FFFFFF", 0x73FFFFFFu}, {"#00000000", 0u}, {" #FF353A59 ", 0xFF353A59u},
        {"#123456", 0xFF123456u},  // six digits: opaque
        {"FF0E6EFF", std::nullopt}, {"#FF0E6EF", std::nullopt}, {"#FF0E6EFFF", std::nullopt},
        {"#GG000000", std::nullopt}, {"0x", std::nullopt}, {"", std::nullopt}, {"#-1000000", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseColor(c.text), c.colour) << c.text;
}

// ParseRect takes exactly four comma-separated integers, which may be negative or have spaces
// around them. An empty field fails. ParseBool ignores case but knows only true and false.
TEST(AttrParse, RectsSizesAndFlags) {
    EXPECT_EQ(ParseRect("10,-10,0,0"), (UiRect{10, -10, 0, 0}));
    EXPECT_EQ(ParseRect(" 0, 195 ,0,0"), (UiRect{0, 195, 0, 0}));
    EXPECT_FALSE(ParseRect("1,2,3"));
    EXPECT_FALSE(ParseRect("1,2,3,4,5"));
    EXPECT_FALSE(ParseRect("1,,3,4"));
    EXPECT_EQ(ParseSize("462,312"), (UiSize{462, 312}));
    EXPECT_FALSE(ParseSize("462"));
    EXPECT_EQ(ParseBool("TRUE"), true);
    EXPECT_EQ(ParseBool("false"), false);
    EXPECT_FALSE(ParseBool("yes"));
}

// ParseAlign changes only the axis that a recognised word names. "center" is horizontal and
// "vcenter" vertical, and words may be separated by a space or a comma.
TEST(AttrParse, Alignment) {
    // Each case starts from right and bottom.
    struct Case { const char* text; HAlign h; VAlign v; };
    const Case cases[] = {
        {"center", HAlign::Center, VAlign::Bottom},
        {"left top", HAlign::Left, VAlign::Top},
        {"vcenter", HAlign::Right, VAlign::Center},  // vertical only: not horizontally centred
        {"top,center", HAlign::Center, VAlign::Top},
        {"middle", HAlign::Right, VAlign::Bottom},   // unknown: both unchanged
        {"", HAlign::Right, VAlign::Bottom},
    };
    for (const Case& c : cases) {
        HAlign h = HAlign::Right;
        VAlign v = VAlign::Bottom;
        ParseAlign(c.text, h, v);
        EXPECT_EQ(h, c.h) << c.text;
        EXPECT_EQ(v, c.v) << c.text;
    }
}

// A bare path is taken as the file with no dest. The key='value' form accepts either quote and any
// order. A dest that is not a full rect, a missing file or an unclosed quote rejects the whole
// description.
TEST(AttrParse, ImageDescriptions) {
    struct Case { const char* text; std::optional<ImageSpec> image; };
    const Case cases[] = {
        {"img/process_light.png", ImageSpec{"img/process_light.png", std::nullopt}},
        {"file='img/opt-normal.png' dest='0,0,13,13'", ImageSpec{"img/opt-normal.png", UiRect{0, 0, 13, 13}}},
        {"dest=\"0,4,11,5\" file=\"img/-normal.png\"", ImageSpec{"img/-normal.png", UiRect{0, 4, 11, 5}}},
        {"file='img/a.png' source='0,0,1,1'", ImageSpec{"img/a.png", std::nullopt}},  // unused parts ignored
        {"file='img/a.png' dest='0,0'", std::nullopt},
        {"dest='0,0,1,1'", std::nullopt},
        {"file='img/a.png", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseImageSpec(c.text), c.image) << c.text;
}

}  // namespace
