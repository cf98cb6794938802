// list-sign: the key pair the component list is signed with, and its signatures.
//   list-sign keygen KEY.pem          writes KEY.pem (private, owner-only) and KEY.pub.pem
//   list-sign sign KEY.pem LIST       writes LIST.sig
//   list-sign verify PUB.pem LIST     checks LIST.sig as the program does
//   list-sign fingerprint PUB.pem     the fingerprint the program's log names the key by
// The key is ECDSA P-256; a signature is SHA-256 signed, written as 64 bytes: r then s,
// each big-endian and 32 bytes long (no DER). Built natively with OpenSSL.
#include <iostream>
#include <string>

#include "tools/ListSigning.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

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
    if (command == "keygen" && argc == 3) {
      const std::string fingerprint = tools::GenerateKeyPair(argv[2]);
      std::cout << "wrote " << argv[2] << " (keep it secret) and " << tools::PublicKeyPath(argv[2]).string() << "\n"
                << "key fingerprint " << fingerprint << "\n";
      return kExitOk;
    }
    if (command == "sign" && argc == 4) {
      const std::string fingerprint = tools::SignList(argv[2], argv[3]);
      std::cout << "wrote " << tools::SignaturePath(argv[3]).string() << " with key " << fingerprint << "\n";
      return kExitOk;
    }
    if (command == "verify" && argc == 4) {
      const std::string fingerprint = tools::VerifyList(argv[2], argv[3]);
      std::cout << "verified " << argv[3] << " with key " << fingerprint << "\n";
      return kExitOk;
    }
    if (command == "fingerprint" && argc == 3) {
      std::cout << tools::Fingerprint(tools::ReadPublicKey(argv[2])) << "\n";
      return kExitOk;
    }
  } catch (const tools::Refused& refused) {
    std::cerr << "list-sign: " << refused.why << "\n";
    return kExitRefused;
  }
  return Usage();
}
