// The install folder's Win32 edges on the UI thread: the ANSI code page check and the
// system folder dialog, which tests replace through a seam.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

// True when `path`, converted to code page `codePage` (unmappable characters become its
// default character), holds a lead byte of that code page: always false on single-byte
// code pages, true for any character that takes two bytes on a double-byte one.
bool HasDoubleByteCharacters(const std::wstring& path, UINT codePage);
// The same for the system's ANSI code page.
bool HasDoubleByteCharacters(const std::wstring& path);

// The folder dialog: shown owned by `owner`, titled `title`, file-system folders only.
// nullopt when cancelled or when the selection has no file-system path.
using FolderPicker = std::optional<std::wstring> (*)(HWND owner, const std::wstring& title);
std::optional<std::wstring> PickFolderWithDialog(HWND owner, const std::wstring& title);

// Test seam: the picker BrowseInstallPath uses (null restores the dialog).
void SetFolderPicker(FolderPicker picker);
FolderPicker CurrentFolderPicker();
