#include <gtest/gtest.h>

#include <stdexcept>

#include "component/ChannelRange.h"

namespace {

TEST(ChannelRange, RangesAreInclusiveAndSinglesReadAfterRangesAreCut) {
  struct Case {
    const wchar_t* range;
    uint32_t supplyId;
    bool selected;
  } cases[] = {
      {L"100-200", 99, false},
      {L"100-200", 100, true},
      {L"100-200", 200, true},
      {L"100-200", 201, false},
      {L"100-200,250", 250, true},   // single pass
      {L"100-200,250", 150, true},   // range pass
      {L"100-200,250", 249, false},
      {L"5-3", 5, false},            // empty range, digits removed before the single pass
      {L"5-3", 3, false},
      {L"5-3", 4, false},
      {L"1000-1999,2500,3000-3100", 2500, true},
      {L"1000-1999,2500,3000-3100", 3050, true},
      {L"1000-1999,2500,3000-3100", 2000, false},
      {L"200205661", 200205661, true},
      {L"id 7; 9", 9, true},         // any non-digit text separates entries
      {L"", 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountChannelRangeMatches(c.range, c.supplyId) > 0, c.selected)
        << std::string(c.range, c.range + wcslen(c.range)) << " / " << c.supplyId;
  }
}

TEST(ChannelRange, EachMatchingEntryCounts) {
  EXPECT_EQ(CountChannelRangeMatches(L"1-10,5,3-7", 5), 3);
}

TEST(ChannelRange, NumberBeyond64BitsThrowsOutOfRange) {
  EXPECT_THROW(CountChannelRangeMatches(L"1-99999999999999999999", 5), std::out_of_range);
}

}  // namespace

namespace {

// The attribute is read by a scan now: the library's regular expressions recursed per
// character, and a long ChannelRange overflowed the stack (found by fuzzing).
TEST(ChannelRange, LongAttributesAndRunsOfRanges) {
  std::wstring longList;
  for (int i = 0; i < 50000; ++i) longList += L"7,";
  longList += L"9";
  EXPECT_EQ(CountChannelRangeMatches(longList, 7), 50000);
  EXPECT_EQ(CountChannelRangeMatches(longList, 9), 1);
  EXPECT_EQ(CountChannelRangeMatches(std::wstring(200000, L'-') + L"3-4", 4), 1);
  EXPECT_EQ(CountChannelRangeMatches(L"0000000000000000000000000000000000001-2", 1), 1);  // leading zeros

  struct Case {
    const wchar_t* range;
    uint32_t supplyId;
    int matches;
  } cases[] = {
      {L"1-2-3", 3, 1},     // the range 1-2, then 3 alone
      {L"1-2-3", 2, 1},
      {L"1-2-3-4", 3, 1},   // the ranges 1-2 and 3-4
      {L"12-3x4", 4, 1},    // an empty range, then 4 alone
      {L"12-3x4", 12, 0},
      {L"-5-", 5, 1},       // hyphens without digits on both sides are separators
      {L"5--6", 6, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountChannelRangeMatches(c.range, c.supplyId), c.matches)
        << std::string(c.range, c.range + wcslen(c.range)) << " / " << c.supplyId;
  }
}

}  // namespace
