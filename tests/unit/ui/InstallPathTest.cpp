// The double-byte check through the real code page tables, for a code page given.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "ui/InstallPath.h"

namespace {

TEST(HasDoubleByteCharacters, LeadBytesOfTheGivenCodePage) {
  struct Case {
    const wchar_t* path;
    UINT codePage;
    bool expected;
  };
  const Case cases[] = {
      {L"D:\\Games\\Sub", 936, false},
      {L"D:\\游戏\\Sub", 936, true},              // Simplified Chinese: two bytes each
      {L"D:\\遊戲", 950, true},                   // Traditional Chinese
      {L"D:\\ゲーム", 932, true},                 // Japanese
      {L"D:\\게임", 949, true},                   // Korean
      {L"D:\\ｹﾞｰﾑ", 932, false},                  // half-width katakana: single bytes on 932
      {L"D:\\กข", 936, false},                   // Thai has no mapping: the default "?" is one byte
      {L"D:\\游戏", 1252, false},                 // a Western code page has no lead bytes
      {L"D:\\Café", 1252, false},
      {L"", 936, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasDoubleByteCharacters(c.path, c.codePage), c.expected)
        << "code page " << c.codePage << " path #" << (&c - cases);
  }
}

TEST(HasDoubleByteCharacters, WithoutACodePageUsesTheAnsiOne) {
  const std::wstring chinese = L"D:\\游戏";
  EXPECT_EQ(HasDoubleByteCharacters(chinese), HasDoubleByteCharacters(chinese, GetACP()));
  EXPECT_FALSE(HasDoubleByteCharacters(L"D:\\Games"));
}

}  // namespace
