// The window's small decisions, free of Win32 so they are tested on every build: which
// background comes next, how many status dots, what the error page says.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ui {

// The background number after `index`: one up while that stays within `count`, else 1.
int32_t NextBackgroundIndex(int32_t index, int32_t count);

// "img/bkg/default/bkgN.png" or "img/bkg/<language>/bkgN.png".
std::string BackgroundImagePath(bool useDefault, std::string_view language, int32_t index);

// The status dots after `dots`: 1, 2, 3, 4, then 1 again.
int32_t NextStatusDots(int32_t dots);

// Looks a locale text up by id.
using TextLookup = std::function<std::string(std::string_view id)>;

// The error page's text: the message of the code, a blank, "error_code" and the code.
std::string ErrorPageText(const TextLookup& text, int32_t code);

// The status line while downloading: "wnd_downloading_status", the percentage and "%".
std::string DownloadStatusText(const TextLookup& text, uint32_t percent);

// The status line while installing: "wnd_installing_status" and `dots` dots.
std::string InstallStatusText(const TextLookup& text, int32_t dots);

}  // namespace ui
