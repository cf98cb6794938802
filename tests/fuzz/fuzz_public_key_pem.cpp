// The list keys' PEM texts (public and private) and their base64.
#include <string_view>

#include "tools/P256PrivateKey.h"
#include "utils/Pem.h"
#include "utils/PublicKeyPem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)utils::DecodeBase64(text);
  (void)utils::ParseP256PublicKeyPem(text);
  (void)tools::ParseP256PrivateKeyPem(text);
  return 0;
}
