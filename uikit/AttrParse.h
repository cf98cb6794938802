// Values of layout attributes: colours, rectangles, sizes, flags, attribute lists and
// image descriptions. Pure text handling; every parser refuses malformed input with
// std::nullopt so a bad attribute is ignored instead of half-applied.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "uikit/Geometry.h"

namespace uikit {

using AttrList = std::vector<std::pair<std::string, std::string>>;

// "#AARRGGBB" or "0xAARRGGBB" (either case); six digits mean opaque RRGGBB.
std::optional<uint32_t> ParseColor(std::string_view text);

// "l,t,r,b" (four integers, may be negative).
std::optional<UiRect> ParseRect(std::string_view text);

// "w,h".
std::optional<UiSize> ParseSize(std::string_view text);

std::optional<int> ParseInt(std::string_view text);

// "true"/"false" (either case), also "1"/"0".
std::optional<bool> ParseBool(std::string_view text);

// key="value" key2='value' ... (the form of style values and image descriptions).
std::optional<AttrList> ParseAttrList(std::string_view text);

// An image attribute: a plain archive path, or file='...' with an optional dest='l,t,r,b'
// (the rectangle inside the control that the image is drawn into).
struct ImageSpec {
    std::string file;
    std::optional<UiRect> dest;
    bool operator==(const ImageSpec&) const = default;
};
std::optional<ImageSpec> ParseImageSpec(std::string_view text);

bool EqualsNoCase(std::string_view a, std::string_view b);

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

// "align": words separated by blanks or commas; left/center/right set the horizontal
// alignment, top/vcenter/bottom the vertical one. Unknown words are ignored.
void ParseAlign(std::string_view text, HAlign& h, VAlign& v);

}  // namespace uikit
