/*
 * Implements RegKeyHandle as thin calls that return Win32 codes, plus a repair routine for keys
 * made volatile. Open keeps the WOW64 view bits of its access mask so DeleteSubKey and
 * RecurseDeleteKey act in that same view, while Create records none. RecurseDeleteKey opens a
 * child, deletes its subkeys one at a time until enumeration ends, then closes it and removes it
 * from the held key. RepairVolatileKey probes a path with Create, then uses SplitParent and
 * DeleteTree to remove the existing key or its parent with everything below.
 */
#include "winreg/RegKeyHandle.h"

#include <atomic>
#include <string>

namespace {

// Only these bits of an access mask choose the 32- or 64-bit registry view.
constexpr REGSAM kViewMask = KEY_WOW64_32KEY | KEY_WOW64_64KEY;  // 0x300

using RegDeleteKeyExWFunction = LONG(WINAPI*)(HKEY, LPCWSTR, REGSAM, DWORD);

// Looked up once per run; older systems lack the function. Two threads racing on the
// first use store the same value.
RegDeleteKeyExWFunction DeleteKeyEx() {
  static std::atomic<int> state{0};  // 0 not looked up, 1 looked up
  static std::atomic<RegDeleteKeyExWFunction> function{nullptr};
  if (state.load(std::memory_order_acquire) == 0) {
    HMODULE advapi = ::GetModuleHandleW(L"Advapi32.dll");
    if (advapi == nullptr) advapi = ::LoadLibraryW(L"Advapi32.dll");
    RegDeleteKeyExWFunction found = nullptr;
    if (advapi != nullptr) {
      found = reinterpret_cast<RegDeleteKeyExWFunction>(
          reinterpret_cast<void*>(::GetProcAddress(advapi, "RegDeleteKeyExW")));
    }
    function.store(found, std::memory_order_relaxed);
    // The release store pairs with the acquire load above, so a thread that sees state 1 also sees
    // the stored function, which may be null.
    state.store(1, std::memory_order_release);
  }
  return function.load(std::memory_order_relaxed);
}

}  // namespace

LONG RegKeyHandle::Open(HKEY parent, const wchar_t* subKey, REGSAM access) {
  HKEY opened = nullptr;
  LONG result = ::RegOpenKeyExW(parent, subKey, 0, access, &opened);
  if (result == ERROR_SUCCESS) {
    // Only a successful open replaces the held key; a failed one leaves the previous key and view
    // flags as they were.
    key_.Reset(opened);
    viewFlags_ = access & kViewMask;
  }
  return result;
}

LONG RegKeyHandle::Create(HKEY parent, const wchar_t* subKey, DWORD* disposition) {
  HKEY created = nullptr;
  DWORD how = 0;
  LONG result = ::RegCreateKeyExW(parent, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, kRegReadWrite,
                                  nullptr, &created, &how);
  if (result == ERROR_SUCCESS) {
    key_.Reset(created);
    // Create passes no view bits, so later deletes use the default view.
    viewFlags_ = 0;
    // On failure `disposition` is left untouched.
    if (disposition) *disposition = how;
  }
  return result;
}

LONG RegKeyHandle::Close() {
  if (!key_) return ERROR_SUCCESS;
  // The key is detached before closing so this call's result can be returned; predefined roots
  // report success without a call.
  HKEY key = key_.Release();
  viewFlags_ = 0;
  return winreg::IsPredefinedRoot(key) ? ERROR_SUCCESS : ::RegCloseKey(key);
}

LONG RegKeyHandle::QueryString(const wchar_t* name, wchar_t* buffer, ULONG* chars) const {
  DWORD type = 0;
  // The caller's size in characters becomes bytes for the API, so 260 characters gives 520 bytes.
  DWORD bytes = *chars * sizeof(wchar_t);
  LONG result = ::RegQueryValueExW(key_.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
  if (result != ERROR_SUCCESS) return result;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
  // A zero or odd count cannot hold whole characters with a terminator; checking it first keeps
  // count - 1 from wrapping below.
  if (bytes % sizeof(wchar_t) != 0 || bytes == 0) return ERROR_INVALID_DATA;
  ULONG count = bytes / sizeof(wchar_t);
  // Stored data need not end in zero: 6 bytes of "abc" gives count 3, and buffer[2] is 'c', so it
  // is rejected.
  if (buffer[count - 1] != L'\0') return ERROR_INVALID_DATA;
  *chars = count;
  return ERROR_SUCCESS;
}

LONG RegKeyHandle::SetString(const wchar_t* name, const wchar_t* text) const {
  if (text == nullptr) return ERROR_INVALID_DATA;
  // The size includes the terminator: "abc" gives (3 + 1) * 2 = 8 bytes.
  DWORD bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
  return ::RegSetValueExW(key_.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes);
}

LONG RegKeyHandle::QueryDword(const wchar_t* name, DWORD* value) const {
  DWORD type = 0;
  DWORD data = 0;
  DWORD bytes = sizeof(data);
  LONG result = ::RegQueryValueExW(key_.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &bytes);
  // ERROR_MORE_DATA means a value longer than 4 bytes, reported as wrong data.
  if (result == ERROR_MORE_DATA) return ERROR_INVALID_DATA;
  if (result != ERROR_SUCCESS) return result;
  if (type != REG_DWORD || bytes != sizeof(data)) return ERROR_INVALID_DATA;
  *value = data;
  return ERROR_SUCCESS;
}

LONG RegKeyHandle::SetDword(const wchar_t* name, DWORD value) const {
  return ::RegSetValueExW(key_.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

LONG RegKeyHandle::DeleteSubKey(const wchar_t* subKey) const {
  // RegDeleteKeyExW honours the remembered view bits; the fallback deletes in the default view.
  if (RegDeleteKeyExWFunction deleteEx = DeleteKeyEx()) return deleteEx(key_.Get(), subKey, viewFlags_, 0);
  return ::RegDeleteKeyW(key_.Get(), subKey);
}

LONG RegKeyHandle::RecurseDeleteKey(const wchar_t* subKey) const {
  RegKeyHandle child;
  // The child is opened in the held key's view so enumeration and deletion see the same tree.
  LONG result = child.Open(key_.Get(), subKey, kRegReadWrite | viewFlags_);
  if (result != ERROR_SUCCESS) return result;
  for (;;) {
    wchar_t name[256];
    DWORD nameChars = 256;
    // Index 0 each time, because every pass deletes the subkey found and the rest move down; 256
    // covers the longest key name plus terminator.
    result = ::RegEnumKeyExW(child.Get(), 0, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS) return result;
    result = child.RecurseDeleteKey(name);
    if (result != ERROR_SUCCESS) return result;
  }
  // Closed first so no handle to the key being removed stays open here.
  child.Close();
  return DeleteSubKey(subKey);
}

namespace {

// "a\\b\\c" -> ("a\\b", "c"); a path without a backslash has no parent to delete it from.
bool SplitParent(std::wstring_view path, std::wstring& parent, std::wstring& leaf) {
  const size_t cut = path.rfind(L'\\');
  // Rejects a path with no backslash, a leading one or a trailing one, each of which would leave
  // an empty parent or leaf.
  if (cut == std::wstring_view::npos || cut == 0 || cut + 1 == path.size()) return false;
  parent.assign(path.substr(0, cut));
  leaf.assign(path.substr(cut + 1));
  return true;
}

// Deletes `path` with everything below it, from its parent.
void DeleteTree(HKEY root, std::wstring_view path) {
  std::wstring parent, leaf;
  if (!SplitParent(path, parent, leaf)) return;
  RegKeyHandle holder;
  // Create opens the parent, making it when missing.
  if (holder.Create(root, parent.c_str()) != ERROR_SUCCESS) return;
  // Not checked: the caller's next create of the key tells whether the repair worked.
  (void)holder.RecurseDeleteKey(leaf.c_str());
}

}  // namespace

void RepairVolatileKey(HKEY root, std::wstring_view keyPath) {
  const std::wstring path(keyPath);
  DWORD disposition = 0;
  LONG result;
  {
    RegKeyHandle key;
    result = key.Create(root, path.c_str(), &disposition);
  }
  // A newly created key needs no repair and is left in place.
  if (result == ERROR_SUCCESS && disposition == REG_OPENED_EXISTING_KEY) {
    DeleteTree(root, path);
  } else if (result == ERROR_CHILD_MUST_BE_VOLATILE) {
    std::wstring parent, leaf;
    if (!SplitParent(path, parent, leaf)) return;
    DWORD parentDisposition = 0;
    LONG parentResult;
    {
      RegKeyHandle parentKey;
      parentResult = parentKey.Create(root, parent.c_str(), &parentDisposition);
    }
    // For "a\\b\\c" this deletes "a\\b" from "a".
    if (parentResult == ERROR_SUCCESS && parentDisposition == REG_OPENED_EXISTING_KEY) DeleteTree(root, parent);
  }
}
