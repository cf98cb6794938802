// CNG handles and key blobs, shared by the program's hashing and signature check and by
// the operator tools' Windows build: one owner per handle kind, one place that lays out
// the P-256 blobs.
#pragma once

#include <windows.h>
#include <bcrypt.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "minilib/UniqueHandle.h"
#include "utils/PublicKeyPem.h"

namespace utils {

struct BcryptAlgorithmTraits {
  using Type = BCRYPT_ALG_HANDLE;
  static Type Empty() { return nullptr; }
  static bool IsEmpty(Type h) { return h == nullptr; }
  static void Release(Type h) { ::BCryptCloseAlgorithmProvider(h, 0); }
};

struct BcryptHashTraits {
  using Type = BCRYPT_HASH_HANDLE;
  static Type Empty() { return nullptr; }
  static bool IsEmpty(Type h) { return h == nullptr; }
  static void Release(Type h) { ::BCryptDestroyHash(h); }
};

struct BcryptKeyTraits {
  using Type = BCRYPT_KEY_HANDLE;
  static Type Empty() { return nullptr; }
  static bool IsEmpty(Type h) { return h == nullptr; }
  static void Release(Type h) { ::BCryptDestroyKey(h); }
};

using BcryptAlgorithm = minilib::UniqueResource<BcryptAlgorithmTraits>;
using BcryptHash = minilib::UniqueResource<BcryptHashTraits>;
using BcryptKey = minilib::UniqueResource<BcryptKeyTraits>;

// BCRYPT_ECCPUBLIC_BLOB of a P-256 key: the header, X, Y.
inline std::vector<unsigned char> P256PublicBlob(const P256PublicKey& key) {
  std::vector<unsigned char> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 64);
  const BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32};
  std::memcpy(blob.data(), &header, sizeof(header));
  std::memcpy(blob.data() + sizeof(header), key.x.data(), 32);
  std::memcpy(blob.data() + sizeof(header) + 32, key.y.data(), 32);
  return blob;
}

// BCRYPT_ECCPRIVATE_BLOB: the header, X, Y, then the secret scalar d.
inline std::vector<unsigned char> P256PrivateBlob(const P256PublicKey& key, const std::array<uint8_t, 32>& d) {
  std::vector<unsigned char> blob = P256PublicBlob(key);
  const BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PRIVATE_P256_MAGIC, 32};
  std::memcpy(blob.data(), &header, sizeof(header));
  blob.insert(blob.end(), d.begin(), d.end());
  return blob;
}

}  // namespace utils
