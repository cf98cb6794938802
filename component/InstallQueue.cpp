/*
 * Builds the ordered install queue from the enabled ids and checks each queued record before
 * anything is fetched or written. The checks cover the required fields, the hexadecimal digests, a
 * registry key equal to the component's own, and names and sub-paths that cannot leave their
 * folders. The folder helpers then join paths from these checked fields.
 */
#include "component/InstallQueue.h"

#include "component/ComponentTypes.h"
#include "utils/AsciiCase.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool OnlyDots(const std::wstring& segment) {
  return !segment.empty() && segment.find_first_not_of(L'.') == std::wstring::npos;
}

std::string LocalAddPathFault(const std::wstring& path) {
  if (!path.empty() && IsSeparator(path.front())) return "localaddpath is absolute";
  if (path.find(L':') != std::wstring::npos) return "localaddpath names a drive";
  std::wstring segment;
  // Runs one past the end so the last segment is checked too. A segment made only of two or more
  // dots is refused, so "a\..\b" and "..." fail while "." and "a.b" pass.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      if (segment.size() >= 2 && OnlyDots(segment)) return "localaddpath leaves its folder";
      segment.clear();
    } else {
      segment += path[i];
    }
  }
  return {};
}

}  // namespace

std::vector<ComponentItem> BuildInstallQueue(const std::vector<int32_t>& enabledIds,
                                             const ComponentItemMap& channel, ComponentItemMap& defaults) {
  std::vector<ComponentItem> queue;
  for (int32_t id : enabledIds) {
    auto it = channel.find(id);
    // operator[] inserts a default-constructed record into defaults for an id that neither map
    // holds, which is why defaults is not const.
    queue.push_back(it != channel.end() ? it->second : defaults[id]);
  }
  return queue;
}

namespace {

bool IsHexDigest(const std::wstring& text, size_t digits) {
  if (text.size() != digits) return false;
  for (wchar_t c : text) {
    // Lowering first lets 'A' to 'F' pass as well as 'a' to 'f'. Any other character, or a wrong
    // length, fails.
    const wchar_t l = utils::ToLowerAscii(c);
    if (!((l >= L'0' && l <= L'9') || (l >= L'a' && l <= L'f'))) return false;
  }
  return true;
}

}  // namespace

bool IsHexMd5(const std::wstring& text) { return IsHexDigest(text, 32); }

bool IsHexSha256(const std::wstring& text) { return IsHexDigest(text, 64); }

bool HashesEqual(const std::wstring& a, const std::wstring& b) { return utils::EqualsIgnoreAsciiCase(a, b); }

std::string FindQueuedItemFault(const ComponentItem& item) {
  if (item.url.empty()) return "no url";
  if (item.name.empty()) return "no name";
  if (!IsHexMd5(item.hash)) return "no 32-digit hexadecimal hash";
  if (!item.sha256.empty() && !IsHexSha256(item.sha256)) return "sha256 is not 64 hexadecimal digits";
  if (item.writePathToRegKey.empty()) return "no writePathToRegKey";
  // "InstallPath" written anywhere else is never seen by the installed-state check, so the
  // component would be reinstalled on every run, and the list would choose which machine-wide
  // key the elevated run writes.
  const wchar_t* ownKey = ComponentRegistryKey(item.id);
  if (ownKey == nullptr || !utils::EqualsIgnoreAsciiCase(item.writePathToRegKey, ownKey)) {
    return "writePathToRegKey is not the component's key";
  }
  // The name becomes a file name under the download and run folders, so separators, a drive or
  // stream colon, and names of dots only, such as "." or "..", are refused.
  if (item.name.find_first_of(L"\\/:") != std::wstring::npos || OnlyDots(item.name)) {
    return "name is not a plain file name";
  }
  return LocalAddPathFault(item.localaddpath);
}

std::wstring DownloadFolderFor(const std::wstring& tempPath, const ComponentItem& item) {
  return tempPath + item.localaddpath + L"\\";
}

std::wstring InstallFolderFor(const std::wstring& installPath, const ComponentItem& item) {
  // An empty install path yields the bare localaddpath, which is a relative folder.
  if (installPath.empty() || installPath.back() == L'\\') return installPath + item.localaddpath;
  return installPath + L'\\' + item.localaddpath;
}

std::wstring InstallerArguments(int32_t componentId, bool pkgNameEmpty, bool createMarketIcon) {
  if (componentId == kComponentShoplet && pkgNameEmpty && !createMarketIcon) return L"-nodesktopIcon";
  return {};
}
