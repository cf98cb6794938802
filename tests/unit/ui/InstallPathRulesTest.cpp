// The install path a browsed folder gives, and which typed paths count as absolute.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/ProductNames.h"
#include "ui/InstallPathRules.h"

namespace {

TEST(BrowsedInstallPath, AppendsTheProductFolderUnlessItIsNamed) {
  struct Case {
    const wchar_t* folder;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {L"D:\\Games", L"D:\\Games\\FelwickAssistant\\"},
      {L"D:\\Games\\", L"D:\\Games\\FelwickAssistant\\"},
      {L"D:\\", L"D:\\FelwickAssistant\\"},
      {L"D:\\Games\\felwickassistant", L"D:\\Games\\felwickassistant"},
      {L"D:\\FELWICKASSISTANT\\x", L"D:\\FELWICKASSISTANT\\x"},
      {L"D:\\MyFelwickAssistantCopy", L"D:\\MyFelwickAssistantCopy"},  // contained, not equal: still named
      {L"D:\\Felwick Assistant", L"D:\\Felwick Assistant\\FelwickAssistant\\"},
      // Only ASCII letters fold: a full-width or dotless letter is another name.
      {L"D:\\FELWİCKASSISTANT", L"D:\\FELWİCKASSISTANT\\FelwickAssistant\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ui::BrowsedInstallPath(c.folder), std::optional<std::wstring>(c.expected));
  }
}

TEST(BrowsedInstallPath, RefusesWhatWouldNotFitThePathBuffer) {
  const size_t product = std::wstring(config::kProductFolder).size();
  // "D:\" + a name + "\" + the product folder, right at the limit and one over it.
  const size_t fits = ui::kMaxInstallPathLength - product - 1;
  const std::wstring atLimit = L"D:\\" + std::wstring(fits - 3, L'a');
  ASSERT_EQ(atLimit.size() + 1 + product, ui::kMaxInstallPathLength);
  EXPECT_EQ(ui::BrowsedInstallPath(atLimit)->size(), ui::kMaxInstallPathLength);
  EXPECT_EQ(ui::BrowsedInstallPath(atLimit + L"a"), std::nullopt);
  // A folder that already names the product is taken as it is, up to the limit.
  const std::wstring named = L"D:\\felwickassistant\\";
  const std::wstring longNamed = named + std::wstring(ui::kMaxInstallPathLength - named.size(), L'b');
  EXPECT_EQ(ui::BrowsedInstallPath(longNamed), std::optional<std::wstring>(longNamed));
  EXPECT_EQ(ui::BrowsedInstallPath(longNamed + L"b"), std::nullopt);
}

TEST(IsAbsoluteLocalPath, OnlyDriveColonBackslash) {
  struct Case {
    const wchar_t* path;
    bool absolute;
  };
  const Case cases[] = {
      {L"D:\\NewFolder\\Sub", true}, {L"c:\\", true},          {L"Z:\\x", true},
      {L"", false},                  {L"D:", false},           {L"D:NewFolder", false},
      {L"NewFolder\\Sub", false},    {L"\\NewFolder", false},  {L"\\\\server\\share\\x", false},
      {L"\\\\?\\D:\\x", false},      {L"1:\\x", false},        {L"D:/x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::IsAbsoluteLocalPath(c.path), c.absolute) << testing::PrintToString(std::wstring(c.path));
}

}  // namespace
