// The tools' cryptography from OpenSSL (native build).
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "tools/ListCrypto.h"
#include "tools/ListSigning.h"

namespace tools {
namespace {

// The free function is a template argument, so each unique_ptr alias below releases its OpenSSL
// object with the matching free call without storing a deleter.
template <typename T, void (*Free)(T*)>
struct OpensslFree {
  void operator()(T* p) const { Free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, OpensslFree<EVP_PKEY, EVP_PKEY_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, OpensslFree<EVP_MD_CTX, EVP_MD_CTX_free>>;
using SigPtr = std::unique_ptr<ECDSA_SIG, OpensslFree<ECDSA_SIG, ECDSA_SIG_free>>;
using BioPtr = std::unique_ptr<BIO, OpensslFree<BIO, BIO_free_all>>;

// The returned data points into the BIO's own memory, so it is copied into a string before the BIO
// can be freed.
std::string BioText(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(size));
}

// Our key file's text, read back by OpenSSL.
PkeyPtr OpensslPrivateKey(const P256PrivateKey& key) {
  // The key is rebuilt from the same PEM text the key file holds, so OpenSSL uses exactly what
  // list-sign writes, and any key OpenSSL rejects is refused.
  const std::string pem = FormatP256PrivateKeyPem(key);
  // The memory BIO reads pem in place. pem is declared first, so it outlives the BIO.
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  PkeyPtr pkey(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!pkey) throw Refused{"the private key is not usable"};
  return pkey;
}

// OpenSSL's DER signature as 64 bytes, and back.
std::string RawSignature(const unsigned char* der, size_t size) {
  // d2i_ECDSA_SIG parses the DER sequence of r and s and advances only the local copy of der.
  SigPtr sig(d2i_ECDSA_SIG(nullptr, &der, static_cast<long>(size)));
  if (!sig) throw Refused{"the signature could not be made"};
  const BIGNUM* r = nullptr;
  const BIGNUM* s = nullptr;
  ECDSA_SIG_get0(sig.get(), &r, &s);
  std::string raw(utils::kP256SignatureSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(raw.data());
  // BN_bn2binpad left-pads with zeros, so an r of 31 significant bytes becomes a leading zero byte
  // plus those 31. It returns -1 when a value needs more than 32 bytes, and that is refused.
  if (BN_bn2binpad(r, out, 32) != 32 || BN_bn2binpad(s, out + 32, 32) != 32) {
    throw Refused{"the signature could not be made"};
  }
  return raw;
}

// Reverses RawSignature: each 32-byte half is read as an unsigned big-endian number and re-encoded
// as the DER that EVP_DigestVerify expects.
std::string DerSignature(std::string_view raw) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(raw.data());
  SigPtr sig(ECDSA_SIG_new());
  BIGNUM* r = BN_bin2bn(bytes, 32, nullptr);
  BIGNUM* s = BN_bin2bn(bytes + 32, 32, nullptr);
  // ECDSA_SIG_set0 takes ownership of r and s only when it succeeds, so on every failure path they
  // are freed here. BN_free does nothing with a null pointer.
  if (!sig || !r || !s || !ECDSA_SIG_set0(sig.get(), r, s)) {
    BN_free(r);
    BN_free(s);
    throw Refused{"out of memory"};
  }
  // With *der null, i2d_ECDSA_SIG allocates the output itself, and it is freed with OPENSSL_free
  // once copied.
  unsigned char* der = nullptr;
  const int size = i2d_ECDSA_SIG(sig.get(), &der);
  if (size <= 0) throw Refused{"out of memory"};
  std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(size));
  OPENSSL_free(der);
  return out;
}

}  // namespace

struct Sha256Stream::State {
  MdCtxPtr ctx{EVP_MD_CTX_new()};
};

Sha256Stream::Sha256Stream() : state_(std::make_unique<State>()) {
  // A context that fails to allocate or initialise throws, so every constructed stream is ready
  // for Update.
  if (!state_->ctx || EVP_DigestInit_ex(state_->ctx.get(), EVP_sha256(), nullptr) != 1) {
    throw Refused{"sha-256 failed"};
  }
}

Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::Update(const void* data, size_t size) {
  if (EVP_DigestUpdate(state_->ctx.get(), data, size) != 1) throw Refused{"sha-256 failed"};
}

std::string Sha256Stream::FinalBytes() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // Any digest length other than 32 is refused along with an outright failure.
  if (EVP_DigestFinal_ex(state_->ctx.get(), digest, &size) != 1 || size != 32) throw Refused{"sha-256 failed"};
  return std::string(reinterpret_cast<char*>(digest), size);
}

P256PrivateKey GenerateP256Key() {
  // The key is generated by OpenSSL, written as unencrypted PEM (no cipher is given), then parsed
  // by the tools' own reader. The returned key is therefore one that survives the round trip
  // through list-sign's key format, and a PEM form the reader does not accept is refused.
  PkeyPtr pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!pkey || !bio || !PEM_write_bio_PrivateKey(bio.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr)) {
    throw Refused{"key generation failed"};
  }
  std::optional<P256PrivateKey> key = ParseP256PrivateKeyPem(BioText(bio.get()));
  if (!key) throw Refused{"the new key is not in the form list-sign writes"};
  return *key;
}

std::string SignP256(const P256PrivateKey& key, std::string_view message) {
  PkeyPtr pkey = OpensslPrivateKey(key);
  const auto* data = reinterpret_cast<const unsigned char*>(message.data());
  MdCtxPtr ctx(EVP_MD_CTX_new());
  // EVP_DigestSign is called twice: first with no buffer to learn the largest DER size, then to
  // sign. The second call may shrink size to the actual DER length, and that updated length is
  // what RawSignature parses.
  size_t size = 0;
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, pkey.get()) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &size, data, message.size()) != 1) {
    throw Refused{"signing failed"};
  }
  std::string der(size, '\0');
  auto* out = reinterpret_cast<unsigned char*>(der.data());
  if (EVP_DigestSign(ctx.get(), out, &size, data, message.size()) != 1) throw Refused{"signing failed"};
  return RawSignature(out, size);
}

bool VerifyP256(const utils::P256PublicKey& key, std::string_view message, std::string_view signature) {
  // A wrong-length signature returns false before the key is touched.
  if (signature.size() != utils::kP256SignatureSize) return false;
  const auto* spki = reinterpret_cast<const unsigned char*>(key.spki.data());
  // key.spki is parsed as DER SubjectPublicKeyInfo, and a key OpenSSL cannot parse makes the
  // signature unverified.
  PkeyPtr pkey(d2i_PUBKEY(nullptr, &spki, static_cast<long>(key.spki.size())));
  if (!pkey) return false;  // not a point of the curve
  // DerSignature can still throw Refused when memory runs out, so this function is not free of
  // exceptions.
  const std::string der = DerSignature(signature);
  MdCtxPtr ctx(EVP_MD_CTX_new());
  // Only a verify result of exactly 1 is a match. A mismatch (0) and an error (negative) both
  // return false.
  return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, pkey.get()) == 1 &&
         EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(der.data()), der.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace tools
