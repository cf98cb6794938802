/*
 * Parses layout attribute text into typed values; each parser trims blanks, tabs and line breaks
 * and gives nullopt unless it can read the whole text. ParseInt is the base: ParseInts splits
 * comma lists for rectangles and sizes, and ParseImageSpec uses ParseAttrList and ParseRect for
 * its long form. ParseAlign never fails; it only updates the alignments it recognises.
 */
#include "uikit/AttrParse.h"

#include <charconv>

namespace uikit {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Splits "a,b,c" into exactly n integers.
template <size_t N>
bool ParseInts(std::string_view text, int (&out)[N]) {
    for (size_t i = 0; i < N; ++i) {
        size_t comma = text.find(',');
        // The last part takes the rest of the text, so extra commas make ParseInt fail there:
        // "1,2,3,4,5" read as four values leaves "4,5".
        std::string_view part = (i + 1 < N) ? text.substr(0, comma) : text;
        if (i + 1 < N && comma == std::string_view::npos) return false;
        auto v = ParseInt(part);
        if (!v) return false;
        out[i] = *v;
        if (i + 1 < N) text.remove_prefix(comma + 1);
    }
    return true;
}

}  // namespace

// Only ASCII letters are folded, byte by byte.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

std::optional<int> ParseInt(std::string_view text) {
    text = Trim(text);
    // from_chars accepts no plus sign, so one is stripped first: " +42 " gives 42.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole trimmed text must be consumed and must fit in an int, so "12px" and "99999999999"
    // both give nullopt.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<uint32_t> ParseColor(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '#') {
        text.remove_prefix(1);
    } else if (text.size() >= 2 && text[0] == '0' && Lower(text[1]) == 'x') {
        text.remove_prefix(2);
    } else {
        return std::nullopt;
    }
    // Only 6 or 8 hex digits pass; 7 digits, or a prefix with nothing after it, fails.
    if (text.size() != 8 && text.size() != 6) return std::nullopt;
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // Six digits get full alpha: #FF0000 becomes 0xFFFF0000.
    if (text.size() == 6) value |= 0xFF000000u;
    return value;
}

std::optional<UiRect> ParseRect(std::string_view text) {
    int v[4];
    if (!ParseInts(text, v)) return std::nullopt;
    return UiRect{v[0], v[1], v[2], v[3]};
}

std::optional<UiSize> ParseSize(std::string_view text) {
    int v[2];
    if (!ParseInts(text, v)) return std::nullopt;
    return UiSize{v[0], v[1]};
}

std::optional<bool> ParseBool(std::string_view text) {
    text = Trim(text);
    if (EqualsNoCase(text, "true") || text == "1") return true;
    if (EqualsNoCase(text, "false") || text == "0") return false;
    return std::nullopt;
}

std::optional<AttrList> ParseAttrList(std::string_view text) {
    AttrList out;
    for (;;) {
        text = Trim(text);
        if (text.empty()) return out;
        size_t eq = text.find('=');
        // A pair without '=' fails the whole list; it is not skipped.
        if (eq == std::string_view::npos) return std::nullopt;
        std::string_view key = Trim(text.substr(0, eq));
        if (key.empty() || key.find_first_of(" \t'\"") != std::string_view::npos) return std::nullopt;
        text = Trim(text.substr(eq + 1));
        // The value's own quote character ends it, so a value can hold the other quote character
        // but never its own.
        if (text.empty() || (text.front() != '"' && text.front() != '\'')) return std::nullopt;
        char quote = text.front();
        size_t close = text.find(quote, 1);
        if (close == std::string_view::npos) return std::nullopt;
        // Keys may repeat, and every pair is kept in order.
        out.emplace_back(std::string(key), std::string(text.substr(1, close - 1)));
        text.remove_prefix(close + 1);
    }
}

void ParseAlign(std::string_view text, HAlign& h, VAlign& v) {
    while (!text.empty()) {
        // Each blank, comma or tab ends a word, so "left,,top" yields an empty word that matches
        // nothing.
        size_t end = text.find_first_of(" ,\t");
        std::string_view word = text.substr(0, end);
        if (EqualsNoCase(word, "left")) h = HAlign::Left;
        else if (EqualsNoCase(word, "center")) h = HAlign::Center;
        else if (EqualsNoCase(word, "right")) h = HAlign::Right;
        else if (EqualsNoCase(word, "top")) v = VAlign::Top;
        else if (EqualsNoCase(word, "vcenter")) v = VAlign::Center;
        else if (EqualsNoCase(word, "bottom")) v = VAlign::Bottom;
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

std::optional<ImageSpec> ParseImageSpec(std::string_view text) {
    std::string_view trimmed = Trim(text);
    if (trimmed.empty()) return std::nullopt;
    // A plain path has no quotes; the long form always quotes its parts.
    if (trimmed.find('\'') == std::string_view::npos && trimmed.find('"') == std::string_view::npos)
        return ImageSpec{std::string(trimmed), std::nullopt};
    auto list = ParseAttrList(trimmed);
    if (!list) return std::nullopt;
    ImageSpec image;
    // Later file or dest pairs overwrite earlier ones, and one bad dest rejects the whole image.
    for (const auto& [key, value] : *list) {
        if (EqualsNoCase(key, "file")) {
            image.file = value;
        } else if (EqualsNoCase(key, "dest")) {
            auto r = ParseRect(value);
            if (!r) return std::nullopt;
            image.dest = r;
        }
        // Other parts (source rectangles, corners, fades) are not used by our skins.
    }
    // A long form without a file part is refused.
    if (image.file.empty()) return std::nullopt;
    return image;
}

}  // namespace uikit
