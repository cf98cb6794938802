// channel-stamp over an arbitrary file: finding the certificate table, listing blocks,
// and stamping a small block.
#include <string>

#include "tools/PeImage.h"
#include "tools/StampImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string image(reinterpret_cast<const char*>(data), size);
  std::string error, listing;
  (void)tools::FindCertificateTable(image, &error);
  (void)tools::ListBlocks(image, &listing);
  (void)tools::StampImage(image, R"({"supplyid":1})", &error);
  return 0;
}
