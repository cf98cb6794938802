#include "utils/PublicKeyPem.h"

#include <algorithm>

#include "utils/Pem.h"

namespace utils {
namespace {

constexpr std::string_view kLabel = "PUBLIC KEY";

// DER is unique: every P-256 key with a named curve and an uncompressed point starts with
// these 27 bytes (SEQUENCE, the algorithm id-ecPublicKey with prime256v1, the BIT STRING
// header and the 0x04 that marks an uncompressed point) and ends 64 bytes later.
constexpr unsigned char kSpkiPrefix[] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48,
                                         0xce, 0x3d, 0x02, 0x01, 0x06, 0x08, 0x2a, 0x86, 0x48,
                                         0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00, 0x04};
constexpr size_t kSpkiSize = sizeof(kSpkiPrefix) + 64;

}  // namespace

std::optional<P256PublicKey> ParseP256PublicKeyPem(std::string_view pem) {
  std::optional<std::string> der = PemBlockBytes(pem, kLabel);
  if (!der || der->size() != kSpkiSize ||
      !std::equal(std::begin(kSpkiPrefix), std::end(kSpkiPrefix), der->begin(),
                  [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); })) {
    return std::nullopt;
  }
  const auto* point = reinterpret_cast<const uint8_t*>(der->data()) + sizeof(kSpkiPrefix);
  std::array<uint8_t, 32> x{};
  std::array<uint8_t, 32> y{};
  std::copy(point, point + 32, x.begin());
  std::copy(point + 32, point + 64, y.begin());
  return P256PublicKeyFromPoint(x, y);
}

P256PublicKey P256PublicKeyFromPoint(const std::array<uint8_t, 32>& x, const std::array<uint8_t, 32>& y) {
  P256PublicKey key{x, y, std::string(std::begin(kSpkiPrefix), std::end(kSpkiPrefix))};
  key.spki.append(x.begin(), x.end());
  key.spki.append(y.begin(), y.end());
  return key;
}

std::string FormatP256PublicKeyPem(const P256PublicKey& key) { return PemText(kLabel, key.spki); }

}  // namespace utils
