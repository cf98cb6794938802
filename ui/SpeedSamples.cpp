/*
 * Keeps speed samples up to a cap and averages them in 64 bits, so the sum of 3000 large values
 * cannot overflow.
 */
#include "ui/SpeedSamples.h"

#include <numeric>

namespace ui {

void SpeedSamples::Add(uint32_t speed) {
  if (samples_.size() < kMaxSamples) samples_.push_back(speed);
}

uint32_t SpeedSamples::Average() const {
  if (samples_.empty()) return 0;
  const uint64_t sum = std::accumulate(samples_.begin(), samples_.end(), uint64_t(0));
  return static_cast<uint32_t>(sum / samples_.size());
}

}  // namespace ui
