// The end of an install session: the product key of a run that installed nothing goes
// with the session, a finished run keeps it.
#include <gtest/gtest.h>
#include <windows.h>

#include "app/InstallSession.h"
#include "config/ProductNames.h"

namespace {

constexpr REGSAM kView = KEY_WOW64_32KEY;  // the program's view of the product key

void MakeEmptyProductKey() {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, config::kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS | kView, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

bool ProductKeyExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, config::kProductKey, 0, KEY_READ | kView, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void RemoveProductKey() {
  HKEY parent = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Corvane", 0, KEY_ALL_ACCESS | kView, &parent) == ERROR_SUCCESS) {
    RegDeleteTreeW(parent, L"Varnet");
    RegCloseKey(parent);
  }
}

TEST(InstallSession, RemovesTheEmptyProductKeyUnlessTheInstallFinished) {
  struct Case {
    InstallStage stage;
    bool kept;
  };
  for (const Case c : {Case{StageIdle, false}, Case{StageFailed, false}, Case{StageDone, true}}) {
    RemoveProductKey();
    MakeEmptyProductKey();
    {
      InstallSession session;
      session.MakeWindow<CMainWnd>();
      session.Run().SetStage(c.stage);
    }
    EXPECT_EQ(ProductKeyExists(), c.kept) << static_cast<int>(c.stage);
  }
  RemoveProductKey();
}

}  // namespace
