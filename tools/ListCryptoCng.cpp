// The tools' cryptography from CNG (Windows build).
#include <windows.h>
#include <bcrypt.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "tools/ListCrypto.h"
#include "tools/ListSigning.h"
#include "utils/Bcrypt.h"

namespace tools {
namespace {

// Any negative NTSTATUS is treated as failure and thrown as Refused, naming the call and the
// status as an unsigned number, so callers never need to test a returned status.
void Check(NTSTATUS status, const char* what) {
  if (status < 0) {
    throw Refused{std::string(what) + " failed. status: " + std::to_string(static_cast<unsigned long>(status))};
  }
}

// A failed open throws through Check, so a caller never gets back an unopened provider.
utils::BcryptAlgorithm OpenProvider(const wchar_t* algorithm) {
  utils::BcryptAlgorithm provider;
  Check(BCryptOpenAlgorithmProvider(provider.Receive(), algorithm, nullptr, 0), "BCryptOpenAlgorithmProvider");
  return provider;
}

// CNG's ECDSA calls take a digest rather than a message, so signing and verifying first reduce the
// message to its 32-byte SHA-256 here, through the same stream that hashes packages.
std::string Digest(std::string_view message) {
  Sha256Stream hash;
  hash.Update(message.data(), message.size());
  return hash.FinalBytes();
}

}  // namespace

// The provider is declared before the hash, so it is opened first and, by reverse destruction
// order, outlives the hash object made from it.
struct Sha256Stream::State {
  utils::BcryptAlgorithm provider = OpenProvider(BCRYPT_SHA256_ALGORITHM);
  utils::BcryptHash hash;
};

// Passing a null object buffer with length 0 lets CNG allocate the hash object itself. A failure
// throws, so every constructed stream has a live hash.
Sha256Stream::Sha256Stream() : state_(std::make_unique<State>()) {
  Check(BCryptCreateHash(state_->provider.Get(), state_->hash.Receive(), nullptr, 0, nullptr, 0, 0),
        "BCryptCreateHash");
}

Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::Update(const void* data, size_t size) {
  // BCryptHashData takes a non-const PUCHAR, and the bytes are only read.
  auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
  while (size > 0) {
    // The data goes in pieces of at most 2^30 bytes so each length fits a ULONG. For example, 2^31
    // + 5 bytes are hashed as 2^30, 2^30, then 5.
    const ULONG piece = static_cast<ULONG>(size < (1u << 30) ? size : (1u << 30));
    Check(BCryptHashData(state_->hash.Get(), bytes, piece, 0), "BCryptHashData");
    bytes += piece;
    size -= piece;
  }
}

std::string Sha256Stream::FinalBytes() {
  std::string digest(32, '\0');
  Check(BCryptFinishHash(state_->hash.Get(), reinterpret_cast<PUCHAR>(digest.data()), 32, 0), "BCryptFinishHash");
  return digest;
}

P256PrivateKey GenerateP256Key() {
  utils::BcryptAlgorithm provider = OpenProvider(BCRYPT_ECDSA_P256_ALGORITHM);
  utils::BcryptKey key;
  Check(BCryptGenerateKeyPair(provider.Get(), key.Receive(), 256, 0), "BCryptGenerateKeyPair");
  Check(BCryptFinalizeKeyPair(key.Get(), 0), "BCryptFinalizeKeyPair");
  ULONG size = 0;
  // The first export, with no buffer, only reports the needed size, and the second fills the
  // buffer.
  Check(BCryptExportKey(key.Get(), nullptr, BCRYPT_ECCPRIVATE_BLOB, nullptr, 0, &size, 0), "BCryptExportKey");
  std::vector<unsigned char> blob(size);
  Check(BCryptExportKey(key.Get(), nullptr, BCRYPT_ECCPRIVATE_BLOB, blob.data(), size, &size, 0), "BCryptExportKey");
  // The private blob is its header followed by X, Y and d, 32 bytes each. Any other size is
  // refused before the offsets below are read.
  if (size != sizeof(BCRYPT_ECCKEY_BLOB) + 96) throw Refused{"the new key is not a P-256 key"};
  const unsigned char* at = blob.data() + sizeof(BCRYPT_ECCKEY_BLOB);
  std::array<uint8_t, 32> x{};
  std::array<uint8_t, 32> y{};
  P256PrivateKey out;
  std::memcpy(x.data(), at, 32);
  std::memcpy(y.data(), at + 32, 32);
  std::memcpy(out.d.data(), at + 64, 32);
  out.publicKey = utils::P256PublicKeyFromPoint(x, y);
  // Only the exported copy in blob is wiped; the private scalar stays in out.d for the caller.
  SecureZeroMemory(blob.data(), blob.size());
  return out;
}

std::string SignP256(const P256PrivateKey& key, std::string_view message) {
  std::string digest = Digest(message);
  utils::BcryptAlgorithm provider = OpenProvider(BCRYPT_ECDSA_P256_ALGORITHM);
  std::vector<unsigned char> blob = utils::P256PrivateBlob(key.publicKey, key.d);
  utils::BcryptKey privateKey;
  const NTSTATUS imported = BCryptImportKeyPair(provider.Get(), nullptr, BCRYPT_ECCPRIVATE_BLOB, privateKey.Receive(),
                                                blob.data(), static_cast<ULONG>(blob.size()), 0);
  // The key bytes are wiped before the import status is checked, so they are cleared even when the
  // import throws.
  SecureZeroMemory(blob.data(), blob.size());
  Check(imported, "BCryptImportKeyPair");
  // CNG writes r then s as raw 32-byte halves, which is already the file format. The size check
  // refuses anything but the full 64 bytes.
  std::string signature(utils::kP256SignatureSize, '\0');
  ULONG size = 0;
  Check(BCryptSignHash(privateKey.Get(), nullptr, reinterpret_cast<PUCHAR>(digest.data()), 32,
                       reinterpret_cast<PUCHAR>(signature.data()), static_cast<ULONG>(signature.size()), &size, 0),
        "BCryptSignHash");
  if (size != utils::kP256SignatureSize) throw Refused{"the signature could not be made"};
  return signature;
}

bool VerifyP256(const utils::P256PublicKey& key, std::string_view message, std::string_view signature) {
  // A signature of the wrong length is rejected before any hashing or key import.
  if (signature.size() != utils::kP256SignatureSize) return false;
  std::string digest = Digest(message);
  utils::BcryptAlgorithm provider = OpenProvider(BCRYPT_ECDSA_P256_ALGORITHM);
  std::vector<unsigned char> blob = utils::P256PublicBlob(key);
  utils::BcryptKey publicKey;
  // A public key CNG cannot import is reported as unverified rather than thrown.
  if (BCryptImportKeyPair(provider.Get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, publicKey.Receive(), blob.data(),
                          static_cast<ULONG>(blob.size()), 0) < 0) {
    return false;  // not a point of the curve
  }
  // BCryptVerifySignature takes a non-const buffer, while the signature arrives as a view of const
  // data.
  std::string copy(signature);
  // Only a non-negative status counts as a match, so both a mismatch and any other failure return
  // false.
  return BCryptVerifySignature(publicKey.Get(), nullptr, reinterpret_cast<PUCHAR>(digest.data()), 32,
                               reinterpret_cast<PUCHAR>(copy.data()), static_cast<ULONG>(copy.size()), 0) >= 0;
}

}  // namespace tools
