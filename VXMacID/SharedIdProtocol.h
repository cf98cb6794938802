// How concurrently running copies of the program agree on one machine identifier: a
// 20-byte block they all see (the identifier and a 32-bit state word), changed only
// through atomic operations on the state. Pure: the block is plain memory and the
// clock and the pause between reads come from the caller, so the same code serves the
// named shared-memory region and the tests. Whatever another process does to the block,
// a copy waits a bounded time in total and never reads back what it computed itself.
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

// How long a copy waits in all, from its first look at the block, before it computes the
// identifier itself, whatever the state does meanwhile.
inline constexpr uint64_t kIdWaitLimitMs = 10000;

enum class IdOutcome {
  Computed,              // this copy computed it first
  Shared,                // another copy computed it
  ComputedAfterWaiting,  // no result in time (or the block was emptied); this one computed it
};

struct IdResult {
  IdOutcome outcome = IdOutcome::Computed;
  uint64_t waitedMs = 0;   // from the first look to the decision
  uint32_t lastState = 0;  // the state seen last (for the log)
};

// "computed", "shared", "computed after waiting" (the log's words).
const char* OutcomeText(IdOutcome outcome);

struct IdWaitClock {
  std::function<uint64_t()> nowMs;  // a monotonic clock
  std::function<void()> pause;      // between two reads of the state
};

// Fills `out` with the identifier: computed here when the block is empty (state 0, also
// when it becomes empty while this copy waits), copied from the block once it is ready
// (1), else computed here once `waitLimitMs` have passed since this copy's first look,
// however the state changed meanwhile. At that point the copy claims the block from the
// state it saw (255 to 254, then 253, ..., never below 2) so that of several copies
// that give up on a dead one together one publishes; a copy that loses the claim
// computes for itself all the same. `compute` writes 16 bytes into the buffer it is
// given (this copy's own); the identifier handed out is always that buffer, never read
// back from the block.
IdResult ObtainSharedId(SharedIdBlock& block, const std::function<void(uint8_t id[16])>& compute,
                        const IdWaitClock& clock, uint64_t waitLimitMs, MachineId& out);

// The name of the shared-memory region of a program file, without its namespace: from
// the upper-cased full path of the program (UTF-8).
std::string IdRegionName(const std::string& upperModulePathUtf8);

}  // namespace VXMacID
