// The guard within one process: the mutex is the same object a second copy would find.
#include "app/Singleton.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "app/SingletonName.h"

namespace {

std::wstring OwnSessionName() {
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  return SingletonMutexName(session);
}

}  // namespace

TEST(CheckSingleton, FirstHoldsTheMutexAndLaterOnesAreRefusedUntilItIsReleased) {
  minilib::UniqueHandle first;
  ASSERT_TRUE(CheckSingleton(first));
  ASSERT_TRUE(first);
  minilib::UniqueHandle seen(OpenMutexW(SYNCHRONIZE, FALSE, OwnSessionName().c_str()));
  EXPECT_TRUE(seen) << "the mutex carries the session's name";
  seen.Reset();

  minilib::UniqueHandle second;
  EXPECT_FALSE(CheckSingleton(second));
  EXPECT_FALSE(second) << "a refused copy holds nothing";

  first.Reset();
  minilib::UniqueHandle third;
  EXPECT_TRUE(CheckSingleton(third)) << "the name is free again once the first copy ends";
}

TEST(CheckSingleton, AMutexOfAnotherSessionDoesNotCount) {
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  minilib::UniqueHandle other(CreateMutexW(nullptr, FALSE, SingletonMutexName(session + 1).c_str()));
  ASSERT_TRUE(other);
  minilib::UniqueHandle holder;
  EXPECT_TRUE(CheckSingleton(holder));
}
