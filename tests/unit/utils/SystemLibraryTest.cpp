#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "utils/SystemLibrary.h"

namespace {

std::wstring SystemFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  GetSystemDirectoryW(folder, MAX_PATH + 1);
  return folder;
}

std::wstring ModulePath(HMODULE module) {
  wchar_t path[MAX_PATH + 1] = {};
  GetModuleFileNameW(module, path, MAX_PATH + 1);
  return path;
}

TEST(SystemLibrary, LoadsFromTheSystemFolderAndFindsExports) {
  for (const wchar_t* name : {L"iphlpapi.dll", L"netapi32.dll"}) {
    const utils::UniqueModule module = utils::LoadSystemLibrary(name);
    ASSERT_TRUE(module.IsValid()) << GetLastError();
    EXPECT_EQ(_wcsicmp(ModulePath(module.Get()).c_str(), (SystemFolder() + L"\\" + name).c_str()), 0);
  }
  const utils::UniqueModule iphlpapi = utils::LoadSystemLibrary(L"iphlpapi.dll");
  using GetAdaptersInfoFn = DWORD(WINAPI*)(void*, ULONG*);
  EXPECT_NE(utils::SystemProc<GetAdaptersInfoFn>(iphlpapi, "GetAdaptersInfo"), nullptr);
  EXPECT_EQ(utils::SystemProc<GetAdaptersInfoFn>(iphlpapi, "NoSuchExport"), nullptr);
  EXPECT_EQ(utils::SystemProc<GetAdaptersInfoFn>(utils::UniqueModule(), "GetAdaptersInfo"), nullptr);
}

TEST(SystemLibrary, AMissingFileIsEmptyWithTheLoadersError) {
  SetLastError(0);
  const utils::UniqueModule module = utils::LoadSystemLibrary(L"mirel-no-such-library.dll");
  EXPECT_FALSE(module.IsValid());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

}  // namespace
