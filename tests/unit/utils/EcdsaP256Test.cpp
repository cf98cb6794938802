/*
 * Checks P-256 ECDSA with SHA-256 against a fixed key, message and signature. The genuine triple
 * must match; changing the message, appending a byte, flipping signature bits, changing the key's
 * y coordinate or giving a signature of another length must not. The key fingerprint must equal
 * the expected value.
 */
#include "utils/EcdsaP256.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/unit/utils/ListTestKey.h"

namespace {

using utils::SignatureCheck;

// The parse result is dereferenced directly: every test assumes the test PEM parses.
utils::P256PublicKey TestKey() { return *utils::ParseP256PublicKeyPem(kListTestPublicKeyPem); }

// Built with an explicit length, so zero bytes inside the signature are kept.
const std::string kSignature(kListTestSignature, utils::kP256SignatureSize);

TEST(EcdsaP256, AcceptsTheSignatureOpensslMade) {
  EXPECT_EQ(utils::VerifyP256Sha256(TestKey(), kListTestSignedMessage, kSignature), SignatureCheck::kMatches);
}

TEST(EcdsaP256, RefusesAnyChangeToMessageSignatureOrKey) {
  std::string message = kListTestSignedMessage;
  message[0] ^= 1;
  EXPECT_EQ(utils::VerifyP256Sha256(TestKey(), message, kSignature), SignatureCheck::kDiffers) << "message";
  EXPECT_EQ(utils::VerifyP256Sha256(TestKey(), std::string(kListTestSignedMessage) + " ", kSignature),
            SignatureCheck::kDiffers) << "a byte added";
  // Flips the first and last byte of each 32-byte half. Only a non-match is required, since a
  // damaged signature may be refused in another way than kDiffers.
  for (size_t at : {0u, 31u, 32u, 63u}) {
    std::string signature = kSignature;
    signature[at] ^= 0x40;
    EXPECT_NE(utils::VerifyP256Sha256(TestKey(), kListTestSignedMessage, signature), SignatureCheck::kMatches)
        << "signature byte " << at;
  }
  utils::P256PublicKey other = TestKey();
  other.y[31] ^= 1;  // no longer a point of the curve: the provider may refuse the key itself
  EXPECT_NE(utils::VerifyP256Sha256(other, kListTestSignedMessage, kSignature), SignatureCheck::kMatches);
}

TEST(EcdsaP256, RefusesSignaturesOfAnotherLength) {
  for (size_t size : {0u, 63u, 65u, 72u}) {
    std::string signature = kSignature;
    signature.resize(size, '\0');
    EXPECT_EQ(utils::VerifyP256Sha256(TestKey(), kListTestSignedMessage, signature), SignatureCheck::kDiffers)
        << size;
  }
}

TEST(EcdsaP256, FingerprintIsTheSha256OfTheKeysDerBytes) {
  EXPECT_EQ(utils::KeyFingerprint(TestKey()), kListTestKeyFingerprint);
}

}  // namespace
