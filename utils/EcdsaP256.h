// ECDSA P-256 with SHA-256 through the platform's CNG provider: the check of the
// component list's signature, and the fingerprint the log names the key by.
#pragma once

#include <string>
#include <string_view>

#include "utils/PublicKeyPem.h"

namespace utils {

enum class SignatureCheck {
  kMatches,
  kDiffers,  // a signature of other bytes, by another key, or not kP256SignatureSize bytes
  kFailed,   // the provider refused the key or a call (logged with its status)
};

SignatureCheck VerifyP256Sha256(const P256PublicKey& key, std::string_view message, std::string_view signature);

// "sha256:" and the 64 hexadecimal digits of SHA-256 over the key's DER bytes, as
// `openssl pkey -pubin -outform DER | sha256sum` gives them; empty when hashing failed.
std::wstring KeyFingerprint(const P256PublicKey& key);

}  // namespace utils
