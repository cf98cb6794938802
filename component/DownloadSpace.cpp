/*
 * Works out how many bytes each package's transfer still has to write, and sums them for the
 * free-space check. The sum stops at the 64-bit maximum instead of wrapping.
 */
#include "component/DownloadSpace.h"

#include <algorithm>
#include <limits>

uint64_t BytesStillToFetch(const PackageBytes& package) {
  if (package.announced != 0 && package.atName == package.announced) return 0;
  // min keeps a partial file larger than announced from wrapping. With announced 1000, partial
  // 1500 gives 0 and partial 300 gives 700.
  return package.announced - std::min(package.partial, package.announced);
}

uint64_t BytesStillToFetch(std::span<const PackageBytes> packages) {
  constexpr uint64_t kMost = std::numeric_limits<uint64_t>::max();
  uint64_t sum = 0;
  for (const PackageBytes& package : packages) {
    const uint64_t bytes = BytesStillToFetch(package);
    sum = bytes > kMost - sum ? kMost : sum + bytes;
  }
  return sum;
}
