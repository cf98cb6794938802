// ASCII letter case for the comparisons the program's formats define as case-insensitive
// (element names, digests, charsets, methods, language names). Only A-Z and a-z fold;
// every other character, non-ASCII included, must match exactly, whatever the locale.
#pragma once

#include <cstddef>
#include <string_view>

namespace utils {

template <typename Char>
constexpr Char ToLowerAscii(Char c) {
  return (c >= Char('A') && c <= Char('Z')) ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);
bool EqualsIgnoreAsciiCase(std::wstring_view a, std::wstring_view b);

bool StartsWithIgnoreAsciiCase(std::wstring_view text, std::wstring_view prefix);

// Position of the first occurrence of `needle` in `text`, or npos.
size_t FindIgnoreAsciiCase(std::string_view text, std::string_view needle);
size_t FindIgnoreAsciiCase(std::wstring_view text, std::wstring_view needle);

}  // namespace utils
