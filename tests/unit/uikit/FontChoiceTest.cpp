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

}  // namespace
