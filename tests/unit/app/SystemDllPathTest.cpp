/*
 * Checks that SystemDllPath joins a plain DLL name to the system folder, with or without a
 * trailing backslash. It gives no path for names with separators, a drive prefix, dot names, empty
 * text, a byte above 0x7F or an embedded null, or for an empty folder.
 */
#include "app/SystemDllPath.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemDllPath, APlainNameInTheSystemFolderElseNothing) {
  const std::wstring folder = L"C:\\Windows\\system32";
  const struct {
    std::wstring_view folder;
    std::string_view name;
    std::optional<std::wstring> path;
  } cases[] = {
      {folder, "gdiplus.dll", L"C:\\Windows\\system32\\gdiplus.dll"},
      {L"C:\\Windows\\system32\\", "WINHTTP.dll", L"C:\\Windows\\system32\\WINHTTP.dll"},
      // Names that could lead elsewhere are left to the ordinary search.
      {folder, "..\\..\\Users\\Public\\gdiplus.dll", std::nullopt},
      {folder, "sub/gdiplus.dll", std::nullopt},
      {folder, "C:gdiplus.dll", std::nullopt},
      {folder, "..", std::nullopt},
      {folder, ".", std::nullopt},
      {folder, "", std::nullopt},
      {folder, "gdi\xE9plus.dll", std::nullopt},
      {folder, std::string_view("gdiplus.dll\0x", 13), std::nullopt},
      {L"", "gdiplus.dll", std::nullopt},
  };
  for (const auto& c : cases) {
    // Tracing the name marks which row failed; the 13-byte view keeps the null and the trailing x
    // that a C string would cut off.
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(SystemDllPath(c.folder, c.name), c.path);
  }
}

}  // namespace
