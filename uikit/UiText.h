// UTF-8 <-> UTF-16 for the toolkit's Win32 layer (layout and locale files are UTF-8,
// windows take UTF-16).
#pragma once

#include <string>
#include <string_view>

namespace uikit {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

}  // namespace uikit
