#include "tools/ListSigning.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace tools {
namespace {

constexpr char kSignatureSuffix[] = ".sig";

template <typename T, void (*Free)(T*)>
struct OpensslFree {
  void operator()(T* p) const { Free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, OpensslFree<EVP_PKEY, EVP_PKEY_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, OpensslFree<EVP_MD_CTX, EVP_MD_CTX_free>>;
using SigPtr = std::unique_ptr<ECDSA_SIG, OpensslFree<ECDSA_SIG, ECDSA_SIG_free>>;
using BioPtr = std::unique_ptr<BIO, OpensslFree<BIO, BIO_free_all>>;

// A new file only: an existing one (a key above all) is never overwritten.
void WriteNewFile(const fs::path& path, const std::string& bytes, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
  if (fd < 0) throw Refused{"cannot create " + path.string() + ": " + std::strerror(errno) + " (not overwritten)"};
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (::close(fd) != 0 || !ok) {
    ::unlink(path.c_str());
    throw Refused{"cannot write " + path.string()};
  }
}

std::string Hex(const unsigned char* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

std::string BioText(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(size));
}

PkeyPtr OpensslPublicKey(const utils::P256PublicKey& key) {
  const auto* der = reinterpret_cast<const unsigned char*>(key.spki.data());
  PkeyPtr pkey(d2i_PUBKEY(nullptr, &der, static_cast<long>(key.spki.size())));
  if (!pkey) throw Refused{"the public key is not usable"};
  return pkey;
}

bool IsP256(EVP_PKEY* pkey) {
  char group[64] = {};
  size_t size = 0;
  return EVP_PKEY_is_a(pkey, "EC") &&
         EVP_PKEY_get_utf8_string_param(pkey, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof(group), &size) &&
         std::string(group) == "prime256v1";
}

PkeyPtr ReadPrivateKey(const fs::path& path) {
  const std::string text = ReadFile(path);
  BioPtr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  // No passphrase is offered: an encrypted key is refused, not prompted for.
  auto noPassphrase = [](char*, int, int, void*) { return 0; };
  PkeyPtr pkey(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr) : nullptr);
  if (!pkey || !IsP256(pkey.get())) {
    throw Refused{path.string() + " is not the unencrypted PEM private key of an ECDSA P-256 key"};
  }
  return pkey;
}

std::string PublicPem(EVP_PKEY* pkey) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || !PEM_write_bio_PUBKEY(bio.get(), pkey)) throw Refused{"cannot write the public key"};
  return BioText(bio.get());
}

utils::P256PublicKey PublicKeyOf(EVP_PKEY* pkey) {
  std::optional<utils::P256PublicKey> key = utils::ParseP256PublicKeyPem(PublicPem(pkey));
  if (!key) throw Refused{"the public key is not in the form the program reads"};
  return *key;
}

// OpenSSL's DER signature as the program's 64 bytes, and back.
std::string RawSignature(const unsigned char* der, size_t size) {
  SigPtr sig(d2i_ECDSA_SIG(nullptr, &der, static_cast<long>(size)));
  if (!sig) throw Refused{"the signature could not be made"};
  const BIGNUM* r = nullptr;
  const BIGNUM* s = nullptr;
  ECDSA_SIG_get0(sig.get(), &r, &s);
  std::string raw(utils::kP256SignatureSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(raw.data());
  if (BN_bn2binpad(r, out, 32) != 32 || BN_bn2binpad(s, out + 32, 32) != 32) {
    throw Refused{"the signature could not be made"};
  }
  return raw;
}

std::string DerSignature(const std::string& raw) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(raw.data());
  SigPtr sig(ECDSA_SIG_new());
  BIGNUM* r = BN_bin2bn(bytes, 32, nullptr);
  BIGNUM* s = BN_bin2bn(bytes + 32, 32, nullptr);
  if (!sig || !r || !s || !ECDSA_SIG_set0(sig.get(), r, s)) {
    BN_free(r);
    BN_free(s);
    throw Refused{"out of memory"};
  }
  unsigned char* der = nullptr;
  const int size = i2d_ECDSA_SIG(sig.get(), &der);
  if (size <= 0) throw Refused{"out of memory"};
  std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(size));
  OPENSSL_free(der);
  return out;
}

bool Verifies(EVP_PKEY* pkey, const std::string& message, const std::string& raw) {
  const std::string der = DerSignature(raw);
  MdCtxPtr ctx(EVP_MD_CTX_new());
  return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, pkey) == 1 &&
         EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(der.data()), der.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace

std::string ReadFile(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) throw Refused{"cannot open " + path.string() + ": not a file"};
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Refused{"cannot open " + path.string()};
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) throw Refused{"cannot read " + path.string()};
  return std::move(buffer).str();
}

void ReplaceFile(const fs::path& path, const std::string& bytes) {
  fs::path temp = path;
  temp += ".new";
  ::unlink(temp.c_str());
  WriteNewFile(temp, bytes, 0644);
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) {
    ::unlink(temp.c_str());
    throw Refused{"cannot replace " + path.string() + ": " + ec.message()};
  }
}

std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr)) throw Refused{"sha-256 failed"};
  return Hex(digest, size);
}

std::string Fingerprint(const utils::P256PublicKey& key) { return "sha256:" + Sha256Hex(key.spki); }

utils::P256PublicKey ReadPublicKey(const fs::path& path) {
  std::optional<utils::P256PublicKey> key = utils::ParseP256PublicKeyPem(ReadFile(path));
  if (!key) throw Refused{path.string() + " is not the PEM public key of an ECDSA P-256 key"};
  return *key;
}

fs::path SignaturePath(const fs::path& list) {
  fs::path out = list;
  out += kSignatureSuffix;
  return out;
}

fs::path PublicKeyPath(const fs::path& key) {
  fs::path out = key;
  if (out.extension() == ".pem") out.replace_extension();
  out += ".pub.pem";
  return out;
}

std::string GenerateKeyPair(const fs::path& keyPath) {
  PkeyPtr pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  if (!pkey) throw Refused{"key generation failed"};
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || !PEM_write_bio_PrivateKey(bio.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr)) {
    throw Refused{"cannot write the private key"};
  }
  const fs::path publicPath = PublicKeyPath(keyPath);
  std::error_code ec;
  if (fs::exists(fs::symlink_status(publicPath, ec))) throw Refused{publicPath.string() + " exists (not overwritten)"};
  const utils::P256PublicKey key = PublicKeyOf(pkey.get());
  WriteNewFile(keyPath, BioText(bio.get()), 0600);
  WriteNewFile(publicPath, PublicPem(pkey.get()), 0644);
  return Fingerprint(key);
}

void CheckSigningKey(const fs::path& keyPath) { (void)ReadPrivateKey(keyPath); }

std::string SignList(const fs::path& keyPath, const fs::path& list) {
  PkeyPtr pkey = ReadPrivateKey(keyPath);
  const std::string message = ReadFile(list);
  const auto* data = reinterpret_cast<const unsigned char*>(message.data());
  MdCtxPtr ctx(EVP_MD_CTX_new());
  size_t size = 0;
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, pkey.get()) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &size, data, message.size()) != 1) {
    throw Refused{"signing failed"};
  }
  std::string der(size, '\0');
  auto* out = reinterpret_cast<unsigned char*>(der.data());
  if (EVP_DigestSign(ctx.get(), out, &size, data, message.size()) != 1) throw Refused{"signing failed"};
  const std::string raw = RawSignature(out, size);
  if (!Verifies(pkey.get(), message, raw)) throw Refused{"the new signature does not verify"};
  ReplaceFile(SignaturePath(list), raw);
  return Fingerprint(PublicKeyOf(pkey.get()));
}

std::string VerifyList(const fs::path& publicKeyPath, const fs::path& list) {
  const utils::P256PublicKey key = ReadPublicKey(publicKeyPath);
  const std::string message = ReadFile(list);
  const fs::path signaturePath = SignaturePath(list);
  const std::string signature = ReadFile(signaturePath);
  if (signature.size() != utils::kP256SignatureSize) {
    throw Refused{signaturePath.string() + " is " + std::to_string(signature.size()) + " bytes, not " +
                  std::to_string(utils::kP256SignatureSize)};
  }
  PkeyPtr pkey = OpensslPublicKey(key);
  if (!Verifies(pkey.get(), message, signature)) {
    throw Refused{signaturePath.string() + " does not match " + list.string() + " and this key"};
  }
  return Fingerprint(key);
}

}  // namespace tools
