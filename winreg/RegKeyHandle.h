// Registry key wrapper that reports failures as Win32 error codes (0 = success) and
// never throws. One per use, on the caller's stack; closes its key when destroyed.
#pragma once

#include <windows.h>

#include "winreg/RegKeyTraits.h"

#include <string_view>

inline constexpr REGSAM kRegReadWrite = KEY_READ | KEY_WRITE;  // 0x2001F

class RegKeyHandle {
 public:
  RegKeyHandle() = default;
  RegKeyHandle(const RegKeyHandle&) = delete;
  RegKeyHandle& operator=(const RegKeyHandle&) = delete;

  // RegOpenKeyExW; on success replaces the key held and remembers its view flags.
  [[nodiscard]] LONG Open(HKEY parent, const wchar_t* subKey, REGSAM access = kRegReadWrite);
  // RegCreateKeyExW, non-volatile, KEY_READ | KEY_WRITE. `disposition` receives
  // REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY.
  [[nodiscard]] LONG Create(HKEY parent, const wchar_t* subKey, DWORD* disposition = nullptr);
  LONG Close();

  // REG_SZ or REG_EXPAND_SZ (unexpanded) into `buffer` of `*chars` characters. On
  // success `*chars` is the length including the terminator; ERROR_INVALID_DATA for
  // another type, an odd byte count or data without a terminating zero.
  [[nodiscard]] LONG QueryString(const wchar_t* name, wchar_t* buffer, ULONG* chars) const;
  // REG_SZ of (length + 1) * 2 bytes; ERROR_INVALID_DATA when `text` is null.
  [[nodiscard]] LONG SetString(const wchar_t* name, const wchar_t* text) const;

  // A REG_DWORD value; ERROR_INVALID_DATA for any other type or size.
  [[nodiscard]] LONG QueryDword(const wchar_t* name, DWORD* value) const;
  [[nodiscard]] LONG SetDword(const wchar_t* name, DWORD value) const;

  // Deletes one subkey of the held key, in the held key's registry view.
  [[nodiscard]] LONG DeleteSubKey(const wchar_t* subKey) const;
  // Deletes a subkey with everything below it; stops at the first failing level.
  [[nodiscard]] LONG RecurseDeleteKey(const wchar_t* subKey) const;

  HKEY Get() const { return key_.Get(); }
  explicit operator bool() const { return key_.IsValid(); }

 private:
  winreg::UniqueRegKey key_;
  REGSAM viewFlags_ = 0;  // KEY_WOW64_32KEY / KEY_WOW64_64KEY bits of the open
};

// Makes `keyPath` under `root` creatable as an ordinary key again when it or its parent
// was created volatile (a volatile key cannot have non-volatile subkeys): removes the
// existing level (the key itself, or its parent when the key cannot be made) with
// everything below it, so that the next create makes an ordinary key. Best effort: the
// caller's next create reports what is still wrong.
void RepairVolatileKey(HKEY root, std::wstring_view keyPath);
