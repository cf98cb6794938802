/*
 * Finds the ZIPRES resource in the executable and returns a view of its bytes, where found tells a
 * missing resource apart from one that yields no bytes.
 */
#include "uikit/SkinResource.h"

namespace uikit {

SkinResourceBytes FindSkinResource(UINT id) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), L"ZIPRES");
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    DWORD size = SizeofResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    // A resource that exists but cannot be loaded, or is empty, reports found with empty bytes.
    if (!bytes || size == 0) return {true, {}};
    return {true, std::string_view(static_cast<const char*>(bytes), size)};
}

}  // namespace uikit
