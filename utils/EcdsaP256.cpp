/*
 * Verifies an ECDSA P-256 signature over the SHA-256 digest of a message, and derives a key
 * fingerprint from the key's DER bytes. Verification hashes the message first, then opens the CNG
 * provider, imports the key as the public blob built by P256PublicBlob, and checks the signature
 * against the digest. A wrong signature length or the mismatch status becomes kDiffers; any other
 * provider failure is logged and becomes kFailed.
 */
#include "utils/EcdsaP256.h"

#include <vector>

#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "utils/Bcrypt.h"
#include "utils/Sha256.h"

namespace utils {
namespace {

constexpr NTSTATUS kStatusInvalidSignature = static_cast<NTSTATUS>(0xC000A000L);

void LogFailed(const char* call, NTSTATUS status) {
  MLOG_ERROR(kTagUtils) << call << " for ecdsa p-256 failed." << minilib::ErrorCode(status);
}

}  // namespace

SignatureCheck VerifyP256Sha256(const P256PublicKey& key, std::string_view message, std::string_view signature) {
  // A wrong length is answered before any hashing or provider call, so it is never logged.
  if (signature.size() != kP256SignatureSize) return SignatureCheck::kDiffers;
  unsigned char digest[32] = {};
  Sha256 hash;
  hash.Update(message.data(), message.size());
  if (!hash.FinalDigest(digest)) return SignatureCheck::kFailed;  // logged by Sha256

  BcryptAlgorithm algorithm;
  NTSTATUS status = BCryptOpenAlgorithmProvider(algorithm.Receive(), BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0);
  if (status < 0) {
    LogFailed("BCryptOpenAlgorithmProvider", status);
    return SignatureCheck::kFailed;
  }
  std::vector<unsigned char> blob = P256PublicBlob(key);
  BcryptKey publicKey;
  status = BCryptImportKeyPair(algorithm.Get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, publicKey.Receive(), blob.data(),
                               static_cast<ULONG>(blob.size()), 0);
  if (status < 0) {
    LogFailed("BCryptImportKeyPair", status);
    return SignatureCheck::kFailed;
  }
  // Copied into a writable buffer because BCryptVerifySignature takes a non-const pointer.
  std::vector<unsigned char> sig(signature.begin(), signature.end());
  status = BCryptVerifySignature(publicKey.Get(), nullptr, digest, sizeof(digest), sig.data(),
                                 static_cast<ULONG>(sig.size()), 0);
  if (status >= 0) return SignatureCheck::kMatches;
  // Only this status counts as a mismatch; every other negative status is treated as a provider
  // failure.
  if (status == kStatusInvalidSignature) return SignatureCheck::kDiffers;
  LogFailed("BCryptVerifySignature", status);
  return SignatureCheck::kFailed;
}

std::wstring KeyFingerprint(const P256PublicKey& key) {
  Sha256 hash;
  hash.Update(key.spki.data(), key.spki.size());
  const std::wstring hex = hash.FinalHex();
  // An empty hex result (hashing failed) is passed through unchanged, so the result is never a
  // bare "sha256:".
  return hex.empty() ? hex : L"sha256:" + hex;
}

}  // namespace utils
