// The launcher's command lines and the desktop shortcut's names, as texts: decisions of
// the completion step kept apart from the shell calls that use them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ui {

// What the completion step hands to the launcher, in its 8-bit forms: package and extra
// parameters as the channel stored them (UTF-8), the display name in the ANSI code page.
struct ShopletLaunchRecord {
  uint64_t supplyId = 0;
  std::string package;
  std::string displayName;
  std::string extraParams;
};

// Turns one 8-bit value into UTF-16 (the completion step passes the ANSI code page's
// conversion).
using WidenText = std::function<std::wstring(const std::string&)>;

// One value as a command-line argument that CommandLineToArgvW and the C runtime give
// back exactly: unchanged when it is not empty and has no blank, tab, line feed,
// vertical tab or quote; otherwise in quotes, a quote inside as \" and the backslashes
// right before a quote or before the closing quote doubled.
std::wstring QuoteCommandLineArgument(const std::wstring& value);

// " -pkg <package> -apksupplyid <id> -displayname <name>" when package and name are both
// set, then always " " + the extra parameters. Package and name are each one argument
// (quoted as QuoteCommandLineArgument does), so a blank or a quote in them cannot add
// options. The extra parameters are the channel's own option text ("-from web"): they
// stay as written, after the values, where they can add options but not change the
// values. Each part is widened on its own before quoting: a double-byte character
// whose second byte is a backslash must not be taken for one.
std::wstring BuildShopletArguments(const ShopletLaunchRecord& record, const WidenText& widen);

// The game shortcut's arguments: the launcher opens the game's page and knows the click
// came from the desktop. The package is one argument, quoted as above; the extra
// parameters follow it as written.
std::wstring GameShortcutArguments(const std::wstring& package, const std::wstring& extraParams);

// The product shortcut's name (also its description): the edition's product name.
std::wstring ProductShortcutName(int32_t international);

// Longest game shortcut name, without ".lnk".
inline constexpr std::size_t kMaxShortcutNameLength = 100;

// The game shortcut's file name: the game's name + ".lnk", reduced to a plain file name
// on the desktop. Characters Windows refuses in a file name (control characters and
// < > : " / \ | ? *) are dropped, blanks and dots at either end removed (nothing of a
// "..\" is left), and the name cut to kMaxShortcutNameLength characters (never inside
// a surrogate pair). When nothing is left, or the name is a reserved device name (CON,
// PRN, AUX, NUL, CONIN$, CONOUT$, COM1-9, LPT1-9, also before an extension, any case),
// the product shortcut's name is used instead.
std::wstring GameShortcutFileName(const std::wstring& gameName, int32_t international);

// true when `package` can name a single folder under the launcher's "Icons" folder: not
// empty, not "." or "..", no path separator, drive colon or control character. The
// package comes from the channel's parameters and must not lead the icon elsewhere.
bool IsSafeIconFolderName(const std::wstring& package);

}  // namespace ui
