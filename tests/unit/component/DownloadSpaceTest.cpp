// The bytes the free-space check asks for: finished packages, kept partial files, and
// lists that announce more than 64 bits hold.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "component/DownloadSpace.h"

namespace {

constexpr uint64_t kMost = std::numeric_limits<uint64_t>::max();

TEST(DownloadSpace, OnePackage) {
  const struct {
    PackageBytes package;
    uint64_t needed;
  } cases[] = {
      {{1000, 0, 0}, 1000},     // nothing on disk
      {{1000, 1000, 0}, 0},     // finished: reused once its digest is right
      {{1000, 999, 0}, 1000},   // a different file at the name is fetched again
      {{1000, 0, 400}, 600},    // a kept partial file counts
      {{1000, 999, 400}, 600},
      {{1000, 0, 5000}, 0},     // a partial file longer than announced asks for nothing
      {{0, 0, 0}, 0},           // no size announced
      {{0, 77, 0}, 0},
      {{kMost, 0, 1}, kMost - 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BytesStillToFetch(c.package), c.needed)
        << c.package.announced << " " << c.package.atName << " " << c.package.partial;
  }
}

TEST(DownloadSpace, TheSumOfARun) {
  const std::vector<PackageBytes> run = {{1000, 1000, 0}, {3000, 0, 1000}, {500, 0, 0}};
  EXPECT_EQ(BytesStillToFetch(run), 2500u);
  EXPECT_EQ(BytesStillToFetch(std::vector<PackageBytes>{}), 0u);
  // Announced sizes that overflow a 64-bit sum ask for more than any disk has.
  const std::vector<PackageBytes> huge = {{kMost - 5, 0, 0}, {10, 0, 0}, {kMost, 0, 0}};
  EXPECT_EQ(BytesStillToFetch(huge), kMost);
}

}  // namespace
