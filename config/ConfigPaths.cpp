/*
 * Builds and checks the paths the configuration uses. It makes and reads per-run folder names
 * (prefix, 8-digit lower-case hex process id, dash, 16-digit hex random part). It also checks a
 * stored download folder, splits off the levels the program owns, and lists the folders to create
 * for a path.
 */
#include "config/ConfigPaths.h"

#include "utils/AsciiCase.h"

namespace config {
namespace {

constexpr size_t kPidDigits = 8;
constexpr size_t kRandomDigits = 16;

void AppendHex(std::wstring& out, uint64_t value, size_t digits) {
  static constexpr wchar_t kDigits[] = L"0123456789abcdef";
  // Writes the most significant digit first with a fixed width, so process id 0x1a2b becomes
  // "00001a2b".
  for (size_t i = digits; i-- > 0;) out += kDigits[(value >> (i * 4)) & 0xF];
}

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;  // upper case is never written, so never ours
}

}  // namespace

std::wstring RunFolderName(uint32_t processId, uint64_t random) {
  std::wstring name = kRunFolderPrefix;
  AppendHex(name, processId, kPidDigits);
  name += L'-';
  AppendHex(name, random, kRandomDigits);
  return name;
}

std::optional<uint32_t> RunFolderOwner(std::wstring_view name) {
  const std::wstring_view prefix = kRunFolderPrefix;
  // The length, prefix and dash are checked before any character is indexed.
  if (name.size() != prefix.size() + kPidDigits + 1 + kRandomDigits || name.substr(0, prefix.size()) != prefix ||
      name[prefix.size() + kPidDigits] != L'-') {
    return std::nullopt;
  }
  uint32_t pid = 0;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    if (i == prefix.size() + kPidDigits) continue;
    const int digit = HexValue(name[i]);
    if (digit < 0) return std::nullopt;
    // Random digits are only checked for being hex. The 8 process-id digits shift into exactly 32
    // bits, so the result cannot overflow.
    if (i < prefix.size() + kPidDigits) pid = (pid << 4) | static_cast<uint32_t>(digit);
  }
  return pid;
}

std::optional<std::wstring> UsableTempPath(std::wstring_view stored) {
  // The size check comes first, so stored[1] and stored[2] are only read when they exist. For
  // example, "d:\dl" becomes "d:\dl\".
  const bool driveLetter = stored.size() >= 3 && ((stored[0] >= L'A' && stored[0] <= L'Z') ||
                                                  (stored[0] >= L'a' && stored[0] <= L'z'));
  if (!driveLetter || stored[1] != L':' || stored[2] != L'\\') return std::nullopt;
  std::wstring path(stored);
  if (path.back() != L'\\') path += L'\\';
  return path;
}

DownloadFolderParts SplitDownloadFolder(std::wstring_view tempPath) {
  const std::wstring_view owned(kDownloadFolder);
  const bool driveRoot = tempPath.size() == 3 + owned.size() && tempPath[1] == L':' && tempPath[2] == L'\\' &&
                         ((tempPath[0] >= L'A' && tempPath[0] <= L'Z') || (tempPath[0] >= L'a' && tempPath[0] <= L'z'));
  // Splits only when the path is a drive root followed by exactly kDownloadFolder, compared
  // ignoring ASCII case. Any other path is returned whole as base.
  if (driveRoot && utils::EqualsIgnoreAsciiCase(tempPath.substr(3), owned)) {
    return {std::wstring(tempPath.substr(0, 3)), std::wstring(tempPath.substr(3))};
  }
  return {std::wstring(tempPath), std::wstring()};
}

std::vector<std::wstring_view> FolderChain(std::wstring_view path) {
  std::vector<std::wstring_view> chain;
  size_t pos = 0;
  if (path.rfind(L"\\\\?\\", 0) == 0) pos = 4;  // long-path prefix
  // For "\\?\D:\x", the prefix moves pos to 4, and path[5] == ':' then moves it past the drive.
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
    // Tracing "D:\a\b\" gives "D:\a" and "D:\a\b". The trailing backslash and doubled backslashes
    // add no entries, because next > pos + 1 fails for them.
    if (next > pos + 1 && prefix.back() != L'\\') chain.push_back(prefix);
    pos = next;
  }
  return chain;
}

}  // namespace config
