// Speed samples of one package transfer: the cap, the average, and updates of the previous
// transfer that arrive after the next one started.
#include <gtest/gtest.h>

#include <thread>

#include "ui/SpeedSamples.h"

namespace {

TEST(SpeedSamples, KeepsTheFirst3000OfATransfer) {
  ui::SpeedSamples samples;
  const uint32_t gen = samples.StartDownload();
  for (uint32_t i = 0; i < 3001; ++i) samples.Add(gen, i < 3000 ? 10 : 1000000);
  EXPECT_EQ(samples.Count(), 3000u);
  EXPECT_EQ(samples.Average(), 10u);  // the 3001st (huge) sample was dropped
}

TEST(SpeedSamples, EqualSamplesAreAllKeptAndAveraged) {
  ui::SpeedSamples samples;
  EXPECT_EQ(samples.Average(), 0u);
  const uint32_t gen = samples.StartDownload();
  samples.Add(gen, 512);
  samples.Add(gen, 600);
  EXPECT_EQ(samples.Values(), (std::vector<uint32_t>{512, 600}));
  EXPECT_EQ(samples.Average(), 556u);
  // Large speeds do not overflow the sum.
  samples.StartDownload();
  const uint32_t next = samples.StartDownload();
  for (int i = 0; i < 3000; ++i) samples.Add(next, 0xFFFFFFFFu);
  EXPECT_EQ(samples.Average(), 0xFFFFFFFFu);
}

TEST(SpeedSamples, LateSamplesOfThePreviousTransferAreDropped) {
  ui::SpeedSamples samples;
  const uint32_t first = samples.StartDownload();
  samples.Add(first, 100);
  const uint32_t second = samples.StartDownload();
  EXPECT_FALSE(samples.IsCurrent(first));
  samples.Add(first, 9000);  // queued by the first transfer, run after the second started
  samples.Add(second, 50);
  EXPECT_EQ(samples.Values(), (std::vector<uint32_t>{50}));
  EXPECT_EQ(samples.Average(), 50u);
}

TEST(SpeedSamples, WorkerAndUiThreadMayRunAtOnce) {
  ui::SpeedSamples samples;
  uint32_t gen = samples.StartDownload();
  std::thread worker([&] {
    for (int i = 0; i < 200; ++i) {
      samples.StartDownload();
      (void)samples.Average();
    }
  });
  for (int i = 0; i < 20000; ++i) samples.Add(gen, 1);
  worker.join();
  EXPECT_LE(samples.Count(), 3000u);
}

}  // namespace
