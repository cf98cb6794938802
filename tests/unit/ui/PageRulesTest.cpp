// The window's decisions: background cycle, status dots, error and status texts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ui/PageRules.h"

namespace {

// English texts of the ids these rules use; any other id shows itself.
std::string English(std::string_view id) {
  // The transparent std::less<> lets find take the string_view id directly, with no temporary
  // std::string built for each lookup.
  static const std::map<std::string, std::string, std::less<>> texts = {
      {"error_reg_access", "Failed to access registry. Please repair your system or launch the installation pack with Administrator privilege."},
      {"error_common", "Unknown error."},
      {"error_http_download", "HTTP download error. Please check your network connection."},
      {"error_code", "Error code: "},
      {"wnd_downloading_status", "Downloading Zintaro...completed."},
      {"wnd_installing_status", "Installing Zintaro..."},
  };
  // An id missing from the table comes back unchanged, so a lookup of "text_ok" gives "text_ok".
  auto it = texts.find(id);
  return it == texts.end() ? std::string(id) : it->second;
}

TEST(PageRules, BackgroundsCycleWithinTheConfiguredNumber) {
  struct Case {
    int32_t count;
    std::vector<int32_t> shown;  // from the starting index 1, one per step
  };
  // From index 1 with count 3 the steps run 2, 3, then wrap to 1; a count of 1 or 0 keeps image 1
  // on every step.
  const Case cases[] = {
      {3, {2, 3, 1, 2, 3, 1}},
      {2, {2, 1, 2, 1}},
      {1, {1, 1, 1}},
      {0, {1, 1, 1}},
      {-4, {1, 1}},  // a negative count from a channel block: image 1 stays
  };
  for (const Case& c : cases) {
    int32_t index = 1;
    std::vector<int32_t> shown;
    // Each step feeds the previous result back in as the index, so a case checks a whole chain of
    // steps rather than single calls.
    for (size_t i = 0; i < c.shown.size(); ++i) shown.push_back(index = ui::NextBackgroundIndex(index, c.count));
    EXPECT_EQ(shown, c.shown) << "count " << c.count;
  }
}

TEST(PageRules, BackgroundPathFollowsTheFolderChoice) {
  EXPECT_EQ(ui::BackgroundImagePath(true, "zh_CN", 2), "img/bkg/default/bkg2.png");
  EXPECT_EQ(ui::BackgroundImagePath(false, "zh_CN", 1), "img/bkg/zh_CN/bkg1.png");
}

TEST(PageRules, StatusDotsCycleOneToFour) {
  int32_t dots = 0;
  std::vector<int32_t> seen;
  // Starting from 0, each result is fed back in; after 4 the next value wraps to 1, not 0.
  for (int i = 0; i < 9; ++i) seen.push_back(dots = ui::NextStatusDots(dots));
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4, 1, 2, 3, 4, 1}));
  // The base text already ends in "...", so three dots give "Installing Zintaro" followed by six
  // dots.
  EXPECT_EQ(ui::InstallStatusText(English, 3), "Installing Zintaro......");
  EXPECT_EQ(ui::InstallStatusText(English, 1), "Installing Zintaro....");
}

TEST(PageRules, ErrorPageTextNamesTheMessageAndTheCode) {
  struct Case {
    int32_t code;
    std::string text;
  };
  // Codes 17 and 2 have their own texts; 1, 99 and -5 all fall back to the "error_common" text.
  const Case cases[] = {
      {17, English("error_reg_access") + " Error code: 17"},
      {2, "HTTP download error. Please check your network connection. Error code: 2"},
      {1, "Unknown error. Error code: 1"},
      {99, "Unknown error. Error code: 99"},  // a code without an entry
      {-5, "Unknown error. Error code: -5"},
  };
  // With the identity lookup, the output shows the joins: message, a space, the code label, then
  // the number with no space before it.
  for (const Case& c : cases) EXPECT_EQ(ui::ErrorPageText(English, c.code), c.text) << c.code;
  // Without a locale table every id shows itself.
  EXPECT_EQ(ui::ErrorPageText([](std::string_view id) { return std::string(id); }, 17),
            "error_reg_access error_code17");
}

TEST(PageRules, DownloadStatusCarriesThePercentage) {
  // The percentage follows the status text directly, with no blank between them, even at 0.
  EXPECT_EQ(ui::DownloadStatusText(English, 40), "Downloading Zintaro...completed.40%");
  EXPECT_EQ(ui::DownloadStatusText(English, 0), "Downloading Zintaro...completed.0%");
}

}  // namespace
