#include "tools/P256PrivateKey.h"

#include <algorithm>

#include "utils/Pem.h"

namespace tools {
namespace {

constexpr std::string_view kLabel = "PRIVATE KEY";

// PKCS #8 of a P-256 key is 138 DER bytes: this header (version 0, the algorithm
// id-ecPublicKey with prime256v1, and the SEC 1 key inside an OCTET STRING, version 1),
// the 32-byte scalar, then the public key's [1] BIT STRING holding 04 || X || Y.
constexpr unsigned char kHeader[] = {0x30, 0x81, 0x87, 0x02, 0x01, 0x00, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86,
                                     0x48, 0xce, 0x3d, 0x02, 0x01, 0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d,
                                     0x03, 0x01, 0x07, 0x04, 0x6d, 0x30, 0x6b, 0x02, 0x01, 0x01, 0x04, 0x20};
constexpr unsigned char kPointHeader[] = {0xa1, 0x44, 0x03, 0x42, 0x00, 0x04};
constexpr size_t kDerSize = sizeof(kHeader) + 32 + sizeof(kPointHeader) + 64;

bool StartsWith(const std::string& bytes, size_t at, const unsigned char* prefix, size_t size) {
  return bytes.size() >= at + size &&
         std::equal(prefix, prefix + size, bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); });
}

}  // namespace

std::optional<P256PrivateKey> ParseP256PrivateKeyPem(std::string_view pem) {
  const std::optional<std::string> der = utils::PemBlockBytes(pem, kLabel);
  if (!der || der->size() != kDerSize || !StartsWith(*der, 0, kHeader, sizeof(kHeader)) ||
      !StartsWith(*der, sizeof(kHeader) + 32, kPointHeader, sizeof(kPointHeader))) {
    return std::nullopt;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(der->data());
  P256PrivateKey key;
  std::copy(bytes + sizeof(kHeader), bytes + sizeof(kHeader) + 32, key.d.begin());
  const uint8_t* point = bytes + sizeof(kHeader) + 32 + sizeof(kPointHeader);
  std::array<uint8_t, 32> x{};
  std::array<uint8_t, 32> y{};
  std::copy(point, point + 32, x.begin());
  std::copy(point + 32, point + 64, y.begin());
  key.publicKey = utils::P256PublicKeyFromPoint(x, y);
  return key;
}

std::string FormatP256PrivateKeyPem(const P256PrivateKey& key) {
  std::string der(std::begin(kHeader), std::end(kHeader));
  der.append(key.d.begin(), key.d.end());
  der.append(std::begin(kPointHeader), std::end(kPointHeader));
  der.append(key.publicKey.x.begin(), key.publicKey.x.end());
  der.append(key.publicKey.y.begin(), key.publicKey.y.end());
  return utils::PemText(kLabel, der);
}

}  // namespace tools
