// The full path of a system DLL the program binds late (delay-loaded), so that it is taken
// from the system folder by name and never looked for beside the exe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// systemFolder + "\" + dllName. Nothing when dllName is not a plain ASCII file name (empty,
// "." or "..", or holding a path separator, a colon or a character outside printable ASCII):
// such a name is left to the ordinary, restricted search.
std::optional<std::wstring> SystemDllPath(std::wstring_view systemFolder, std::string_view dllName);
