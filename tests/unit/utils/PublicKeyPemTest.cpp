#include "utils/PublicKeyPem.h"

#include <gtest/gtest.h>

#include "tests/unit/utils/ListTestKey.h"
#include "utils/Pem.h"

namespace {

using utils::DecodeBase64;
using utils::ParseP256PublicKeyPem;

TEST(DecodeBase64, ReadsPaddedTextAndSkipsLineEnds) {
  EXPECT_EQ(DecodeBase64(""), std::string());
  EXPECT_EQ(DecodeBase64("TWFu"), std::string("Man"));
  EXPECT_EQ(DecodeBase64("TWE="), std::string("Ma"));
  EXPECT_EQ(DecodeBase64("TQ=="), std::string("M"));
  EXPECT_EQ(DecodeBase64("TW\r\nFu TQ\t=="), std::string("ManM"));
  EXPECT_EQ(DecodeBase64("AP8="), std::string("\x00\xff", 2));
}

TEST(DecodeBase64, RefusesWhatIsNotStrictBase64) {
  for (const char* text : {"TWF", "TW=u", "T===", "TQ==TWFu", "TWE-", "TWF\x80", "TR==", "TWF="}) {
    EXPECT_EQ(DecodeBase64(text), std::nullopt) << text;
  }
}

TEST(EncodeBase64Lines, WritesPaddedLinesOf64DigitsThatDecodeBack) {
  EXPECT_EQ(utils::EncodeBase64Lines(""), "");
  EXPECT_EQ(utils::EncodeBase64Lines("M"), "TQ==\n");
  EXPECT_EQ(utils::EncodeBase64Lines("Ma"), "TWE=\n");
  EXPECT_EQ(utils::EncodeBase64Lines("Man"), "TWFu\n");
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 7);
  const std::string text = utils::EncodeBase64Lines(bytes);
  EXPECT_EQ(text.find('\n'), 64u);
  EXPECT_EQ(DecodeBase64(text), bytes);
}

TEST(ParseP256PublicKeyPem, ReadsTheKeyOpensslWrites) {
  const auto key = ParseP256PublicKeyPem(kListTestPublicKeyPem);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->spki.size(), 91u);
  EXPECT_EQ(key->x[0], 0xf8);   // the point: 04 f8 c9 ... 49
  EXPECT_EQ(key->y[31], 0x49);
}

TEST(FormatP256PublicKeyPem, WritesTheKeyAsOpensslDoes) {
  const auto key = ParseP256PublicKeyPem(kListTestPublicKeyPem);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(utils::FormatP256PublicKeyPem(*key), kListTestPublicKeyPem);
  EXPECT_EQ(utils::P256PublicKeyFromPoint(key->x, key->y).spki, key->spki);
}

TEST(ParseP256PublicKeyPem, AcceptsCarriageReturnsAndTextAroundTheBlock) {
  std::string pem = "a comment line\r\n";
  for (char c : std::string(kListTestPublicKeyPem)) {
    if (c == '\n') pem += '\r';
    pem += c;
  }
  pem += "trailing text\n";
  const auto key = ParseP256PublicKeyPem(pem);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->spki, ParseP256PublicKeyPem(kListTestPublicKeyPem)->spki);
}

struct RefusedKey {
  const char* what;
  std::string pem;
};

std::string Block(const char* body) {
  return std::string("-----BEGIN PUBLIC KEY-----\n") + body + "\n-----END PUBLIC KEY-----\n";
}

TEST(ParseP256PublicKeyPem, RefusesEveryOtherKeyAndDamagedText) {
  const std::string good = kListTestPublicKeyPem;
  std::string flipped = good;
  flipped[40] = flipped[40] == 'A' ? 'B' : 'A';  // inside the algorithm identifier
  const RefusedKey cases[] = {
      {"P-384", Block("MHYwEAYHKoZIzj0CAQYFK4EEACIDYgAEbFn9MDJgXDS+oL8UND/hvBM4QD43yeb8\n"
                      "I6KyNeRI1IVKWPKc6Oh7FWV42zYZOqsXIOPTmfaGVRHVojw3LK4e6TaB+zXujoLX\n"
                      "pREiWO+UUohy+99tCA4Jm2O/ojrlMwFj")},
      {"RSA", Block("MFwwDQYJKoZIhvcNAQEBBQADSwAwSAJBAOrusXNWQvMK7fRP7NVb3CVjI/RrELb8\n"
                    "rYd5R0CZOxp17VZYcdkBYZuG7teXrAtpRaNJFP9aNXoyHQ/8ee6apAUCAwEAAQ==")},
      {"compressed point", Block("MDkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDIgAD+Mn2ov9kx6p4OmNMO8dtr+ww4vXb\n"
                                 "Cv7t5Ce0xlQUY+M=")},
      {"explicit curve parameters",
       Block("MIIBSzCCAQMGByqGSM49AgEwgfcCAQEwLAYHKoZIzj0BAQIhAP////8AAAABAAAA\n"
             "AAAAAAAAAAAA////////////////MFsEIP////8AAAABAAAAAAAAAAAAAAAA////\n"
             "///////////8BCBaxjXYqjqT57PrvVV2mIa8ZR0GsMxTsPY7zjw+J9JgSwMVAMSd\n"
             "NgiG5wSTamZ44ROdJreBn36QBEEEaxfR8uEsQkf4vOblY6RA8ncDfYEt6zOg9KE5\n"
             "RdiYwpZP40Li/hp/m47n60p8D54WK84zV2sxXs7LtkBoN79R9QIhAP////8AAAAA\n"
             "//////////+85vqtpxeehPO5ysL8YyVRAgEBA0IABHsIEuIhnneyV4+HV6CORqE8\n"
             "cezirJh8wtQ4MhprVA70fx3WyTcMi9SAooclqYRTlZjYriWrPw3NFk17VN9duQQ=")},
      {"a private key", "-----BEGIN PRIVATE KEY-----\nMIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg\n"
                        "-----END PRIVATE KEY-----\n"},
      {"one byte changed", flipped},
      {"point cut short", Block("MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE+Mn2ov9kx6p4OmNMO8dtr+ww4vXb")},
      {"no end line", good.substr(0, good.find("-----END"))},
      {"two keys", good + good},
      {"empty", ""},
  };
  for (const RefusedKey& c : cases) {
    EXPECT_EQ(ParseP256PublicKeyPem(c.pem), std::nullopt) << c.what;
  }
}

}  // namespace
