#include "VXMacID/SharedIdProtocol.h"

#include <atomic>
#include <cstring>

#include "config/ProductNames.h"
#include "utils/Md5.h"

namespace VXMacID {
namespace {

// The state word is shared with other processes: atomic accesses only.
std::atomic_ref<uint32_t> State(SharedIdBlock& block) { return std::atomic_ref<uint32_t>(block.state); }

void CopyOut(const SharedIdBlock& block, MachineId& out) { std::memcpy(out.data(), block.id, out.size()); }

// Computes into this copy's own buffer, then publishes through the block under the claim
// `claimed`, unless a later take-over claimed the block meanwhile (then that copy
// publishes the same identifier, made from the same hardware and profile).
void ComputeAndPublish(SharedIdBlock& block, uint32_t claimed, const std::function<void(uint8_t id[16])>& compute,
                       MachineId& out) {
  compute(out.data());
  std::memcpy(block.id, out.data(), out.size());
  uint32_t expected = claimed;
  State(block).compare_exchange_strong(expected, kIdStateReady, std::memory_order_acq_rel);
}

// The claim a copy that gives up on the state `seen` makes: one below it, never below 2.
uint32_t NextClaim(uint32_t seen) {
  if (seen > kIdStateComputing) return kIdStateComputing;
  return seen > kIdStateLastClaim ? seen - 1 : kIdStateLastClaim;
}

}  // namespace

const char* OutcomeText(IdOutcome outcome) {
  switch (outcome) {
    case IdOutcome::Computed:
      return "computed";
    case IdOutcome::Shared:
      return "shared";
    case IdOutcome::ComputedAfterWaiting:
      return "computed after waiting";
  }
  return "";
}

IdResult ObtainSharedId(SharedIdBlock& block, const std::function<void(uint8_t id[16])>& compute,
                        const IdWaitClock& clock, uint64_t waitLimitMs, MachineId& out) {
  IdResult result;
  uint32_t expected = kIdStateEmpty;
  if (State(block).compare_exchange_strong(expected, kIdStateComputing, std::memory_order_acq_rel)) {
    ComputeAndPublish(block, kIdStateComputing, compute, out);
    result.outcome = IdOutcome::Computed;
    return result;
  }
  // Fixed at the first look: a state that keeps changing must not prolong the wait.
  const uint64_t start = clock.nowMs();
  const uint64_t deadline = start + waitLimitMs;
  auto finish = [&](IdOutcome outcome, uint32_t state) {
    result.outcome = outcome;
    result.lastState = state;
    const uint64_t now = clock.nowMs();
    result.waitedMs = now > start ? now - start : 0;
    return result;
  };
  for (;;) {
    uint32_t state = State(block).load(std::memory_order_acquire);
    if (state == kIdStateReady) {
      CopyOut(block, out);
      return finish(IdOutcome::Shared, state);
    }
    if (state == kIdStateEmpty) {
      // Emptied while this copy waited: nobody computes, so this one does.
      uint32_t empty = kIdStateEmpty;
      if (State(block).compare_exchange_strong(empty, kIdStateComputing, std::memory_order_acq_rel)) {
        ComputeAndPublish(block, kIdStateComputing, compute, out);
        return finish(IdOutcome::ComputedAfterWaiting, state);
      }
      continue;
    }
    if (clock.nowMs() >= deadline) {
      // Only one of several copies that give up on the same state wins the claim and
      // publishes; the others, and a copy whose block keeps changing, compute alone.
      uint32_t seen = state;
      if (State(block).compare_exchange_strong(seen, NextClaim(state), std::memory_order_acq_rel)) {
        ComputeAndPublish(block, NextClaim(state), compute, out);
        return finish(IdOutcome::ComputedAfterWaiting, state);
      }
      if (seen == kIdStateReady) {
        CopyOut(block, out);
        return finish(IdOutcome::Shared, seen);
      }
      compute(out.data());
      return finish(IdOutcome::ComputedAfterWaiting, seen);
    }
    clock.pause();
  }
}

std::string IdRegionName(const std::string& upperModulePathUtf8) {
  return config::kIdRegionPrefix + utils::Md5Hex(upperModulePathUtf8);
}

}  // namespace VXMacID
