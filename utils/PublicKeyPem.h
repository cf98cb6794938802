// The public half of the component list's signing key: an ECDSA P-256 key as PEM
// "PUBLIC KEY" text (a SubjectPublicKeyInfo naming the curve, with an uncompressed point),
// the form `openssl pkey -pubout` and list-sign write.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace utils {

// A signature is r and s, each 32 bytes big-endian, one after the other (no DER).
inline constexpr size_t kP256SignatureSize = 64;

struct P256PublicKey {
  std::array<uint8_t, 32> x{};
  std::array<uint8_t, 32> y{};
  std::string spki;  // the DER bytes of the key: what its fingerprint is taken over
};

// Exactly one "PUBLIC KEY" block (text around it allowed) holding a P-256 key. nullopt for
// anything else: another curve or algorithm, explicit curve parameters, a compressed point,
// a private key, damaged base64.
std::optional<P256PublicKey> ParseP256PublicKeyPem(std::string_view pem);

// The key of a point (whether the point lies on the curve is the signature check's
// business), and its PEM text in the form the parser reads.
P256PublicKey P256PublicKeyFromPoint(const std::array<uint8_t, 32>& x, const std::array<uint8_t, 32>& y);
std::string FormatP256PublicKeyPem(const P256PublicKey& key);

}  // namespace utils
