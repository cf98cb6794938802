// What the custom-install page makes of a folder the user picked or typed, free of Win32.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

// The longest install path the folder dialog's buffers (261 with the terminator) carry.
inline constexpr size_t kMaxInstallPathLength = 260;

// The install path for a folder chosen in the folder dialog: the folder itself when it
// already names the product's folder (ASCII case ignored), otherwise the folder with the
// product folder appended. nullopt when the result would not fit kMaxInstallPathLength.
std::optional<std::wstring> BrowsedInstallPath(std::wstring_view folder);

// A local absolute path: drive letter, colon, backslash. Anything else would be created
// relative to the installer's current directory, or on a share or device.
bool IsAbsoluteLocalPath(std::wstring_view path);

}  // namespace ui
