// A channel section's ChannelRange text against a supply id.
#include <stdexcept>

#include "component/ChannelRange.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Reader in(data, size);
  const uint32_t supplyId = in.Take<uint32_t>();
  try {
    (void)CountChannelRangeMatches(in.RestUtf16(), supplyId);
  } catch (const std::out_of_range&) {
    // a number past 64 bits ends the run, as the list's other numbers do
  }
  return 0;
}
