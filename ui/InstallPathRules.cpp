/*
 * Turns a folder picked in the dialog into the install path, and tests that a path is rooted at a
 * drive; neither function touches Win32 or the file system.
 */
#include "ui/InstallPathRules.h"

#include "config/ProductNames.h"
#include "utils/AsciiCase.h"

namespace ui {

std::optional<std::wstring> BrowsedInstallPath(std::wstring_view folder) {
  const std::wstring_view product(config::kProductFolder);
  const std::wstring_view productName = product.substr(0, product.size() - 1);  // without the backslash
  std::wstring path(folder);
  // The product name may match anywhere in the path, not only in its last level; the folder is
  // then kept as it is, with no backslash added.
  if (utils::FindIgnoreAsciiCase(path, productName) == std::wstring_view::npos) {
    if (path.empty() || path.back() != L'\\') path += L'\\';
    path += product;
  }
  if (path.size() > kMaxInstallPathLength) return std::nullopt;
  return path;
}

bool IsAbsoluteLocalPath(std::wstring_view path) {
  if (path.size() < 3) return false;
  const wchar_t drive = utils::ToLowerAscii(path[0]);
  return drive >= L'a' && drive <= L'z' && path[1] == L':' && path[2] == L'\\';
}

}  // namespace ui
