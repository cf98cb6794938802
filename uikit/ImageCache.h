// PNG images of the skin, decoded once per window from the archive with GDI+ (alpha kept).
// A path the archive lacks, or bytes that do not decode, give nullptr: the control simply
// draws no image. UI thread only.
#pragma once

#include <windows.h>
#include "uikit/GdiplusInclude.h"

#include <map>
#include <memory>
#include <string>

#include "uikit/ZipArchive.h"

namespace uikit {

class ImageCache {
public:
    explicit ImageCache(const ZipArchive& archive) : archive_(archive) {}
    Gdiplus::Bitmap* Get(const std::string& path);

private:
    const ZipArchive& archive_;
    std::map<std::string, std::unique_ptr<Gdiplus::Bitmap>> images_;  // nullptr: known missing
};

}  // namespace uikit
