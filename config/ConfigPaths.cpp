#include "config/ConfigPaths.h"

namespace config {

std::optional<std::wstring> UsableTempPath(std::wstring_view stored) {
  const bool driveLetter = stored.size() >= 3 && ((stored[0] >= L'A' && stored[0] <= L'Z') ||
                                                  (stored[0] >= L'a' && stored[0] <= L'z'));
  if (!driveLetter || stored[1] != L':' || stored[2] != L'\\') return std::nullopt;
  std::wstring path(stored);
  if (path.back() != L'\\') path += L'\\';
  return path;
}

std::vector<std::wstring_view> FolderChain(std::wstring_view path) {
  std::vector<std::wstring_view> chain;
  size_t pos = 0;
  if (path.rfind(L"\\\\?\\", 0) == 0) pos = 4;  // long-path prefix
  if (path.size() >= pos + 2 && path[pos + 1] == L':') {
    pos += 2;  // drive letter
  } else if (pos == 0 && path.rfind(L"\\\\", 0) == 0) {
    // \\server\share: the first two parts cannot be created.
    pos = path.find(L'\\', 2);
    if (pos != std::wstring::npos) pos = path.find(L'\\', pos + 1);
    if (pos == std::wstring::npos) return chain;
  }
  while (pos < path.size()) {
    size_t next = path.find(L'\\', pos + 1);
    if (next == std::wstring::npos) next = path.size();
    std::wstring_view prefix = path.substr(0, next);
    if (next > pos + 1 && prefix.back() != L'\\') chain.push_back(prefix);
    pos = next;
  }
  return chain;
}

}  // namespace config
