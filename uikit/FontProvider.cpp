/*
 * Chooses and caches the fonts that controls draw with. FaceCoversText reads each face's Unicode
 * ranges from GDI once and remembers them, and FaceFor feeds that test to ChooseFace to pick, for
 * a font id and a text, the declared face or a fallback that has every glyph. Get and GetGdi turn
 * that face into a GDI+ font and a GDI HFONT sized and weighted by the font's declaration. Both
 * cache per font id and face, so texts that resolve to the same face share one object. Decl
 * resolves ids through the layout document, falling back to its default font and then to an Arial
 * declaration.
 */
#include "uikit/FontProvider.h"

#include <algorithm>
#include <vector>

#include "uikit/FontChoice.h"
#include "uikit/UiLog.h"
#include "uikit/UiText.h"

namespace uikit {

namespace {

// Returning zero stops the enumeration after the first match, so the counter ends at 0 or 1.
int CALLBACK CountFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM counter) {
    ++*reinterpret_cast<int*>(counter);
    return 0;  // one is enough
}

bool FaceExists(HDC dc, const std::wstring& face) {
    // LF_FACESIZE counts the terminator, so a name of that length or longer cannot fit and counts
    // as absent.
    if (face.empty() || face.size() >= LF_FACESIZE) return false;
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    // lf was zeroed, so copying at most LF_FACESIZE-1 characters leaves the name terminated.
    wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    int found = 0;
    EnumFontFamiliesExW(dc, &lf, CountFamily, reinterpret_cast<LPARAM>(&found), 0);
    if (found > 0) return true;
    // A substituted name (Arial -> another face under Wine) may not enumerate; GDI+
    // still opens it, so ask GDI+ too.
    Gdiplus::FontFamily family(face.c_str());
    return family.GetLastStatus() == Gdiplus::Ok;
}

GdiFont MakeGdiFont(const std::wstring& face, int pixels, bool bold) {
    LOGFONTW lf{};
    // A negative lfHeight asks GDI for a character height of that many pixels.
    lf.lfHeight = -pixels;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = ANTIALIASED_QUALITY;
    wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    GdiFont font(CreateFontIndirectW(&lf));
    if (!font) LogWin32Error("CreateFontIndirectW failed for " + Narrow(face), GetLastError());
    return font;
}

}  // namespace

namespace {

// What one face can draw: the Unicode ranges of its character map, read once.
struct FaceCoverage {
    bool exists = false;
    GlyphCoverage glyphs;
};

// Any failure returns exists as false, so FaceCoversText then rejects the face for every text,
// even an empty one.
FaceCoverage ReadCoverage(const std::wstring& face) {
    FaceCoverage coverage;
    MemoryDc dc(CreateCompatibleDC(nullptr));
    if (!dc) {
        LogWin32Error("CreateCompatibleDC failed", GetLastError());
        return coverage;
    }
    if (!FaceExists(dc.Get(), face)) return coverage;
    // The size does not matter here, since only the character map is read.
    GdiFont font = MakeGdiFont(face, 16, false);
    if (!font) return coverage;
    SelectedObject selected(dc.Get(), font.Get());
    // The first call, with nullptr, returns the byte size needed; the second fills a buffer of
    // that size.
    DWORD size = GetFontUnicodeRanges(dc.Get(), nullptr);
    if (size == 0) {
        LogWin32Error("GetFontUnicodeRanges failed for " + Narrow(face), GetLastError());
        return coverage;
    }
    std::vector<uint8_t> buffer(size);
    auto* glyphs = reinterpret_cast<GLYPHSET*>(buffer.data());
    glyphs->cbThis = size;
    if (GetFontUnicodeRanges(dc.Get(), glyphs) == 0) return coverage;
    coverage.exists = true;
    std::vector<std::pair<wchar_t, wchar_t>> ranges;
    for (DWORD i = 0; i < glyphs->cRanges; ++i) {
        const WCRANGE& r = glyphs->ranges[i];
        if (r.cGlyphs == 0) continue;
        // cGlyphs counts code points from wcLow, and the end is clamped to 0xFFFF: wcLow 0xFFF0
        // with 32 gives 0x1000F, kept as 0xFFFF.
        const unsigned last = std::min(0xFFFFu, static_cast<unsigned>(r.wcLow) + r.cGlyphs - 1);
        ranges.emplace_back(r.wcLow, static_cast<wchar_t>(last));
    }
    coverage.glyphs = GlyphCoverage(std::move(ranges));
    return coverage;
}

}  // namespace

bool FaceCoversText(const std::wstring& face, const std::wstring& text) {
    // Failed reads are cached too, so each face is read at most once per process.
    static std::map<std::wstring, FaceCoverage> known;  // UI thread only; one entry per face asked
    auto it = known.find(face);
    if (it == known.end()) it = known.emplace(face, ReadCoverage(face)).first;
    return it->second.exists && it->second.glyphs.CoversText(text);
}

// An unknown id uses the document's default font; without a document or a default font, the result
// is Arial with FontDecl's default size and weight.
FontDecl FontProvider::Decl(int fontId) const {
    if (doc_) {
        if (const FontDecl* f = doc_->Font(fontId)) return *f;
        if (const FontDecl* f = doc_->DefaultFont()) return *f;
    }
    FontDecl fallback;
    fallback.face = "Arial";
    return fallback;
}

// Cached per id and exact text, so each distinct string costs at most one ChooseFace.
std::wstring FontProvider::FaceFor(int fontId, const std::wstring& text) {
    auto key = std::make_pair(fontId, text);
    if (auto it = faceForText_.find(key); it != faceForText_.end()) return it->second;
    std::string face = ChooseFace(Decl(fontId).face, [&](const std::string& candidate) {
        return FaceCoversText(Widen(candidate), text);
    });
    return faceForText_.emplace(std::move(key), Widen(face)).first->second;
}

// Keyed by face rather than by text, so all texts that resolve to one face share a font.
Gdiplus::Font* FontProvider::Get(int fontId, const std::wstring& text) {
    std::wstring face = FaceFor(fontId, text);
    auto key = std::make_pair(fontId, face);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
    FontDecl decl = Decl(fontId);
    Gdiplus::FontFamily family(face.c_str());
    std::unique_ptr<Gdiplus::Font> font;
    if (family.GetLastStatus() == Gdiplus::Ok) {
        font = std::make_unique<Gdiplus::Font>(&family, static_cast<Gdiplus::REAL>(decl.size),
                                               decl.bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular,
                                               Gdiplus::UnitPixel);
    }
    // Also reached when GDI+ cannot open the chosen face at all.
    if (!font || font->GetLastStatus() != Gdiplus::Ok) {
        // Last resort: GDI+'s generic sans serif face, so text never vanishes.
        Log(LogLevel::Warn, "font face not available to GDI+: " + Narrow(face));
        font = std::make_unique<Gdiplus::Font>(Gdiplus::FontFamily::GenericSansSerif(),
                                               static_cast<Gdiplus::REAL>(decl.size),
                                               decl.bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular,
                                               Gdiplus::UnitPixel);
    }
    return fonts_.emplace(std::move(key), std::move(font)).first->second.get();
}

// Makes the same face choice as Get, so GDI and GDI+ agree on the face for a given string.
HFONT FontProvider::GetGdi(int fontId, const std::wstring& text) {
    std::wstring face = FaceFor(fontId, text);
    auto key = std::make_pair(fontId, face);
    if (auto it = gdiFonts_.find(key); it != gdiFonts_.end()) return it->second.Get();
    FontDecl decl = Decl(fontId);
    return gdiFonts_.emplace(std::move(key), MakeGdiFont(face, decl.size, decl.bold)).first->second.Get();
}

}  // namespace uikit
