// What list-sign and list-make need of cryptography, from OpenSSL in the native build
// (ListCryptoOpenssl.cpp) and from CNG in the Windows build (ListCryptoCng.cpp). Every
// failure throws Refused with its line.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "tools/P256PrivateKey.h"
#include "utils/PublicKeyPem.h"

namespace tools {

class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;
  void Update(const void* data, size_t size);
  std::string FinalBytes();  // 32 bytes

 private:
  struct State;
  std::unique_ptr<State> state_;
};

P256PrivateKey GenerateP256Key();
// SHA-256 signed; r then s, 32 bytes each.
std::string SignP256(const P256PrivateKey& key, std::string_view message);
bool VerifyP256(const utils::P256PublicKey& key, std::string_view message, std::string_view signature);

}  // namespace tools
