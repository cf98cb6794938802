/*
 * Builds the launcher's command-line texts and the desktop shortcut's file names as plain strings.
 * QuoteCommandLineArgument is the single quoting rule both argument builders apply to single
 * values, while extra parameters are appended as written. GameShortcutFileName filters, trims and
 * cuts the name before checking it against device names.
 */
#include "ui/ShopletArguments.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include "config/ProductNames.h"

namespace ui {
namespace {

constexpr wchar_t kShortcutExtension[] = L".lnk";

bool IsRefusedInFileName(wchar_t c) {
  return c < 0x20 || std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos;
}

bool IsBlankOrDot(wchar_t c) { return c == L' ' || c == L'.'; }

wchar_t AsciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

// Windows opens the device, whatever the folder, for these names with or without an
// extension and with blanks before the extension.
bool IsReservedDeviceName(const std::wstring& name) {
  // Only the part before the first dot counts, with trailing blanks dropped, so "com1 .txt"
  // becomes "COM1" after upper-casing.
  std::wstring base = name.substr(0, name.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  std::transform(base.begin(), base.end(), base.begin(), AsciiUpper);
  constexpr std::array<std::wstring_view, 6> kDevices = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  if (std::find(kDevices.begin(), kDevices.end(), base) != kDevices.end()) return true;
  // COM and LPT need exactly one trailing digit, so "COM10", with five characters, is allowed.
  if (base.size() != 4 || (base.compare(0, 3, L"COM") != 0 && base.compare(0, 3, L"LPT") != 0)) return false;
  const wchar_t digit = base[3];
  // The superscript digits one to three count as digits there too.
  return (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

void TrimBlanksAndDots(std::wstring& name) {
  const auto first = std::find_if_not(name.begin(), name.end(), IsBlankOrDot);
  name.erase(name.begin(), first);
  while (!name.empty() && IsBlankOrDot(name.back())) name.pop_back();
}

}  // namespace

std::wstring QuoteCommandLineArgument(const std::wstring& value) {
  // An empty value still gets quotes, so it stays one empty argument instead of vanishing.
  if (!value.empty() && value.find_first_of(L" \t\n\v\"") == std::wstring::npos) return value;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : value) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as escapes only right before a quote.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    quoted += c;
    backslashes = 0;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

std::wstring BuildShopletArguments(const ShopletLaunchRecord& record, const WidenText& widen) {
  std::wstring text;
  if (!record.package.empty() && !record.displayName.empty()) {
    // Each value is widened on its own and then quoted; the supply id is decimal digits and needs
    // no quoting.
    text += L" -pkg " + QuoteCommandLineArgument(widen(record.package)) + L" -apksupplyid " +
            std::to_wstring(record.supplyId) + L" -displayname " + QuoteCommandLineArgument(widen(record.displayName));
  }
  text += L" " + widen(record.extraParams);
  return text;
}

std::wstring GameShortcutArguments(const std::wstring& package, const std::wstring& extraParams) {
  return L" -startpkg " + QuoteCommandLineArgument(package) + L" " + extraParams + L" -from DesktopLink";
}

std::wstring ProductShortcutName(int32_t international) {
  return international == 1 ? config::kProductNameInternational : config::kProductNameDomestic;
}

std::wstring GameShortcutFileName(const std::wstring& gameName, int32_t international) {
  std::wstring name;
  std::copy_if(gameName.begin(), gameName.end(), std::back_inserter(name),
               [](wchar_t c) { return !IsRefusedInFileName(c); });
  TrimBlanksAndDots(name);
  // A 101-character name keeps 100, or 99 when the 100th is a high surrogate. The trim runs again
  // because the cut may leave a blank or dot at the end.
  if (name.size() > kMaxShortcutNameLength) {
    std::size_t keep = kMaxShortcutNameLength;
    const wchar_t last = name[keep - 1];
    if (last >= 0xD800 && last <= 0xDBFF) --keep;  // a pair's first half goes with its second
    name.resize(keep);
    TrimBlanksAndDots(name);
  }
  // The device check runs on the final cut and trimmed name, so a name that only reads as a device
  // name after cutting is also replaced.
  if (name.empty() || IsReservedDeviceName(name)) name = ProductShortcutName(international);
  return name + kShortcutExtension;
}

bool IsSafeIconFolderName(const std::wstring& package) {
  if (package.empty() || package == L"." || package == L"..") return false;
  for (wchar_t c : package) {
    if (c == L'\\' || c == L'/' || c == L':' || c < 0x20) return false;
  }
  return true;
}

}  // namespace ui
