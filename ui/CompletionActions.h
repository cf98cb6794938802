// What the installer leaves behind when it hands over to the product: the game's icon
// file and the desktop shortcuts. Each call is best effort and logs its failures; nothing
// here is shown to the user. Any thread; the shortcut calls enter a COM apartment of
// their own for the time they run.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace ui {

// Writes the program's game icon to "<shopletDir>\Icons\<package>\Game.Ico", creating the
// folders; the file's full path, or empty when any step failed.
std::wstring ExtractGameIcon(const std::wstring& shopletDir, const std::wstring& package);
// Writes the program's "CUSTOM" 134 resource to `file`, replacing an existing file.
bool ExtractIconResource(const std::wstring& file);

// The game's shortcut: the launcher installed now (read afresh from the registry), its
// game page as arguments, the game's name as description and icon. The file is the game's
// name reduced to a plain file name, or the edition's product name when none is left
// (GameShortcutFileName).
void CreateGameShortcut(const std::wstring& package, const std::wstring& gameName,
                        const std::wstring& extraParams, const std::wstring& iconPath, int32_t international);
// The product's shortcut to `target`, named after the edition.
void CreateProductShortcut(const std::wstring& target, int32_t international);
// "<desktop>\<linkName>", replacing a file of that name. The shell's result code.
HRESULT CreateDesktopShortcut(const std::wstring& target, const std::wstring& linkName,
                              const std::optional<std::wstring>& arguments, const std::wstring& description,
                              const std::optional<std::wstring>& iconPath);

}  // namespace ui
