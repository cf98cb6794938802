// What a disk answers about itself: the whole input as a storage device descriptor (the
// offsets of its strings come from the device), and its first 512 bytes as identify data.
#include "VXMacID/DiskStrings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)VXMacID::DescriptorIdentity(data, size);
  if (size >= VXMacID::kIdentifyDataSize) (void)VXMacID::IdentifyDataStrings(data);
  return 0;
}
