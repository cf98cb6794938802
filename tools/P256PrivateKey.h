// The private key the component list is signed with, as PEM "PRIVATE KEY" text (PKCS #8,
// unencrypted): the form `openssl genpkey` writes and list-sign keygen writes on every
// platform, so the native and the Windows tools share their keys.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "utils/PublicKeyPem.h"

namespace tools {

struct P256PrivateKey {
  std::array<uint8_t, 32> d{};   // the secret scalar
  utils::P256PublicKey publicKey;  // carried in the key file beside it
};

// Exactly the PKCS #8 form of a P-256 key with its curve named and its public point
// (uncompressed) included. nullopt for anything else: an encrypted key, the older
// "EC PRIVATE KEY" form, another curve, a key without its public point.
std::optional<P256PrivateKey> ParseP256PrivateKeyPem(std::string_view pem);

std::string FormatP256PrivateKeyPem(const P256PrivateKey& key);

}  // namespace tools
