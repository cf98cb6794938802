/*
 * Joins a system folder and a DLL name one character at a time, refusing names with separators or
 * non-printable characters.
 */
#include "app/SystemDllPath.h"

std::optional<std::wstring> SystemDllPath(std::wstring_view systemFolder, std::string_view dllName) {
  if (systemFolder.empty() || dllName.empty() || dllName == "." || dllName == "..") return std::nullopt;
  std::wstring path(systemFolder);
  // The folder is not empty here, so back() is safe, and a trailing backslash is not doubled.
  if (path.back() != L'\\') path.push_back(L'\\');
  for (char c : dllName) {
    if (c < 0x20 || c > 0x7E || c == '\\' || c == '/' || c == ':') return std::nullopt;
    path.push_back(static_cast<wchar_t>(c));
  }
  return path;
}
