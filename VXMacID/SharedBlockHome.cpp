#include "VXMacID/SharedBlockHome.h"

#include <cstring>

#include "minilib/StringConvert.h"

namespace VXMacID {
namespace {

// The block in the image: a section of its own, which the loader maps once for every
// process started from the same file (flags: initialised data, shared, read, write).
#if defined(_MSC_VER)
#pragma section(".VXGuid", read, write, shared)
__declspec(allocate(".VXGuid")) SharedIdBlock g_imageBlock = {};
#else
__attribute__((section(".VXGuid"), shared)) SharedIdBlock g_imageBlock = {};
#endif

constexpr char kSectionName[IMAGE_SIZEOF_SHORT_NAME] = {'.', 'V', 'X', 'G', 'u', 'i', 'd', 0};

}  // namespace

bool InSharedImageSection(const void* address) {
  HMODULE module = nullptr;
  if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module)) {
    return false;
  }
  const auto* base = reinterpret_cast<const uint8_t*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return false;
  const uintptr_t rva = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(base);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    if (std::memcmp(section->Name, kSectionName, sizeof(kSectionName)) != 0) continue;
    const bool inside = rva >= section->VirtualAddress && rva + sizeof(SharedIdBlock) <= section->VirtualAddress + section->Misc.VirtualSize;
    return inside && (section->Characteristics & IMAGE_SCN_MEM_SHARED) != 0;
  }
  return false;
}

std::wstring FallbackRegionNameFor(const std::wstring& modulePath) {
  std::wstring upper = modulePath;
  if (!upper.empty()) {
    ::LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, modulePath.c_str(), static_cast<int>(modulePath.size()),
                   upper.data(), static_cast<int>(upper.size()));
  }
  return minilib::Utf8ToWide(FallbackRegionName(minilib::WideToUtf8(upper)));
}

SharedRegion OpenSharedRegion(const std::wstring& name) {
  SharedRegion region;
  region.mapping.Reset(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            static_cast<DWORD>(sizeof(SharedIdBlock)), name.c_str()));
  if (!region.mapping) return region;
  region.view.Reset(::MapViewOfFile(region.mapping.Get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(SharedIdBlock)));
  return region;
}

SharedIdBlock* ProcessIdBlock() {
  if (InSharedImageSection(&g_imageBlock)) return &g_imageBlock;
  // Kept mapped while the process runs, so the region lives as long as any copy does.
  static const SharedRegion region = [] {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
      if (length == 0) return SharedRegion();
      if (length < path.size()) {
        path.resize(length);
        break;
      }
      path.resize(path.size() * 2);
    }
    return OpenSharedRegion(FallbackRegionNameFor(path));
  }();
  return region.Block();
}

IdWaitClock SystemWaitClock() {
  return IdWaitClock{[] { return static_cast<uint64_t>(::GetTickCount64()); },
                     [] {
                       if (!::SwitchToThread()) ::Sleep(1);
                     }};
}

}  // namespace VXMacID
