// Choosing the face a text is drawn in. GDI+ neither links nor falls back between fonts:
// a face that lacks a character draws a box, a face that does not exist draws nothing.
// So the requested face is kept only if it covers the whole text; otherwise the first
// face of a fixed list that does (CJK, Thai and Vietnamese faces of Windows and of Debian).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace uikit {

// The characters one face has glyphs for: disjoint ranges (first, last, both inclusive) in
// ascending order.
class GlyphCoverage {
public:
    GlyphCoverage() = default;
    // Ranges as the system lists them: in any order, and they may overlap or nest (a
    // face's whole Hangul block and, again, one syllable inside it).
    explicit GlyphCoverage(std::vector<std::pair<wchar_t, wchar_t>> ranges);

    bool Covers(wchar_t c) const;
    // Every character of `text` but control characters and surrogate halves.
    bool CoversText(const std::wstring& text) const;

private:
    std::vector<std::pair<wchar_t, wchar_t>> ranges_;
};

// Faces tried after the requested one, in order.
const std::vector<std::string>& FallbackFaces();

// `covers(face)` says whether that face exists and has a glyph for every character of
// the text being drawn. Returns the requested face when no face covers the text (a
// partial drawing beats none).
std::string ChooseFace(const std::string& requested, const std::function<bool(const std::string&)>& covers);

}  // namespace uikit
