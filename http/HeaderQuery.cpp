/*
 * Reads one WinHTTP response header by asking for its size first, then querying again into a
 * buffer of that size.
 */
#include "http/HeaderQuery.h"

std::wstring QueryHeaderText(HINTERNET request, DWORD query) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  // Only ERROR_INSUFFICIENT_BUFFER with a nonzero size means the header exists.
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
  // The size is in bytes: 20 bytes gives 10 characters, plus one for the terminator, which the
  // resize below drops.
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                           WINHTTP_NO_HEADER_INDEX))
    return {};
  text.resize(size / sizeof(wchar_t));
  return text;
}
