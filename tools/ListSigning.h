// The component list's signing, shared by list-sign and list-make (the cryptography from
// OpenSSL or CNG, ListCrypto.h): the key pair, the 64-byte signature (r then s, each 32
// bytes big-endian) beside the list, and the files they live in.
#pragma once

#include <filesystem>
#include <string>

#include "utils/PublicKeyPem.h"

namespace tools {

// The one line a tool prints when it refuses its input (exit 1).
struct Refused {
  std::string why;
};

std::string ReadFile(const std::filesystem::path& path);
// Written beside the target and renamed over it, so a reader never sees half a file.
void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes);

std::string Sha256Hex(const std::string& bytes);
// "sha256:" and the digest of the key's DER bytes, as the program logs it.
std::string Fingerprint(const utils::P256PublicKey& key);
// The public key as the program reads it, so a key a tool accepts the program accepts too.
utils::P256PublicKey ReadPublicKey(const std::filesystem::path& path);

// "<list>.sig"
std::filesystem::path SignaturePath(const std::filesystem::path& list);
// KEY.pem gives KEY.pub.pem; any other name gets ".pub.pem" added.
std::filesystem::path PublicKeyPath(const std::filesystem::path& key);

// Writes a new key pair (neither file may exist; the private one is owner-only); returns
// the fingerprint.
std::string GenerateKeyPair(const std::filesystem::path& keyPath);
// Refuses (as SignList would) a file that is not an unencrypted P-256 private key.
void CheckSigningKey(const std::filesystem::path& keyPath);
// Signs the list with an unencrypted P-256 private key and writes "<list>.sig" (checked
// before it is written); returns the key's fingerprint.
std::string SignList(const std::filesystem::path& keyPath, const std::filesystem::path& list);
// Checks "<list>.sig" as the program does; returns the key's fingerprint.
std::string VerifyList(const std::filesystem::path& publicKeyPath, const std::filesystem::path& list);

}  // namespace tools
