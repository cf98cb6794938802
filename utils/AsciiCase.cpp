/*
 * Provides the ASCII-only case-insensitive compare, prefix test and search for both narrow and
 * wide views through two shared templates, so both widths fold the same way.
 */
#include "utils/AsciiCase.h"

namespace utils {
namespace {

template <typename Char>
bool Equal(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  // Folding never changes length, so views of different lengths are unequal at once.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ToLowerAscii(a[i]) != ToLowerAscii(b[i])) return false;
  }
  return true;
}

template <typename Char>
size_t Find(std::basic_string_view<Char> text, std::basic_string_view<Char> needle) {
  // Tries every start position in turn; an empty needle matches at 0.
  if (needle.size() > text.size()) return std::basic_string_view<Char>::npos;
  for (size_t i = 0; i + needle.size() <= text.size(); ++i) {
    if (Equal(text.substr(i, needle.size()), needle)) return i;
  }
  return std::basic_string_view<Char>::npos;
}

}  // namespace

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) { return Equal(a, b); }
bool EqualsIgnoreAsciiCase(std::wstring_view a, std::wstring_view b) { return Equal(a, b); }

bool StartsWithIgnoreAsciiCase(std::wstring_view text, std::wstring_view prefix) {
  // The size check comes first so that substr stays within text.
  return text.size() >= prefix.size() && Equal(text.substr(0, prefix.size()), prefix);
}

size_t FindIgnoreAsciiCase(std::string_view text, std::string_view needle) { return Find(text, needle); }
size_t FindIgnoreAsciiCase(std::wstring_view text, std::wstring_view needle) { return Find(text, needle); }

}  // namespace utils
