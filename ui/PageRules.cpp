/*
 * Pure rules of the main window's pages: the cycling of background index and status dots, the
 * background image path, and the status and error texts built through a caller's text lookup.
 */
#include "ui/PageRules.h"

#include "component/InstallError.h"

namespace ui {

int32_t NextBackgroundIndex(int32_t index, int32_t count) {
  // Wraps to 1 after count: with count 3, index 3 gives 1; a count below 1 always gives 1.
  return index + 1 <= count ? index + 1 : 1;
}

std::string BackgroundImagePath(bool useDefault, std::string_view language, int32_t index) {
  std::string path = "img/bkg/";
  path += useDefault ? std::string_view("default") : language;
  path += "/bkg" + std::to_string(index) + ".png";
  return path;
}

// Cycles 1 to 4: 4 gives 1, and 0 gives 1.
int32_t NextStatusDots(int32_t dots) { return dots + 1 >= 5 ? 1 : dots + 1; }

std::string ErrorPageText(const TextLookup& text, int32_t code) {
  return text(InstallErrorTextId(code)) + " " + text("error_code") + std::to_string(code);
}

std::string DownloadStatusText(const TextLookup& text, uint32_t percent) {
  return text("wnd_downloading_status") + std::to_string(percent) + "%";
}

std::string InstallStatusText(const TextLookup& text, int32_t dots) {
  return text("wnd_installing_status") + std::string(dots > 0 ? static_cast<size_t>(dots) : 0, '.');
}

}  // namespace ui
