// The shared-block protocol's cases, run on any block: plain memory natively, a named
// shared-memory region under Wine. `MakeBlock` gives a zeroed block that lives as long as
// the returned owner.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "VXMacID/SharedIdProtocol.h"

namespace idprotocol {

using namespace VXMacID;

inline MachineId Pattern(uint8_t seed) {
  MachineId id;
  for (size_t i = 0; i < id.size(); ++i) id[i] = static_cast<uint8_t>(seed + i);
  return id;
}

// A clock that moves only when a waiter pauses: a wait of N ms is N pauses, whatever the
// machine's speed.
struct StepClock {
  std::atomic<uint64_t> now{0};
  IdWaitClock Clock() {
    return IdWaitClock{[this] { return now.load(); }, [this] { now.fetch_add(1); }};
  }
};

inline IdWaitClock RealClock() {
  return IdWaitClock{[] {
                       return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                        std::chrono::steady_clock::now().time_since_epoch())
                                                        .count());
                     },
                     [] { std::this_thread::yield(); }};
}

template <typename BlockSource>
void RunProtocolCases(BlockSource makeBlock) {
  const MachineId computed = Pattern(0x10);
  auto writer = [&](int* calls) {
    return [calls, computed](uint8_t* id) {
      ++*calls;
      std::memcpy(id, computed.data(), computed.size());
    };
  };

  {  // state 0: this copy computes and publishes
    auto owner = makeBlock();
    SharedIdBlock& block = *owner.Block();
    StepClock clock;
    int calls = 0;
    MachineId out{};
    EXPECT_EQ(ObtainSharedId(block, writer(&calls), clock.Clock(), 100, out), IdOutcome::Computed);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(out, computed);
    EXPECT_EQ(block.state, kIdStateReady);
    EXPECT_EQ(std::memcmp(block.id, computed.data(), 16), 0);
  }
  {  // state 1: copied at once, never computed
    auto owner = makeBlock();
    SharedIdBlock& block = *owner.Block();
    const MachineId stored = Pattern(0xA0);
    std::memcpy(block.id, stored.data(), 16);
    block.state = kIdStateReady;
    StepClock clock;
    int calls = 0;
    MachineId out{};
    EXPECT_EQ(ObtainSharedId(block, writer(&calls), clock.Clock(), 100, out), IdOutcome::Shared);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(out, stored);
    EXPECT_EQ(clock.now.load(), 0u);
  }
  {  // 255 held by nobody: computed after exactly the wait limit
    auto owner = makeBlock();
    SharedIdBlock& block = *owner.Block();
    block.state = kIdStateComputing;
    StepClock clock;
    int calls = 0;
    MachineId out{};
    EXPECT_EQ(ObtainSharedId(block, writer(&calls), clock.Clock(), 100, out), IdOutcome::ComputedAfterWaiting);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(clock.now.load(), 100u);
    EXPECT_EQ(out, computed);
    EXPECT_EQ(block.state, kIdStateReady);
  }
  {  // a taker-over that died too (254) is itself taken over, after a full wait
    auto owner = makeBlock();
    SharedIdBlock& block = *owner.Block();
    block.state = kIdStateComputing - 1;
    StepClock clock;
    int calls = 0;
    MachineId out{};
    EXPECT_EQ(ObtainSharedId(block, writer(&calls), clock.Clock(), 50, out), IdOutcome::ComputedAfterWaiting);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(block.state, kIdStateReady);
  }
  {  // the computing copy finishes while this one waits: no take-over
    auto owner = makeBlock();
    SharedIdBlock& block = *owner.Block();
    block.state = kIdStateComputing;
    const MachineId theirs = Pattern(0x77);
    std::thread computing([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::memcpy(block.id, theirs.data(), 16);
      std::atomic_ref<uint32_t>(block.state).store(kIdStateReady);
    });
    int calls = 0;
    MachineId out{};
    EXPECT_EQ(ObtainSharedId(block, writer(&calls), RealClock(), 10000, out), IdOutcome::Shared);
    computing.join();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(out, theirs);
  }
  {  // several waiters give up on a dead copy together: exactly one computes
    auto owner = makeBlock();
    SharedIdBlock& block = *owner.Block();
    block.state = kIdStateComputing;
    std::atomic<int> calls{0};
    auto slowWriter = [&](uint8_t* id) {
      calls.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the others must still wait
      std::memcpy(id, computed.data(), computed.size());
    };
    constexpr int kWaiters = 6;
    std::vector<MachineId> outs(kWaiters);
    std::vector<IdOutcome> outcomes(kWaiters);
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
      waiters.emplace_back([&, i] { outcomes[i] = ObtainSharedId(block, slowWriter, RealClock(), 200, outs[i]); });
    }
    for (std::thread& t : waiters) t.join();
    EXPECT_EQ(calls.load(), 1);
    int afterWaiting = 0;
    for (int i = 0; i < kWaiters; ++i) {
      EXPECT_EQ(outs[i], computed) << i;
      afterWaiting += outcomes[i] == IdOutcome::ComputedAfterWaiting;
    }
    EXPECT_EQ(afterWaiting, 1);
    EXPECT_EQ(block.state, kIdStateReady);
  }
  {  // many copies start together on a fresh block: one computes, the rest share
    auto owner = makeBlock();
    SharedIdBlock& block = *owner.Block();
    std::atomic<int> calls{0};
    auto countingWriter = [&](uint8_t* id) {
      calls.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::memcpy(id, computed.data(), computed.size());
    };
    constexpr int kCopies = 8;
    std::vector<MachineId> outs(kCopies);
    std::vector<std::thread> copies;
    for (int i = 0; i < kCopies; ++i) {
      copies.emplace_back([&, i] { ObtainSharedId(block, countingWriter, RealClock(), 10000, outs[i]); });
    }
    for (std::thread& t : copies) t.join();
    EXPECT_EQ(calls.load(), 1);
    for (const MachineId& out : outs) EXPECT_EQ(out, computed);
  }
}

}  // namespace idprotocol
