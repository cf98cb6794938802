// UTF-8 to wide text without Win32, for the pure formats (the component list's
// attribute values). wchar_t is UTF-16 on Windows, so a character beyond U+FFFF becomes
// a surrogate pair there; where wchar_t has 32 bits (native builds) it stays one unit.
#pragma once

#include <string>
#include <string_view>

namespace utils {

// Lenient: a byte that does not begin a complete sequence (a stray continuation byte, a
// lead byte cut short or followed by a non-continuation byte) is skipped and decoding
// goes on with the next byte, so one bad byte costs one character, not the rest of the
// value. Overlong forms are not checked. Decoding stops at the first zero byte, as the
// C string it replaces did.
std::wstring WideFromUtf8(std::string_view utf8);

// Strict: true when every byte belongs to a well-formed sequence (no overlong forms, no
// surrogates, nothing above U+10FFFF), the rule by which the system's own UTF-8 decoder
// keeps text unchanged. An empty text is valid.
bool IsValidUtf8(std::string_view utf8);

}  // namespace utils
