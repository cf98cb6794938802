#include "component/ChannelRange.h"

#include <utility>
#include <vector>

#include "component/NumberText.h"

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

}  // namespace

// A scan, not a regular expression: the library's matcher recurses once per character and
// a long attribute overflowed the stack. It finds what the patterns "([0-9]+)-([0-9]+)"
// and then "([0-9]+)" found: a range starts at the first digit of a run that a hyphen and
// a digit follow, and takes every digit of both runs; the digits of a range are never
// read as single ids (so 5-3 names neither 5 nor 3), and "1-2-3" is the range 1-2 and the
// single id 3.
int CountChannelRangeMatches(const std::wstring& range, uint32_t supplyId) {
  int matches = 0;
  std::vector<std::pair<size_t, size_t>> singles;  // digit runs outside every range
  const size_t n = range.size();
  size_t i = 0;
  while (i < n) {
    if (!IsDigit(range[i])) {
      ++i;
      continue;
    }
    size_t lowEnd = i;
    while (lowEnd < n && IsDigit(range[lowEnd])) ++lowEnd;
    if (lowEnd + 1 < n && range[lowEnd] == L'-' && IsDigit(range[lowEnd + 1])) {
      size_t highEnd = lowEnd + 1;
      while (highEnd < n && IsDigit(range[highEnd])) ++highEnd;
      const uint64_t low = ParseUnsigned64(std::wstring_view(range).substr(i, lowEnd - i));
      const uint64_t high = ParseUnsigned64(std::wstring_view(range).substr(lowEnd + 1, highEnd - lowEnd - 1));
      if (low <= supplyId && supplyId <= high) ++matches;
      i = highEnd;
    } else {
      singles.emplace_back(i, lowEnd - i);
      i = lowEnd;
    }
  }
  for (const auto& [start, length] : singles) {
    if (ParseUnsigned64(std::wstring_view(range).substr(start, length)) == supplyId) ++matches;
  }
  return matches;
}
