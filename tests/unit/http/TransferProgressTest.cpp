/*
 * Table-driven checks of the transfer arithmetic: the percent and speed shown for a transfer, the
 * step taken after each read, which HTTP statuses count as success, and how the read buffer grows.
 * Each row is traced with its inputs, so a failing row names itself.
 */
#include "http/TransferProgress.h"

#include <gtest/gtest.h>

namespace {

// Speed is this transfer's bytes over whole elapsed seconds, at least one, in units of 1024 bytes.
// For example, 10 MiB in 2.5 s counts as 2 s, so 10240 / 2 = 5120. Percent is resumed plus total
// over expected, not capped: 30000 of 10 gives 300000.
TEST(ComputeProgress, AverageSpeedOverWholeSecondsAndPercentOfExpected) {
  const struct {
    uint64_t resumed, total, expected, elapsedUs;
    uint32_t percent, speed;
  } cases[] = {
      {0, 8192, 0, 10, 0, 8},                            // unknown size: percent 0, at least one second
      {0, 8192, 81920, 999999, 10, 8},
      {0, 10 * 1024 * 1024, 20 * 1024 * 1024, 2500000, 50, 5120},  // 2.5 s counts as 2
      {0, 30000, 10, 1, 300000, 29},                     // a body longer than announced
      {0, 4294967396ull, 5368709120ull, 100000000, 80, 41943},  // beyond 4 GiB
      {0, 5368709120ull, 5368709120ull, 1000000, 100, 5242880},
      // Continued: the percent counts the bytes kept, the speed only this transfer's.
      {60000, 8192, 100000, 1000000, 68, 8},
      {4294967296ull, 1073741824ull, 5368709120ull, 4000000, 100, 262144},
      {99999, 1, 100000, 10, 100, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.resumed << "+" << c.total << " of " << c.expected);
    ProgressFigures figures = ComputeProgress(c.resumed, c.total, c.expected, c.elapsedUs);
    EXPECT_EQ(figures.percent, c.percent);
    EXPECT_EQ(figures.speedKBps, c.speed);
  }
}

// An expected length of 0 means unknown. The transfer then reads on while data is available and is
// complete when none is. With a known length it is complete once total reaches it, and ended short
// when no data is left before that.
TEST(NextTransferStep, EndsAtTheLengthOrAtTheEndOfData) {
  const struct {
    uint64_t total, expected;
    uint32_t available;
    TransferStep step;
  } cases[] = {
      {100, 1000, 8192, TransferStep::kContinue},
      {1000, 1000, 8192, TransferStep::kComplete},
      {1500, 1000, 8192, TransferStep::kComplete},   // longer body: stop after this chunk
      {100, 1000, 0, TransferStep::kBodyEnded},      // cut short
      {0, 0, 0, TransferStep::kComplete},            // empty file without a length
      {5000, 0, 8192, TransferStep::kContinue},      // no length: read on
      {5000, 0, 0, TransferStep::kComplete},
      {4294967296ull, 4294967396ull, 0, TransferStep::kBodyEnded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.total << "/" << c.expected << " available " << c.available);
    EXPECT_EQ(NextTransferStep(c.total, c.expected, c.available), c.step);
  }
}

// Exactly 200 through 299 count as success, and the all-ones status must not wrap into that range.
TEST(IsSuccessStatus, OnlyTwoHundredsAreAFile) {
  const struct {
    uint32_t status;
    bool success;
  } cases[] = {
      {0, false},   {100, false}, {199, false}, {200, true},  {204, true},  {206, true},
      {299, true},  {300, false}, {302, false}, {304, false}, {404, false}, {416, false},
      {500, false}, {503, false}, {0xFFFFFFFFu, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSuccessStatus(c.status), c.success) << c.status;
}

// The buffer never shrinks: a 20000 buffer stays for a 100-byte chunk. It grows just past a chunk
// that exceeds it (8193 gives 8194), and a huge chunk is held at kMaxReadBuffer.
TEST(ReadBufferSize, GrowsForLargeChunksWithinTheCap) {
  EXPECT_EQ(ReadBufferSize(kMinReadBuffer, 100), kMinReadBuffer);
  EXPECT_EQ(ReadBufferSize(kMinReadBuffer, 8192), kMinReadBuffer);
  EXPECT_EQ(ReadBufferSize(kMinReadBuffer, 8193), 8194u);
  EXPECT_EQ(ReadBufferSize(20000, 100), 20000u);  // a larger buffer stays in use
  EXPECT_EQ(ReadBufferSize(kMinReadBuffer, 0xFFFFFFFFu), kMaxReadBuffer);
}

}  // namespace
