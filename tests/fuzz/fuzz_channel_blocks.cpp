// The channel-block walk over an arbitrary file tail, then the application of every block
// it accepts, as the configuration does at start.
#include <cstring>

#include "config/ChannelBlockScan.h"
#include "config/ChannelJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  config::ChannelScan scan = config::ScanChannelBlocks(
      size, [&](uint64_t offset, void* buffer, uint32_t count, uint32_t* error) {
        if (offset > size || count > size - offset) {
          *error = 38;  // end of file
          return false;
        }
        std::memcpy(buffer, data + offset, count);
        return true;
      });
  config::ChannelParams params;
  for (auto it = scan.blocks.rbegin(); it != scan.blocks.rend(); ++it) {
    std::string error;
    if (!config::ApplyChannelJson(it->value, params, &error)) break;
  }
  return 0;
}
