#include "SkinFiles.h"

#include <windows.h>

#include <cstdio>

#include "minilib/UniqueHandle.h"

namespace skintest {
namespace {

struct ModuleTraits {
  using Type = HMODULE;
  static Type Empty() { return nullptr; }
  static bool IsEmpty(Type m) { return m == nullptr; }
  static void Release(Type m) { ::FreeLibrary(m); }
};

// The unit-test prefix maps the host's root folder to Z:, so a host path /a/b is Z:\a\b.
std::wstring WindowsPath(const char* hostPath) {
  std::wstring path = L"Z:";
  for (const char* p = hostPath; *p; ++p) path += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  return path;
}

}  // namespace

std::string ExeResource(const wchar_t* type, int id) {
  minilib::UniqueResource<ModuleTraits> exe(::LoadLibraryExW(
      WindowsPath(MIREL_EXE_PATH).c_str(), nullptr,
      LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  if (!exe) {
    std::fprintf(stderr, "LoadLibraryExW %s error code: %lu\n", MIREL_EXE_PATH, ::GetLastError());
    return {};
  }
  HRSRC found = ::FindResourceW(exe.Get(), MAKEINTRESOURCEW(id), type);
  HGLOBAL loaded = found ? ::LoadResource(exe.Get(), found) : nullptr;
  const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
  if (!bytes) return {};
  return std::string(static_cast<const char*>(bytes), ::SizeofResource(exe.Get(), found));
}

std::string BuildFile(const char* hostPath) {
  std::string bytes;
  if (FILE* f = ::_wfopen(WindowsPath(hostPath).c_str(), L"rb")) {
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
  }
  return bytes;
}

const ZipContents& EmbeddedSkin() {
  static const ZipContents skin = ReadZip(ExeResource(L"ZIPRES", 133));
  return skin;
}

}  // namespace skintest
