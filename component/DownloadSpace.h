// The bytes a run's package transfers still have to write, for the free-space check made
// before the first of them.
#pragma once

#include <cstdint>
#include <span>

// What is on disk for one package before its transfer, in bytes.
struct PackageBytes {
  uint64_t announced = 0;  // the list's "filesize"
  uint64_t atName = 0;     // the file at the package's own name (0: none)
  uint64_t partial = 0;    // the kept "<name>.partial" (0: none)
};

// The bytes still to fetch for one package: none when a file of the announced size stands
// at its name (it is reused once its digest is right), else what the kept partial file
// does not hold yet.
uint64_t BytesStillToFetch(const PackageBytes& package);

// The sum over all packages; a sum beyond what 64 bits hold is the largest value, which
// no disk has free.
uint64_t BytesStillToFetch(std::span<const PackageBytes> packages);
