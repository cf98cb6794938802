#include "uikit/FontChoice.h"

#include <algorithm>

#include "uikit/AttrParse.h"

namespace uikit {

GlyphCoverage::GlyphCoverage(std::vector<std::pair<wchar_t, wchar_t>> ranges) {
    std::sort(ranges.begin(), ranges.end());
    for (const auto& range : ranges) {
        if (range.second < range.first) continue;
        // Overlapping or adjacent: one range, so that a search finds the one that holds c.
        if (!ranges_.empty() && static_cast<unsigned>(range.first) <= static_cast<unsigned>(ranges_.back().second) + 1) {
            ranges_.back().second = std::max(ranges_.back().second, range.second);
        } else {
            ranges_.push_back(range);
        }
    }
}

bool GlyphCoverage::Covers(wchar_t c) const {
    // The first range that ends at or after c holds it, if any does.
    auto it = std::lower_bound(ranges_.begin(), ranges_.end(), c,
                               [](const std::pair<wchar_t, wchar_t>& range, wchar_t ch) { return range.second < ch; });
    return it != ranges_.end() && it->first <= c;
}

bool GlyphCoverage::CoversText(const std::wstring& text) const {
    for (wchar_t c : text) {
        // Control characters and surrogate halves are not glyphs of their own.
        if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF)) continue;
        if (!Covers(c)) return false;
    }
    return true;
}

const std::vector<std::string>& FallbackFaces() {
    // Debian's faces first so a test machine's choice does not depend on which Windows
    // faces a prefix happens to carry; on Windows they are absent and skipped.
    static const std::vector<std::string> faces = {
        "DejaVu Sans",           // Latin incl. Vietnamese, Cyrillic
        "WenQuanYi Micro Hei",   // Chinese (both scripts), Korean
        "Loma", "Garuda",        // Thai
        "Arial", "Segoe UI",     // Windows: Latin, Cyrillic, Vietnamese
        "Microsoft YaHei", "Microsoft JhengHei", "SimSun", "Malgun Gothic",
        "Leelawadee UI", "Tahoma",
    };
    return faces;
}

std::string ChooseFace(const std::string& requested, const std::function<bool(const std::string&)>& covers) {
    if (!requested.empty() && covers(requested)) return requested;
    for (const std::string& face : FallbackFaces()) {
        if (EqualsNoCase(face, requested)) continue;
        if (covers(face)) return face;
    }
    return requested;
}

}  // namespace uikit
