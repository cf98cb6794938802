// Speed samples of one package transfer: the cap, the average, and a new transfer
// starting from nothing.
#include <gtest/gtest.h>

#include "ui/SpeedSamples.h"

namespace {

TEST(SpeedSamples, KeepsTheFirst3000OfATransfer) {
  ui::SpeedSamples samples;
  samples.StartDownload();
  for (uint32_t i = 0; i < 3001; ++i) samples.Add(i < 3000 ? 10 : 1000000);
  EXPECT_EQ(samples.Count(), 3000u);
  EXPECT_EQ(samples.Average(), 10u);  // the 3001st (huge) sample was dropped
}

TEST(SpeedSamples, EqualSamplesAreAllKeptAndAveraged) {
  ui::SpeedSamples samples;
  EXPECT_EQ(samples.Average(), 0u);
  samples.StartDownload();
  samples.Add(512);
  samples.Add(600);
  EXPECT_EQ(samples.Values(), (std::vector<uint32_t>{512, 600}));
  EXPECT_EQ(samples.Average(), 556u);
  // Large speeds do not overflow the sum.
  samples.StartDownload();
  for (int i = 0; i < 3000; ++i) samples.Add(0xFFFFFFFFu);
  EXPECT_EQ(samples.Average(), 0xFFFFFFFFu);
}

TEST(SpeedSamples, TheNextTransferStartsWithoutThePreviousSamples) {
  ui::SpeedSamples samples;
  samples.StartDownload();
  for (int i = 0; i < 3000; ++i) samples.Add(9000);  // full: nothing more would fit
  samples.StartDownload();
  samples.Add(50);
  EXPECT_EQ(samples.Values(), (std::vector<uint32_t>{50}));
  EXPECT_EQ(samples.Average(), 50u);
}

}  // namespace
