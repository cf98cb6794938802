// A test fixture over the product key in the 32-bit view, as the program writes it: made
// empty or with a sub-key, looked for, removed before and after each test.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include "config/ProductNames.h"

class ProductKey : public ::testing::Test {
 protected:
  static constexpr REGSAM kView = KEY_WOW64_32KEY;
  void SetUp() override { Remove(); }
  void TearDown() override { Remove(); }

  static void Make(bool withSubKey) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, config::kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS | kView,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD supply = 200205661;
    RegSetValueExW(key, config::kSupplyIdValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&supply), sizeof supply);
    if (withSubKey) {
      HKEY sub = nullptr;
      ASSERT_EQ(RegCreateKeyExW(key, L"Shoplet", 0, nullptr, 0, KEY_ALL_ACCESS | kView, nullptr, &sub, nullptr),
                ERROR_SUCCESS);
      RegCloseKey(sub);
    }
    RegCloseKey(key);
  }
  static bool Exists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, config::kProductKey, 0, KEY_READ | kView, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  static void Remove() {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Corvane\\Varnet\\Shoplet");
    HKEY parent = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Corvane", 0, KEY_ALL_ACCESS | kView, &parent) == ERROR_SUCCESS) {
      RegDeleteTreeW(parent, L"Varnet");
      RegCloseKey(parent);
    }
  }
};

