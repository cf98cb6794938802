#include "uikit/FontChoice.h"

#include "uikit/AttrParse.h"

namespace uikit {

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
