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

}  // namespace utils
