// The folders the configuration builds on the default drive. Folder paths end with a
// backslash and are joined by plain concatenation.
#pragma once

#include <string>
#include <vector>

#include "config/ProductNames.h"

namespace config {

inline std::wstring DefaultTempPath(const std::wstring& drive) { return drive + kDownloadFolder; }
inline std::wstring DefaultInstallPath(const std::wstring& drive) { return drive + kInstallFolder; }

// The folders to create, outermost first, so that `path` exists afterwards: for
// "D:\a\b\" that is "D:\a", "D:\a\b". Drive roots and "\\?\" or UNC server parts are
// not included.
std::vector<std::wstring> FolderChain(const std::wstring& path);

}  // namespace config
