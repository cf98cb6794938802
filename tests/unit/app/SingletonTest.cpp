// The guard within one process: the mutex is the same object a second copy would find.
#include "app/Singleton.h"

#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include "app/SingletonName.h"
#include "utils/AdminObjects.h"

namespace {

std::wstring OwnSessionName() {
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  return utils::AdminObjectName(SingletonMutexName(session));
}

minilib::UniqueHandle Plant(const std::wstring& name, const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr));
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
  minilib::UniqueHandle mutex(CreateMutexW(&attributes, FALSE, name.c_str()));
  LocalFree(descriptor);
  EXPECT_TRUE(mutex);
  return mutex;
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
  minilib::UniqueHandle other(
      CreateMutexW(nullptr, FALSE, utils::AdminObjectName(SingletonMutexName(session + 1)).c_str()));
  ASSERT_TRUE(other);
  minilib::UniqueHandle holder;
  EXPECT_TRUE(CheckSingleton(holder));
}

// A mutex of the instance's name made first by another account: owned by it and open to
// all, or shutting administrators out. The install runs all the same (without a mutex);
// only a mutex of a trusted owner means another copy.
TEST(CheckSingleton, APlantedMutexNeverStopsARun) {
  struct Case {
    const wchar_t* what;
    const wchar_t* sddl;
    bool goesOn;
  };
  const Case cases[] = {
      {L"another account's, open to all", L"O:S-1-5-21-1111-2222-3333-1001D:(A;;GA;;;WD)", true},
      {L"another account's, denying administrators",
       L"O:S-1-5-21-1111-2222-3333-1001D:(D;;GA;;;BA)(D;;GA;;;SY)(A;;GA;;;WD)", true},
      {L"made by administrators", L"O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)", false},
  };
  for (const Case& c : cases) {
    minilib::UniqueHandle planted = Plant(OwnSessionName(), c.sddl);
    minilib::UniqueHandle holder;
    EXPECT_EQ(CheckSingleton(holder), c.goesOn) << c.what;
    EXPECT_FALSE(holder) << c.what;
  }
}
