/*
 * Tests UniqueResource through traits that only count releases, and UniqueHandle on a real event.
 * Null and INVALID_HANDLE_VALUE are never released. Reset and destruction release an owned value
 * once and leave INVALID_HANDLE_VALUE. Moves pass ownership. Releasing keeps the thread's last
 * error.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "minilib/UniqueHandle.h"

namespace {

// A handle kind whose release is counted and, like a failing close, changes the last error.
int g_releases = 0;
// Globals, so each test zeroes g_releases before counting.
HANDLE g_released = nullptr;
struct CountingTraits {
  using Type = HANDLE;
  static Type Empty() { return minilib::KernelHandleTraits::Empty(); }
  static bool IsEmpty(Type h) { return minilib::KernelHandleTraits::IsEmpty(h); }
  // Setting ERROR_INVALID_HANDLE lets the tests see whether the owner puts the caller's last error
  // back.
  static void Release(Type h) {
    ++g_releases;
    g_released = h;
    ::SetLastError(ERROR_INVALID_HANDLE);
  }
};
using CountingHandle = minilib::UniqueResource<CountingTraits>;

TEST(UniqueHandle, EmptyValuesAreNeverReleased) {
  g_releases = 0;
  for (HANDLE h : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
    CountingHandle handle(h);
    EXPECT_FALSE(handle.IsValid());
  }
  EXPECT_EQ(g_releases, 0);
}

TEST(UniqueHandle, ReleasesOnceAndLeavesInvalidValue) {
  g_releases = 0;
  // An arbitrary value: Release here only counts it, so no real handle is closed.
  HANDLE fake = reinterpret_cast<HANDLE>(0x40);
  {
    CountingHandle handle(fake);
    handle.Reset();
    EXPECT_EQ(handle.Get(), INVALID_HANDLE_VALUE);
    // A second Reset on the emptied owner must not release again, which keeps the count at 1.
    handle.Reset();
  }
  EXPECT_EQ(g_releases, 1);
  EXPECT_EQ(g_released, fake);
}

TEST(UniqueHandle, MoveTransfersOwnership) {
  g_releases = 0;
  {
    // Ownership passes from a to b by construction and from b to c by assignment. Only c releases,
    // once.
    CountingHandle a(reinterpret_cast<HANDLE>(0x44));
    CountingHandle b(std::move(a));
    EXPECT_FALSE(a.IsValid());
    EXPECT_TRUE(b.IsValid());
    CountingHandle c;
    c = std::move(b);
    EXPECT_TRUE(c.IsValid());
  }
  EXPECT_EQ(g_releases, 1);
}

// A failed call, then its owner replaced or destroyed: the failure's error must survive.
TEST(UniqueHandle, ReleasingKeepsTheThreadsLastError) {
  CountingHandle replaced(reinterpret_cast<HANDLE>(0x48));
  ::SetLastError(ERROR_FILE_NOT_FOUND);
  // Releases 0x48 and holds null, an empty value, so the destructor releases nothing more.
  replaced.Reset(nullptr);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  {
    CountingHandle destroyed(reinterpret_cast<HANDLE>(0x4C));
    ::SetLastError(ERROR_ACCESS_DENIED);
  }
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(UniqueHandle, ClosesARealEvent) {
  minilib::UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event.IsValid());
  // The raw value is copied before Reset. GetHandleInformation failing on it afterwards shows the
  // event was closed.
  HANDLE raw = event.Get();
  event.Reset();
  DWORD flags = 0;
  EXPECT_FALSE(GetHandleInformation(raw, &flags)) << "handle was closed";
}

}  // namespace
