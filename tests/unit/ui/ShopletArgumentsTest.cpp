// The launcher's command line and the shortcut texts, to the byte: the launcher splits on
// blanks, so a missing or doubled blank changes what it sees.
#include <gtest/gtest.h>

#include "ui/ShopletArguments.h"

namespace {

TEST(ShopletArguments, CommandLineToTheByte) {
  struct Case {
    const char* what;
    ui::ShopletLaunchRecord record;
    std::string expected;
  };
  const Case cases[] = {
      {"game channel", {200205661, "com.example.game", "Legend", ""},
       " -pkg com.example.game -apksupplyid 200205661 -displayname Legend "},
      {"extra parameters follow the blank",
       {7, "com.example.game", "Legend", "-a 1 -b"},
       " -pkg com.example.game -apksupplyid 7 -displayname Legend -a 1 -b"},
      {"display name with blanks stays unquoted", {1, "p", "Two Words", ""},
       " -pkg p -apksupplyid 1 -displayname Two Words "},
      {"display name in the ANSI code page, bytes kept", {1, "p", "\xC0\xEE\xCF", ""},
       " -pkg p -apksupplyid 1 -displayname \xC0\xEE\xCF "},
      {"supply id above 32 bits", {0x1'0000'0001ULL, "p", "n", ""},
       " -pkg p -apksupplyid 4294967297 -displayname n "},
      {"package without a name: no -pkg part", {200205661, "com.example.game", "", "-x"}, " -x"},
      {"name without a package: no -pkg part", {200205661, "", "Legend", ""}, " "},
      {"empty package: the blank and the extra parameters", {200205661, "", "", "-from web"}, " -from web"},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::BuildShopletArgumentsText(c.record), c.expected) << c.what;
}

TEST(ShopletArguments, GameShortcutArguments) {
  EXPECT_EQ(ui::GameShortcutArguments(L"com.example.game", L""), L" -startpkg com.example.game  -from DesktopLink");
  EXPECT_EQ(ui::GameShortcutArguments(L"p", L"-a 1"), L" -startpkg p -a 1 -from DesktopLink");
}

TEST(ShopletArguments, ProductShortcutNameFollowsTheEdition) {
  EXPECT_EQ(ui::ProductShortcutName(1), L"Zintaro");
  for (int32_t other : {0, 2, -1}) EXPECT_EQ(ui::ProductShortcutName(other), L"Halvenor") << other;
}

TEST(ShopletArguments, IconFolderNameStaysOneFolder) {
  const struct {
    const wchar_t* package;
    bool safe;
  } cases[] = {
      {L"com.example.game", true}, {L"com.example..game", true}, {L"", false},
      {L".", false},               {L"..", false},               {L"..\\..\\Windows", false},
      {L"a/b", false},             {L"C:x", false},              {L"a\tb", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::IsSafeIconFolderName(c.package), c.safe) << c.package;
}

}  // namespace
