/*
 * Tests LogRing, a bounded queue of record slots. TryPush copies a LogLine into the next free slot
 * or returns false when all are in use. Front returns the oldest unpopped record, or nullptr when
 * there is none. Pop releases that record for reuse. Claimed and Taken compare equal once
 * everything pushed has been popped.
 */
#include "minilib/LogRing.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using minilib::LogLine;
using minilib::LogRing;

// The line field carries a sequence number and threadId a producer index, so a consumer can check
// order per producer.
LogLine Line(const std::wstring& message, uint32_t threadId = 1, int number = 0) {
  LogLine line;
  line.module = "Ring";
  line.file = "LogRingTest.cpp";
  line.function = "Test";
  line.line = number;
  line.threadId = threadId;
  line.message = message;
  return line;
}

// A ring of 4 takes exactly 4 records. The fifth push fails and the oldest record survives, as the
// pops that follow show.
TEST(LogRing, HandsRecordsOverInOrderAndRefusesWhenFull) {
  LogRing ring(4);
  EXPECT_EQ(ring.Front(), nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(ring.TryPush(Line(L"line " + std::to_wstring(i), 1, i)));
  EXPECT_FALSE(ring.TryPush(Line(L"one too many"))) << "a full ring must refuse, not overwrite";
  for (int i = 0; i < 4; ++i) {
    const minilib::LogRecordSlot* record = ring.Front();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->line, i);
    EXPECT_EQ(record->Message(), L"line " + std::to_wstring(i));
    ring.Pop();
  }
  EXPECT_EQ(ring.Front(), nullptr);
  EXPECT_EQ(ring.Claimed(), ring.Taken());
}

// Three pushes then three pops in a ring of 4 shift the start by one slot each round. Over 1000
// lines the positions wrap hundreds of times, and the line numbers must still rise by one across
// every lap.
TEST(LogRing, ReusesRecordsLapAfterLap) {
  LogRing ring(4);
  int expected = 0;
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(ring.TryPush(Line(std::to_wstring(i), 1, i)));
    if (i % 3 != 2) continue;
    for (int k = 0; k < 3; ++k, ++expected) {
      ASSERT_NE(ring.Front(), nullptr) << i;
      EXPECT_EQ(ring.Front()->line, expected);
      ring.Pop();
    }
    EXPECT_EQ(ring.Front(), nullptr) << i;
  }
}

// A message three times a slot's character buffer comes back intact, so longer text is held
// outside the slot. A 100-character module tag is cut to kLogModuleSize - 1 characters.
TEST(LogRing, KeepsLongMessagesWholeAndCutsLongModuleTags) {
  LogRing ring(2);
  const std::wstring longText(minilib::kLogRecordChars * 3 + 5, L'x');
  LogLine line = Line(longText);
  const std::string tag(100, 't');
  line.module = tag;
  ASSERT_TRUE(ring.TryPush(line));
  ASSERT_TRUE(ring.TryPush(Line(std::wstring(minilib::kLogRecordChars, L'y'))));  // just fits
  EXPECT_EQ(ring.Front()->Message(), longText);
  EXPECT_EQ(std::string(ring.Front()->module), std::string(minilib::kLogModuleSize - 1, 't'));
  ring.Pop();
  EXPECT_EQ(ring.Front()->Message(), std::wstring(minilib::kLogRecordChars, L'y'));
  ring.Pop();
  // A long message never taken is freed with the ring (the sanitizers' leak check).
  ASSERT_TRUE(ring.TryPush(Line(longText)));
}

// Producers racing for a small ring while one consumer takes: every line arrives once, and
// each producer's lines in the order it pushed them.
TEST(LogRing, ManyProducersOneConsumerLoseAndReorderNothing) {
  // 4 × 20000 lines through 64 slots: the producers keep meeting a full ring and yield until a
  // slot frees. Every 97th line is 300 characters, so long messages mix with short ones.
  constexpr int kProducers = 4;
  constexpr int kLines = 20000;
  LogRing ring(64);
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&ring, p] {
      for (int i = 0; i < kLines; ++i) {
        const std::wstring text = i % 97 == 0 ? std::wstring(300, L'a' + p) : L"p" + std::to_wstring(p);
        while (!ring.TryPush(Line(text, static_cast<uint32_t>(p), i))) std::this_thread::yield();
      }
    });
  }
  std::vector<int> next(kProducers, 0);
  int taken = 0, outOfOrder = 0, wrongText = 0;
  while (taken < kProducers * kLines) {
    const minilib::LogRecordSlot* record = ring.Front();
    if (record == nullptr) {
      std::this_thread::yield();
      continue;
    }
    const int p = static_cast<int>(record->threadId);
    // After a gap, next[p] resyncs to the record's number, so one missing or swapped line counts
    // once, not for every line after it.
    if (record->line != next[p]) ++outOfOrder;
    next[p] = record->line + 1;
    // The expected text is rebuilt from the line number in the same way each producer built it.
    const std::wstring expected = record->line % 97 == 0 ? std::wstring(300, L'a' + p) : L"p" + std::to_wstring(p);
    if (record->Message() != expected) ++wrongText;
    ring.Pop();
    ++taken;
  }
  for (auto& t : producers) t.join();
  EXPECT_EQ(outOfOrder, 0);
  EXPECT_EQ(wrongText, 0);
  // Each producer's count reaching kLines shows its last line arrived, which in-order checking
  // alone would not.
  for (int p = 0; p < kProducers; ++p) EXPECT_EQ(next[p], kLines) << "producer " << p;
  EXPECT_EQ(ring.Front(), nullptr);
  EXPECT_EQ(ring.Claimed(), ring.Taken());
}

}  // namespace
