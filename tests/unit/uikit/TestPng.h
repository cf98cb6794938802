// Small PNG files made with GDI+ for the drawing tests (GDI+ must be started).
#pragma once

#include <cstdint>
#include <string>

namespace uikit_test {

// A w x h PNG filled with one ARGB colour (alpha kept).
std::string MakePng(int w, int h, uint32_t argb);

}  // namespace uikit_test
