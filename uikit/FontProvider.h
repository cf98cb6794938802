// The GDI+ fonts of one window: the layout's font ids, each drawn in the face that covers
// the text at hand (see FontChoice.h). Coverage is checked once per face and text on a
// GDI font of that face. UI thread only.
#pragma once

#include <windows.h>
#include "uikit/GdiplusInclude.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "uikit/LayoutDoc.h"
#include "uikit/Win32Owners.h"

namespace uikit {

// Whether the face exists and has a glyph for every character of the text.
bool FaceCoversText(const std::wstring& face, const std::wstring& text);

class FontProvider {
public:
    explicit FontProvider(const LayoutDoc* doc) : doc_(doc) {}

    // The font of that id (or the default font) in a face that covers the text.
    Gdiplus::Font* Get(int fontId, const std::wstring& text);
    // The same as a GDI font, for native child controls.
    HFONT GetGdi(int fontId, const std::wstring& text);

    // The face a text in that font id is drawn with.
    std::wstring FaceFor(int fontId, const std::wstring& text);

private:
    FontDecl Decl(int fontId) const;

    const LayoutDoc* doc_;
    std::map<std::pair<int, std::wstring>, std::unique_ptr<Gdiplus::Font>> fonts_;   // (id, face)
    std::map<std::pair<int, std::wstring>, GdiFont> gdiFonts_;
    std::map<std::pair<int, std::wstring>, std::wstring> faceForText_;               // (id, text)
};

}  // namespace uikit
