#include "tools/P256PrivateKey.h"

#include <gtest/gtest.h>

#include "tests/unit/utils/ListTestKey.h"

namespace {

using tools::ParseP256PrivateKeyPem;

TEST(P256PrivateKey, ReadsTheKeyOpensslWritesWithItsPublicHalf) {
  const auto key = ParseP256PrivateKeyPem(kListTestPrivateKeyPem);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->d[0], 0x56);  // the scalar: 56 f1 d5 ... c3
  EXPECT_EQ(key->d[31], 0xc3);
  EXPECT_EQ(key->publicKey.spki, utils::ParseP256PublicKeyPem(kListTestPublicKeyPem)->spki);
}

TEST(P256PrivateKey, WritesTheKeyAsOpensslDoes) {
  EXPECT_EQ(tools::FormatP256PrivateKeyPem(*ParseP256PrivateKeyPem(kListTestPrivateKeyPem)), kListTestPrivateKeyPem);
}

struct RefusedKey {
  const char* what;
  const char* pem;
};

TEST(P256PrivateKey, RefusesEveryOtherForm) {
  const RefusedKey cases[] = {
      {"the older EC PRIVATE KEY form",
       "-----BEGIN EC PRIVATE KEY-----\n"
       "MHcCAQEEIFbx1Rpc/mb2fah0jiYkFkgy+uUT3j27mMzAuuaurB3DoAoGCCqGSM49\n"
       "AwEHoUQDQgAE+Mn2ov9kx6p4OmNMO8dtr+ww4vXbCv7t5Ce0xlQUY+O0WyUKzpji\n"
       "KHgVJ07t/cMpgwzFFPKYdjs9vV0mFBb3SQ==\n"
       "-----END EC PRIVATE KEY-----\n"},
      {"no public point",
       "-----BEGIN PRIVATE KEY-----\n"
       "MEECAQAwEwYHKoZIzj0CAQYIKoZIzj0DAQcEJzAlAgEBBCBW8dUaXP5m9n2odI4m\n"
       "JBZIMvrlE949u5jMwLrmrqwdww==\n"
       "-----END PRIVATE KEY-----\n"},
      {"P-384",
       "-----BEGIN PRIVATE KEY-----\n"
       "MIG2AgEAMBAGByqGSM49AgEGBSuBBAAiBIGeMIGbAgEBBDAgjio46jk4pI9IJGRd\n"
       "Gcik3LWrryYeCuaueORmUTMudqW2dPdIIKrs6wAv5K3yWEuhZANiAARuRCAA4fAY\n"
       "0OzyPiZkl7o54QM/1NM8RZ1DD6XC7Xhf8fo/f9WceC0llvp0YxLRn6UFFNtvBpeE\n"
       "Uf4Wj77XZv6YCMuHVwKsC7AYe+slVloaNCqgFXlJRo3ulEMvj87g2bE=\n"
       "-----END PRIVATE KEY-----\n"},
      {"encrypted", "-----BEGIN ENCRYPTED PRIVATE KEY-----\nMIHsMFcGCSqGSIb3DQEFDTBKMCkG\n"
                    "-----END ENCRYPTED PRIVATE KEY-----\n"},
      {"a public key", kListTestPublicKeyPem},
  };
  for (const RefusedKey& c : cases) {
    EXPECT_EQ(ParseP256PrivateKeyPem(c.pem), std::nullopt) << c.what;
  }
}

}  // namespace
