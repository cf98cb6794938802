// The operating system's version as the system itself reports it (not the value a
// compatibility shim hands to GetVersionEx).
#pragma once

#include <cstdint>

namespace report {

struct OsVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;  // the plain build number, without the flag bits above it
};

// All zero when the system has no way to tell.
OsVersion ReadOsVersion();

}  // namespace report
