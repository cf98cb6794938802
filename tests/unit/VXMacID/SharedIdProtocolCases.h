// The shared-block protocol's cases, run on any block: plain memory natively, a named
// shared-memory region under Wine. `MakeBlock` gives a zeroed block that lives as long as
// the returned owner.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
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
// machine's speed. `onStep`, when set, runs after each step with the new time: another
// process changing the block while this copy waits.
struct StepClock {
  std::atomic<uint64_t> now{0};
  std::function<void(uint64_t)> onStep;
  IdWaitClock Clock() {
    return IdWaitClock{[this] { return now.load(); },
                       [this] {
                         const uint64_t t = now.fetch_add(1) + 1;
                         if (onStep) onStep(t);
                       }};
  }
};

// What another process does to the state while a copy waits: the state it writes at
// each millisecond of the step clock.
struct HostileCase {
  const char* name;
  uint32_t initial;
  std::function<uint32_t(uint64_t)> stateAt;  // written at each step
  IdOutcome outcome;
  uint64_t waitedMs;  // on the step clock
  int computations;
};

inline std::vector<HostileCase> HostileCases(uint64_t limit) {
  return {
      {"flips between 200 and 201 for ever", 200, [](uint64_t t) { return t % 2 ? 201u : 200u; },
       IdOutcome::ComputedAfterWaiting, limit, 1},
      {"goes back from 254 to 255 again and again", 255, [](uint64_t t) { return t % 3 ? 254u : 255u; },
       IdOutcome::ComputedAfterWaiting, limit, 1},
      {"a new claim every millisecond (255, 254, 253, ...)", 255,
       [](uint64_t t) { return static_cast<uint32_t>(255 - t % 250); }, IdOutcome::ComputedAfterWaiting, limit, 1},
      {"a state no copy ever writes", 7777, [](uint64_t) { return 7777u; }, IdOutcome::ComputedAfterWaiting, limit,
       1},
      {"the largest state", 0xFFFFFFFFu, [](uint64_t) { return 0xFFFFFFFFu; }, IdOutcome::ComputedAfterWaiting,
       limit, 1},
      {"emptied while waiting: computed at once", 255, [](uint64_t t) { return t >= 30 ? 0u : 255u; },
       IdOutcome::ComputedAfterWaiting, 30, 1},
      {"ready after flipping: shared", 200, [](uint64_t t) { return t >= 40 ? 1u : 200u + t % 2; },
       IdOutcome::Shared, 40, 0},
  };
}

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
    EXPECT_EQ(ObtainSharedId(block, writer(&calls), clock.Clock(), 100, out).outcome, IdOutcome::Computed);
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
    EXPECT_EQ(ObtainSharedId(block, writer(&calls), clock.Clock(), 100, out).outcome, IdOutcome::Shared);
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
    const IdResult result = ObtainSharedId(block, writer(&calls), clock.Clock(), 100, out);
    EXPECT_EQ(result.outcome, IdOutcome::ComputedAfterWaiting);
    EXPECT_EQ(result.waitedMs, 100u);
    EXPECT_EQ(result.lastState, kIdStateComputing);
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
    EXPECT_EQ(ObtainSharedId(block, writer(&calls), clock.Clock(), 50, out).outcome, IdOutcome::ComputedAfterWaiting);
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
    EXPECT_EQ(ObtainSharedId(block, writer(&calls), RealClock(), 10000, out).outcome, IdOutcome::Shared);
    computing.join();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(out, theirs);
  }
  {  // several waiters give up on a dead copy together: none waits past its limit (a
     // computation of another is not waited for), all have the identifier, and the block
     // is published
    auto owner = makeBlock();
    SharedIdBlock& block = *owner.Block();
    block.state = kIdStateComputing;
    std::atomic<int> calls{0};
    auto slowWriter = [&](uint8_t* id) {
      calls.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      std::memcpy(id, computed.data(), computed.size());
    };
    constexpr int kWaiters = 6;
    std::vector<MachineId> outs(kWaiters);
    std::vector<IdResult> results(kWaiters);
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
      waiters.emplace_back([&, i] { results[i] = ObtainSharedId(block, slowWriter, RealClock(), 200, outs[i]); });
    }
    for (std::thread& t : waiters) t.join();
    EXPECT_GE(calls.load(), 1);
    for (int i = 0; i < kWaiters; ++i) {
      EXPECT_EQ(outs[i], computed) << i;
      EXPECT_LT(results[i].waitedMs, 5000u) << i;
      EXPECT_NE(results[i].outcome, IdOutcome::Computed) << i;
    }
    EXPECT_EQ(block.state, kIdStateReady);
  }
  // Another process keeps changing the state: the wait ends at the limit counted from the
  // first look, whatever it writes.
  for (const HostileCase& hostile : HostileCases(100)) {
    auto owner = makeBlock();
    SharedIdBlock& block = *owner.Block();
    const MachineId theirs = Pattern(0x33);
    std::memcpy(block.id, theirs.data(), 16);
    block.state = hostile.initial;
    StepClock clock;
    clock.onStep = [&](uint64_t t) { std::atomic_ref<uint32_t>(block.state).store(hostile.stateAt(t)); };
    int calls = 0;
    MachineId out{};
    const IdResult result = ObtainSharedId(block, writer(&calls), clock.Clock(), 100, out);
    EXPECT_EQ(result.outcome, hostile.outcome) << hostile.name;
    EXPECT_EQ(result.waitedMs, hostile.waitedMs) << hostile.name;
    EXPECT_EQ(calls, hostile.computations) << hostile.name;
    EXPECT_EQ(out, hostile.computations ? computed : theirs) << hostile.name;
  }
  {  // bytes written into the block while this copy computes never become its identifier
    auto owner = makeBlock();
    SharedIdBlock& block = *owner.Block();
    const MachineId forged = Pattern(0xF0);
    auto scribbled = [&](uint8_t* id) {
      std::memcpy(id, computed.data(), computed.size());
      std::memcpy(block.id, forged.data(), forged.size());
    };
    StepClock clock;
    MachineId out{};
    EXPECT_EQ(ObtainSharedId(block, scribbled, clock.Clock(), 100, out).outcome, IdOutcome::Computed);
    EXPECT_EQ(out, computed);
    // The same after a take-over.
    auto owner2 = makeBlock();
    SharedIdBlock& taken = *owner2.Block();
    taken.state = kIdStateComputing;
    auto scribbled2 = [&](uint8_t* id) {
      std::memcpy(id, computed.data(), computed.size());
      std::memcpy(taken.id, forged.data(), forged.size());
      std::atomic_ref<uint32_t>(taken.state).store(kIdStateReady);
    };
    StepClock clock2;
    MachineId out2{};
    EXPECT_EQ(ObtainSharedId(taken, scribbled2, clock2.Clock(), 10, out2).outcome, IdOutcome::ComputedAfterWaiting);
    EXPECT_EQ(out2, computed);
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
