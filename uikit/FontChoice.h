// Choosing the face a text is drawn in. GDI+ neither links nor falls back between fonts:
// a face that lacks a character draws a box, a face that does not exist draws nothing.
// So the requested face is kept only if it covers the whole text; otherwise the first
// face of a fixed list that does (CJK, Thai and Vietnamese faces of Windows and of Debian).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace uikit {

// Faces tried after the requested one, in order.
const std::vector<std::string>& FallbackFaces();

// `covers(face)` says whether that face exists and has a glyph for every character of
// the text being drawn. Returns the requested face when no face covers the text (a
// partial drawing beats none).
std::string ChooseFace(const std::string& requested, const std::function<bool(const std::string&)>& covers);

}  // namespace uikit
