#include "app/SingletonName.h"

#include <gtest/gtest.h>

TEST(SingletonName, EachSessionHasItsOwnName) {
  const std::wstring base = L"{0C196968-D540-49D0-A765-8F113FBECF04}_MirelDownloader";
  EXPECT_EQ(SingletonMutexName(0), base + L"_0");
  EXPECT_EQ(SingletonMutexName(1), base + L"_1");
  EXPECT_EQ(SingletonMutexName(4294967295u), base + L"_4294967295");  // unsigned, never negative
  EXPECT_NE(SingletonMutexName(1), SingletonMutexName(2));
  // The session's own namespace: no kernel-namespace prefix.
  EXPECT_EQ(SingletonMutexName(1).find(L'\\'), std::wstring::npos);
}

TEST(SingletonName, OnlyASilentRunEndsWithAnErrorWhenAnotherCopyRuns) {
  EXPECT_EQ(kExitAnotherCopyRuns, 183);  // ERROR_ALREADY_EXISTS
  EXPECT_EQ(AnotherCopyExitCode(1), kExitAnotherCopyRuns);
  EXPECT_EQ(AnotherCopyExitCode(0), 0);
  EXPECT_EQ(AnotherCopyExitCode(2), 0);  // an unknown mode runs the interactive window
  EXPECT_EQ(AnotherCopyExitCode(-1), 0);
}
