/*
 * Throwing wrappers over RegKeyHandle: each method passes the held key to one registry call, or
 * two for a read, and turns any result other than ERROR_SUCCESS into a RegException carrying that
 * code.
 */
#include "winreg/RegKey.h"

#include <vector>

namespace winreg {

void RegKey::Create(HKEY root, const std::wstring& subKey) {
  LONG result = key_.Create(root, subKey.c_str());
  if (result != ERROR_SUCCESS) throw RegException("RegCreateKeyEx failed.", result);
}

std::wstring RegKey::GetStringValue(const std::wstring& name) const {
  DWORD bytes = 0;
  LONG result = ::RegGetValueW(key_.Get(), nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &bytes);
  if (result != ERROR_SUCCESS) throw RegException("Cannot get size of string value: RegGetValue failed.", result);

  // The first call stored the size in bytes with the terminator, so 12 bytes gives 6 characters.
  std::wstring text(bytes / sizeof(wchar_t), L'\0');
  result = ::RegGetValueW(key_.Get(), nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr, text.data(), &bytes);
  if (result != ERROR_SUCCESS) throw RegException("Cannot get string value: RegGetValue failed.", result);

  // `bytes` now counts what was returned, the terminator included.
  size_t chars = bytes / sizeof(wchar_t);
  // An empty value returns 2 bytes, one character, and yields an empty string; the zero guard
  // keeps chars - 1 from wrapping.
  text.resize(chars > 0 ? chars - 1 : 0);
  return text;
}

void RegKey::SetStringValue(const std::wstring& name, const std::wstring& text) const {
  LONG result = key_.SetString(name.c_str(), text.c_str());
  if (result != ERROR_SUCCESS) throw RegException("Cannot write string value: RegSetValueEx failed.", result);
}

}  // namespace winreg
