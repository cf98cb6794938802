// The list key's PEM text and its base64.
#include <string_view>

#include "utils/PublicKeyPem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)utils::DecodeBase64(text);
  (void)utils::ParseP256PublicKeyPem(text);
  return 0;
}
