// The launcher's command line and the shortcut texts, to the byte: the launcher splits on
// blanks, so a missing or doubled blank changes what it sees. Every value must come back
// as one argument, exactly as given, when the line is split the way Windows programs
// split theirs (under Wine by shell32's CommandLineToArgvW itself).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include <memory>
#endif

#include "ui/ShopletArguments.h"

namespace {

// The test's 8-bit texts are Latin-1: each byte is the character of that number.
std::wstring Latin1(const std::string& text) {
  std::wstring wide;
  for (char c : text) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return wide;
}

// The arguments after the program's name.
std::vector<std::wstring> SplitArguments(const std::wstring& line) {
  std::vector<std::wstring> args;
#ifdef _WIN32
  int count = 0;
  std::unique_ptr<LPWSTR, decltype(&::LocalFree)> argv(::CommandLineToArgvW(line.c_str(), &count), &::LocalFree);
  if (!argv) {
    ADD_FAILURE() << "CommandLineToArgvW failed. error code: " << ::GetLastError();
    return args;
  }
  for (int i = 1; i < count; ++i) args.emplace_back(argv.get()[i]);
#else
  // The documented rules: 2n backslashes and a quote give n backslashes and open or close
  // quoting; 2n+1 backslashes and a quote give n backslashes and a quote; other
  // backslashes stay; blanks and tabs outside quotes end an argument.
  std::size_t i = 0;
  bool first = true;
  while (true) {
    while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
    if (i == line.size()) break;
    std::wstring arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'))) {
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == L'\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == L'"') {
        arg.append(backslashes / 2, L'\\');
        if (backslashes % 2 == 1) {
          arg += L'"';
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(backslashes, L'\\');
        if (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'))) arg += line[i++];
      }
    }
    if (!first) args.push_back(arg);
    first = false;
  }
#endif
  return args;
}

TEST(ShopletArguments, CommandLineToTheByte) {
  struct Case {
    const char* what;
    ui::ShopletLaunchRecord record;
    std::wstring expected;
  };
  const Case cases[] = {
      {"game channel", {200205661, "com.example.game", "Legend", ""},
       L" -pkg com.example.game -apksupplyid 200205661 -displayname Legend "},
      {"extra parameters follow the blank",
       {7, "com.example.game", "Legend", "-a 1 -b"},
       L" -pkg com.example.game -apksupplyid 7 -displayname Legend -a 1 -b"},
      {"display name with blanks is one argument", {1, "p", "Two Words", ""},
       L" -pkg p -apksupplyid 1 -displayname \"Two Words\" "},
      {"package with a quote is one argument", {1, "a\"b", "n", ""},
       L" -pkg \"a\\\"b\" -apksupplyid 1 -displayname n "},
      {"display name in the ANSI code page, characters kept", {1, "p", "\xC0\xEE\xCF", ""},
       L" -pkg p -apksupplyid 1 -displayname \u00C0\u00EE\u00CF "},
      {"supply id above 32 bits", {0x1'0000'0001ULL, "p", "n", ""},
       L" -pkg p -apksupplyid 4294967297 -displayname n "},
      {"package without a name: no -pkg part", {200205661, "com.example.game", "", "-x"}, L" -x"},
      {"name without a package: no -pkg part", {200205661, "", "Legend", ""}, L" "},
      {"empty package: the blank and the extra parameters", {200205661, "", "", "-from web"}, L" -from web"},
      {"extra parameters stay as written", {1, "p", "n", "-title \"A B\""},
       L" -pkg p -apksupplyid 1 -displayname n -title \"A B\""},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::BuildShopletArguments(c.record, Latin1), c.expected) << c.what;
}

// Each part is widened before it is quoted: in a double-byte code page the second byte of
// a character may be 0x5C, the backslash, and doubling it before the closing quote would
// break the character and leave the quote escaped.
TEST(ShopletArguments, DoubleByteCharacterIsNotTakenForABackslash) {
  const auto widen = [](const std::string& text) {
    std::wstring wide;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\x81' && i + 1 < text.size()) {
        wide += L'\u8868';  // lead byte 0x81 and the byte after it: one character
        ++i;
      } else {
        wide += static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
      }
    }
    return wide;
  };
  const std::wstring line = ui::BuildShopletArguments({1, "p", "A B\x81\x5C", ""}, widen);
  EXPECT_EQ(line, L" -pkg p -apksupplyid 1 -displayname \"A B\u8868\" ");
  const std::vector<std::wstring> expected = {L"-pkg", L"p", L"-apksupplyid", L"1", L"-displayname", L"A B\u8868"};
  EXPECT_EQ(SplitArguments(L"Shoplet.exe" + line), expected);
}

TEST(ShopletArguments, QuotedValueComesBackExactly) {
  const std::wstring values[] = {
      L"",           L" ",          L"Two Words",      L"tab\there",     L"a\"b",
      L"\"",         L"\"\"",       L"say \"hi\"",      L"a\\\"b",        L"a\\\\\"b",
      L"end\\",      L"end\\\\",    L"with blank\\",   L"blank \\\\",    L"\\\\server\\share",
      L"C:\\Program Files\\x\\", L"-pkg evil", L"\\", L"\\\"", L"\" -pkg evil \"",
  };
  std::wstring line = L"Shoplet.exe";
  std::vector<std::wstring> all;
  for (const std::wstring& value : values) {
    const std::vector<std::wstring> expected = {value, L"after"};
    EXPECT_EQ(SplitArguments(L"Shoplet.exe " + ui::QuoteCommandLineArgument(value) + L" after"), expected)
        << "[" << testing::PrintToString(value) << "] as " << testing::PrintToString(ui::QuoteCommandLineArgument(value));
    line += L" " + ui::QuoteCommandLineArgument(value);
    all.push_back(value);
  }
  EXPECT_EQ(SplitArguments(line), all);
  // Plain values stay as they are.
  for (const wchar_t* plain : {L"com.example.game", L"Legend", L"a\\b", L"trail\\"}) {
    EXPECT_EQ(ui::QuoteCommandLineArgument(plain), plain);
  }
}

TEST(ShopletArguments, LaunchLineGivesBackTheValues) {
  const ui::ShopletLaunchRecord record = {7, "com.example game", "He said \"hi\" -pkg evil \\", "-from web"};
  const std::vector<std::wstring> expected = {L"-pkg",         L"com.example game",
                                              L"-apksupplyid", L"7",
                                              L"-displayname", L"He said \"hi\" -pkg evil \\",
                                              L"-from",        L"web"};
  EXPECT_EQ(SplitArguments(L"Shoplet.exe" + ui::BuildShopletArguments(record, Latin1)), expected);

  const std::vector<std::wstring> shortcut = {L"-startpkg", L"a \"b\" -x", L"-a", L"1", L"-from", L"DesktopLink"};
  EXPECT_EQ(SplitArguments(L"Shoplet.exe" + ui::GameShortcutArguments(L"a \"b\" -x", L"-a 1")), shortcut);
}

TEST(ShopletArguments, GameShortcutArguments) {
  EXPECT_EQ(ui::GameShortcutArguments(L"com.example.game", L""), L" -startpkg com.example.game  -from DesktopLink");
  EXPECT_EQ(ui::GameShortcutArguments(L"p", L"-a 1"), L" -startpkg p -a 1 -from DesktopLink");
  EXPECT_EQ(ui::GameShortcutArguments(L"a b", L""), L" -startpkg \"a b\"  -from DesktopLink");
}

TEST(ShopletArguments, ProductShortcutNameFollowsTheEdition) {
  EXPECT_EQ(ui::ProductShortcutName(1), L"Zintaro");
  for (int32_t other : {0, 2, -1}) EXPECT_EQ(ui::ProductShortcutName(other), L"Halvenor") << other;
}

TEST(ShopletArguments, GameShortcutFileNameIsAPlainName) {
  const struct {
    std::wstring gameName;
    std::wstring file;
  } cases[] = {
      {L"Legend", L"Legend.lnk"},
      {L"Legend: Rise of the Tide", L"Legend Rise of the Tide.lnk"},
      {L"Wait... What?", L"Wait... What.lnk"},
      {L"AC/DC <Live> | \"Best\" *", L"ACDC Live  Best.lnk"},
      {L"\u4f20\u5947 Legend", L"\u4f20\u5947 Legend.lnk"},
      {L"..\\..\\..\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\evil",
       L"ProgramDataMicrosoftWindowsStart MenuProgramsStartupevil.lnk"},
      {L"../../evil", L"evil.lnk"},
      {L"C:\\Windows\\evil", L"CWindowsevil.lnk"},
      {L"\\\\server\\share\\x", L"serversharex.lnk"},
      {L"\\\\?\\C:\\x", L"Cx.lnk"},
      {L"a\tb\nc\x1F", L"abc.lnk"},
      {L"  Legend. . ", L"Legend.lnk"},
      {L"Console", L"Console.lnk"},
      {L"COM10", L"COM10.lnk"},
      {L"Nullable", L"Nullable.lnk"},
      {L"LPT", L"LPT.lnk"},
      // Nothing usable, or a device: the product's name.
      {L"", L"Zintaro.lnk"},
      {L".", L"Zintaro.lnk"},
      {L"..", L"Zintaro.lnk"},
      {L" . .. ", L"Zintaro.lnk"},
      {L"..\\..\\", L"Zintaro.lnk"},
      {L"<>:\"/\\|?*", L"Zintaro.lnk"},
      {L"CON", L"Zintaro.lnk"},
      {L"con", L"Zintaro.lnk"},
      {L"Aux.txt", L"Zintaro.lnk"},
      {L"NUL .x", L"Zintaro.lnk"},
      {L"prn", L"Zintaro.lnk"},
      {L"com1", L"Zintaro.lnk"},
      {L"LPT9.tar.gz", L"Zintaro.lnk"},
      {L"COM\u00B9", L"Zintaro.lnk"},
      {L"conin$", L"Zintaro.lnk"},
      {L"CONOUT$", L"Zintaro.lnk"},
      {L"..\\CON", L"Zintaro.lnk"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::GameShortcutFileName(c.gameName, 1), c.file) << testing::PrintToString(c.gameName);
  }
  EXPECT_EQ(ui::GameShortcutFileName(L"..", 0), L"Halvenor.lnk");
  EXPECT_EQ(ui::GameShortcutFileName(L"Legend", 0), L"Legend.lnk");
}

TEST(ShopletArguments, LongGameNameIsCut) {
  const std::wstring hundred(ui::kMaxShortcutNameLength, L'a');
  EXPECT_EQ(ui::GameShortcutFileName(hundred, 1), hundred + L".lnk");
  EXPECT_EQ(ui::GameShortcutFileName(hundred + L"bcd", 1), hundred + L".lnk");
  // A cut that leaves a blank or dot at the end removes it too.
  const std::wstring ninetyNine(ui::kMaxShortcutNameLength - 1, L'a');
  EXPECT_EQ(ui::GameShortcutFileName(ninetyNine + L". more", 1), ninetyNine + L".lnk");
  // A character of two UTF-16 units is kept whole or not at all.
  std::wstring emoji = ninetyNine;
  emoji += static_cast<wchar_t>(0xD83D);
  emoji += static_cast<wchar_t>(0xDE00);
  EXPECT_EQ(ui::GameShortcutFileName(emoji, 1), ninetyNine + L".lnk");
  // Characters dropped before the cut do not count.
  EXPECT_EQ(ui::GameShortcutFileName(L"::::" + hundred, 1), hundred + L".lnk");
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
