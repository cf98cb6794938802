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

// Computes under the claim `claimed` and publishes, unless a later take-over claimed the
// block meanwhile (then that copy publishes the same identifier, made from the same
// hardware and profile).
void ComputeAndPublish(SharedIdBlock& block, uint32_t claimed, const std::function<void(uint8_t id[16])>& compute,
                       MachineId& out) {
  compute(block.id);
  CopyOut(block, out);
  uint32_t expected = claimed;
  State(block).compare_exchange_strong(expected, kIdStateReady, std::memory_order_acq_rel);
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

IdOutcome ObtainSharedId(SharedIdBlock& block, const std::function<void(uint8_t id[16])>& compute,
                         const IdWaitClock& clock, uint64_t waitLimitMs, MachineId& out) {
  uint32_t expected = kIdStateEmpty;
  if (State(block).compare_exchange_strong(expected, kIdStateComputing, std::memory_order_acq_rel)) {
    ComputeAndPublish(block, kIdStateComputing, compute, out);
    return IdOutcome::Computed;
  }
  uint32_t observed = expected;
  uint64_t deadline = clock.nowMs() + waitLimitMs;
  for (;;) {
    const uint32_t state = State(block).load(std::memory_order_acquire);
    if (state == kIdStateReady) {
      CopyOut(block, out);
      return IdOutcome::Shared;
    }
    if (state != observed) {  // a new claim: its copy gets the full time
      observed = state;
      deadline = clock.nowMs() + waitLimitMs;
    }
    if (clock.nowMs() >= deadline) {
      // Nobody finished in time: claim the block for this copy. Only one of several
      // waiters that give up together wins the exchange; the others wait for it.
      const uint32_t claim = observed > kIdStateLastClaim ? observed - 1 : observed;
      uint32_t seen = observed;
      if (State(block).compare_exchange_strong(seen, claim, std::memory_order_acq_rel)) {
        ComputeAndPublish(block, claim, compute, out);
        return IdOutcome::ComputedAfterWaiting;
      }
      continue;
    }
    clock.pause();
  }
}

std::string FallbackRegionName(const std::string& upperModulePathUtf8) {
  return config::kIdRegionPrefix + utils::Md5Hex(upperModulePathUtf8);
}

}  // namespace VXMacID
