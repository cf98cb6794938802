// list-sign: the key pair the component list is signed with, and its signatures.
//   list-sign keygen KEY.pem          writes KEY.pem (private, owner-only) and KEY.pub.pem
//   list-sign sign KEY.pem LIST       writes LIST.sig
//   list-sign verify PUB.pem LIST     checks LIST.sig as the program does
//   list-sign fingerprint PUB.pem     the fingerprint the program's log names the key by
// The key is ECDSA P-256; a signature is SHA-256 signed, written as 64 bytes: r then s,
// each big-endian and 32 bytes long (no DER). Built natively with OpenSSL.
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
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "utils/PublicKeyPem.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;
constexpr char kSignatureSuffix[] = ".sig";

// The one line a refusal prints.
struct Refused {
  std::string why;
};

template <typename T, void (*Free)(T*)>
struct OpensslFree {
  void operator()(T* p) const { Free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, OpensslFree<EVP_PKEY, EVP_PKEY_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, OpensslFree<EVP_MD_CTX, EVP_MD_CTX_free>>;
using SigPtr = std::unique_ptr<ECDSA_SIG, OpensslFree<ECDSA_SIG, ECDSA_SIG_free>>;
using BioPtr = std::unique_ptr<BIO, OpensslFree<BIO, BIO_free_all>>;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Refused{"cannot open " + path.string()};
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) throw Refused{"cannot read " + path.string()};
  return std::move(buffer).str();
}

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

// Written beside the target and renamed over it, so a reader never sees half a file.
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

std::string Hex(const unsigned char* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

std::string Fingerprint(const utils::P256PublicKey& key) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!EVP_Digest(key.spki.data(), key.spki.size(), digest, &size, EVP_sha256(), nullptr)) {
    throw Refused{"sha-256 failed"};
  }
  return "sha256:" + Hex(digest, size);
}

// The public key as the program reads it, so a key this tool accepts is one the program
// accepts too.
utils::P256PublicKey ReadPublicKey(const fs::path& path) {
  std::optional<utils::P256PublicKey> key = utils::ParseP256PublicKeyPem(ReadFile(path));
  if (!key) throw Refused{path.string() + " is not the PEM public key of an ECDSA P-256 key"};
  return *key;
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
  PkeyPtr pkey(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr));
  if (!pkey || !IsP256(pkey.get())) {
    throw Refused{path.string() + " is not the unencrypted PEM private key of an ECDSA P-256 key"};
  }
  return pkey;
}

std::string PublicPem(EVP_PKEY* pkey) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!PEM_write_bio_PUBKEY(bio.get(), pkey)) throw Refused{"cannot write the public key"};
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(size));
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

fs::path SignaturePath(const fs::path& list) {
  fs::path out = list;
  out += kSignatureSuffix;
  return out;
}

// KEY.pem gives KEY.pub.pem; any other name gets ".pub.pem" added.
fs::path PublicKeyPath(const fs::path& key) {
  fs::path out = key;
  if (out.extension() == ".pem") out.replace_extension();
  out += ".pub.pem";
  return out;
}

int Keygen(const fs::path& keyPath) {
  PkeyPtr pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  if (!pkey) throw Refused{"key generation failed"};
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!PEM_write_bio_PrivateKey(bio.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr)) {
    throw Refused{"cannot write the private key"};
  }
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  const fs::path publicPath = PublicKeyPath(keyPath);
  if (fs::exists(fs::symlink_status(publicPath))) throw Refused{publicPath.string() + " exists (not overwritten)"};
  WriteNewFile(keyPath, std::string(data, static_cast<size_t>(size)), 0600);
  const std::string publicPem = PublicPem(pkey.get());
  WriteNewFile(publicPath, publicPem, 0644);
  const std::optional<utils::P256PublicKey> key = utils::ParseP256PublicKeyPem(publicPem);
  if (!key) throw Refused{"the new public key is not in the form the program reads"};
  std::cout << "wrote " << keyPath.string() << " (keep it secret) and " << publicPath.string() << "\n"
            << "key fingerprint " << Fingerprint(*key) << "\n";
  return kExitOk;
}

int Sign(const fs::path& keyPath, const fs::path& list) {
  PkeyPtr pkey = ReadPrivateKey(keyPath);
  const std::string message = ReadFile(list);
  MdCtxPtr ctx(EVP_MD_CTX_new());
  size_t size = 0;
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, pkey.get()) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &size, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size()) != 1) {
    throw Refused{"signing failed"};
  }
  std::string der(size, '\0');
  auto* out = reinterpret_cast<unsigned char*>(der.data());
  if (EVP_DigestSign(ctx.get(), out, &size, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size()) != 1) {
    throw Refused{"signing failed"};
  }
  const std::string raw = RawSignature(out, size);
  if (!Verifies(pkey.get(), message, raw)) throw Refused{"the new signature does not verify"};
  ReplaceFile(SignaturePath(list), raw);
  const std::optional<utils::P256PublicKey> key = utils::ParseP256PublicKeyPem(PublicPem(pkey.get()));
  std::cout << "wrote " << SignaturePath(list).string() << " with key " << (key ? Fingerprint(*key) : "?") << "\n";
  return kExitOk;
}

int Verify(const fs::path& publicPath, const fs::path& list) {
  const utils::P256PublicKey key = ReadPublicKey(publicPath);
  const std::string message = ReadFile(list);
  const std::string signature = ReadFile(SignaturePath(list));
  if (signature.size() != utils::kP256SignatureSize) {
    throw Refused{SignaturePath(list).string() + " is " + std::to_string(signature.size()) + " bytes, not " +
                  std::to_string(utils::kP256SignatureSize)};
  }
  PkeyPtr pkey = OpensslPublicKey(key);
  if (!Verifies(pkey.get(), message, signature)) {
    throw Refused{SignaturePath(list).string() + " does not match " + list.string() + " and this key"};
  }
  std::cout << "verified " << list.string() << " with key " << Fingerprint(key) << "\n";
  return kExitOk;
}

int Usage() {
  std::cerr << "usage: list-sign keygen KEY.pem\n"
               "       list-sign sign KEY.pem LIST\n"
               "       list-sign verify PUB.pem LIST\n"
               "       list-sign fingerprint PUB.pem\n";
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "keygen" && argc == 3) return Keygen(argv[2]);
    if (command == "sign" && argc == 4) return Sign(argv[2], argv[3]);
    if (command == "verify" && argc == 4) return Verify(argv[2], argv[3]);
    if (command == "fingerprint" && argc == 3) {
      std::cout << Fingerprint(ReadPublicKey(argv[2])) << "\n";
      return kExitOk;
    }
  } catch (const Refused& refused) {
    std::cerr << "list-sign: " << refused.why << "\n";
    return kExitRefused;
  }
  return Usage();
}
