#include "tools/ListSigning.h"

#if defined(_WIN32)
#include <windows.h>

#include "minilib/UniqueHandle.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "tools/ListCrypto.h"
#include "tools/P256PrivateKey.h"
#include "utils/Md5.h"

namespace fs = std::filesystem;

namespace tools {
namespace {

constexpr char kSignatureSuffix[] = ".sig";

enum class Access { kOwnerOnly, kShared };

// A new file only: an existing one (a key above all) is never overwritten, and a link in
// its place is not followed.
void WriteNewFile(const fs::path& path, const std::string& bytes, Access access) {
#if defined(_WIN32)
  // The folder's permissions decide who reads a key: keep keys in a folder only you can read.
  (void)access;
  bool ok = false;
  {
    minilib::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.IsValid()) {
      throw Refused{"cannot create " + path.string() + ", error code: " + std::to_string(GetLastError()) +
                    " (not overwritten)"};
    }
    DWORD written = 0;
    ok = WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
  }
  if (!ok) {
    DeleteFileW(path.c_str());
    throw Refused{"cannot write " + path.string()};
  }
#else
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW,
                        access == Access::kOwnerOnly ? 0600 : 0644);
  if (fd < 0) throw Refused{"cannot create " + path.string() + ": " + std::strerror(errno) + " (not overwritten)"};
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (::close(fd) != 0 || !ok) {
    ::unlink(path.c_str());
    throw Refused{"cannot write " + path.string()};
  }
#endif
}

void RemoveFile(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

P256PrivateKey ReadPrivateKey(const fs::path& path) {
  std::optional<P256PrivateKey> key = ParseP256PrivateKeyPem(ReadFile(path));
  if (!key) throw Refused{path.string() + " is not the unencrypted PEM private key of an ECDSA P-256 key"};
  return *key;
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

void WriteWholeFile(const fs::path& path, const std::string& bytes) {
  fs::path temp = path;
  temp += ".new";
  RemoveFile(temp);
  WriteNewFile(temp, bytes, Access::kShared);
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) {
    RemoveFile(temp);
    throw Refused{"cannot replace " + path.string() + ": " + ec.message()};
  }
}

std::string Sha256Hex(const std::string& bytes) {
  Sha256Stream hash;
  hash.Update(bytes.data(), bytes.size());
  const std::string digest = hash.FinalBytes();
  return utils::ToLowerHex(reinterpret_cast<const uint8_t*>(digest.data()), digest.size());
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
  const fs::path publicPath = PublicKeyPath(keyPath);
  std::error_code ec;
  if (fs::exists(fs::symlink_status(publicPath, ec))) throw Refused{publicPath.string() + " exists (not overwritten)"};
  const P256PrivateKey key = GenerateP256Key();
  WriteNewFile(keyPath, FormatP256PrivateKeyPem(key), Access::kOwnerOnly);
  WriteNewFile(publicPath, utils::FormatP256PublicKeyPem(key.publicKey), Access::kShared);
  return Fingerprint(key.publicKey);
}

void CheckSigningKey(const fs::path& keyPath) { (void)ReadPrivateKey(keyPath); }

std::string SignList(const fs::path& keyPath, const fs::path& list) {
  const P256PrivateKey key = ReadPrivateKey(keyPath);
  const std::string message = ReadFile(list);
  const std::string signature = SignP256(key, message);
  // A key file whose public half is not its private one would sign what nobody can check.
  if (!VerifyP256(key.publicKey, message, signature)) throw Refused{"the new signature does not verify"};
  WriteWholeFile(SignaturePath(list), signature);
  return Fingerprint(key.publicKey);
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
  if (!VerifyP256(key, message, signature)) {
    throw Refused{signaturePath.string() + " does not match " + list.string() + " and this key"};
  }
  return Fingerprint(key);
}

}  // namespace tools
