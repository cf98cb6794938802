// Small PNG files made with GDI+ for the drawing tests (GDI+ must be started).
#pragma once

#include <cstdint>
#include <string>

#include "uikit/GdiplusInclude.h"

namespace uikit_test {

// A w x h PNG filled with one ARGB colour (alpha kept).
std::string MakePng(int w, int h, uint32_t argb);

// Writes the bitmap to `path` as PNG; false when it cannot.
bool SavePng(Gdiplus::Bitmap& bitmap, const std::wstring& path);

}  // namespace uikit_test
