// How concurrently running copies of the program agree on one machine identifier: a
// 20-byte block they all see (the identifier and a 32-bit state word), changed only
// through atomic operations on the state. Pure: the block is plain memory and the
// clock and the pause between reads come from the caller, so the same code serves the
// image's shared section, the named shared-memory region and the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "VXMacID/IdProfileRules.h"

namespace VXMacID {

// The layout every copy shares: 16 identifier bytes, then the state.
struct alignas(4) SharedIdBlock {
  uint8_t id[16];
  uint32_t state;
};
static_assert(sizeof(SharedIdBlock) == 20, "the shared block is 20 bytes");

// State values: not computed; ready; the first copy computes. A copy that takes over
// from one that died while computing claims the next lower value (254, then 253, ...,
// never below 2), so among waiters that give up together exactly one computes.
inline constexpr uint32_t kIdStateEmpty = 0;
inline constexpr uint32_t kIdStateReady = 1;
inline constexpr uint32_t kIdStateComputing = 255;
inline constexpr uint32_t kIdStateLastClaim = 2;

// How long a waiting copy waits for one computing copy before it takes over.
inline constexpr uint64_t kIdWaitLimitMs = 10000;

enum class IdOutcome {
  Computed,              // this copy computed it first
  Shared,                // another copy computed it
  ComputedAfterWaiting,  // the computing copy gave no result in time; this one computed it
};

// "computed", "shared", "computed after waiting" (the log's words).
const char* OutcomeText(IdOutcome outcome);

struct IdWaitClock {
  std::function<uint64_t()> nowMs;  // a monotonic clock
  std::function<void()> pause;      // between two reads of the state
};

// Fills `out` with the block's identifier, computing it first when no copy has (state
// 0), or when the copy that does has not finished within `waitLimitMs` of this copy
// starting to wait (or of the last take-over it saw). `compute` writes the identifier
// bytes into the block; it runs in at most one copy per claim.
IdOutcome ObtainSharedId(SharedIdBlock& block, const std::function<void(uint8_t id[16])>& compute,
                         const IdWaitClock& clock, uint64_t waitLimitMs, MachineId& out);

// The name of the shared-memory region that stands in for the image's shared section:
// fixed per program file, from the upper-cased full path of the program (UTF-8).
std::string FallbackRegionName(const std::string& upperModulePathUtf8);

}  // namespace VXMacID
