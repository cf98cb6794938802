// The launcher's command lines and the desktop shortcut's names, as texts: decisions of
// the completion step kept apart from the shell calls that use them.
#pragma once

#include <cstdint>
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

// " -pkg <package> -apksupplyid <id> -displayname <name>" when package and name are both
// set, then always " " + the extra parameters. The launcher splits its command line on
// blanks itself, so nothing is quoted. 8-bit: the caller widens it with the ANSI code page.
std::string BuildShopletArgumentsText(const ShopletLaunchRecord& record);

// The game shortcut's arguments: the launcher opens the game's page and knows the click
// came from the desktop.
std::wstring GameShortcutArguments(const std::wstring& package, const std::wstring& extraParams);

// The product shortcut's name (also its description): the edition's product name.
std::wstring ProductShortcutName(int32_t international);

// true when `package` can name a single folder under the launcher's "Icons" folder: not
// empty, not "." or "..", no path separator, drive colon or control character. The
// package comes from the channel's parameters and must not lead the icon elsewhere.
bool IsSafeIconFolderName(const std::wstring& package);

}  // namespace ui
