// list-sign: the key pair the component list is signed with, and its signatures.
//   list-sign keygen KEY.pem          writes KEY.pem (private, owner-only) and KEY.pub.pem
//   list-sign sign KEY.pem LIST       writes LIST.sig
//   list-sign verify PUB.pem LIST     checks LIST.sig as the program does
//   list-sign fingerprint PUB.pem     the fingerprint the program's log names the key by
// The key is ECDSA P-256; a signature is SHA-256 signed, written as 64 bytes: r then s,
// each big-endian and 32 bytes long (no DER). Built natively with OpenSSL and for Windows
// with CNG; both read and write the same files.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tools/ListSigning.h"
#include "tools/ToolMain.h"

namespace fs = std::filesystem;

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

int Run(const std::vector<fs::path>& args) {
  const std::string command = args.empty() ? "" : args[0].string();
  try {
    if (command == "keygen" && args.size() == 2) {
      const std::string fingerprint = tools::GenerateKeyPair(args[1]);
      std::cout << "wrote " << args[1].string() << " (keep it secret) and " << tools::PublicKeyPath(args[1]).string()
                << "\n"
                << "key fingerprint " << fingerprint << "\n";
      return kExitOk;
    }
    if (command == "sign" && args.size() == 3) {
      const std::string fingerprint = tools::SignList(args[1], args[2]);
      std::cout << "wrote " << tools::SignaturePath(args[2]).string() << " with key " << fingerprint << "\n";
      return kExitOk;
    }
    if (command == "verify" && args.size() == 3) {
      const std::string fingerprint = tools::VerifyList(args[1], args[2]);
      std::cout << "verified " << args[2].string() << " with key " << fingerprint << "\n";
      return kExitOk;
    }
    if (command == "fingerprint" && args.size() == 2) {
      std::cout << tools::Fingerprint(tools::ReadPublicKey(args[1])) << "\n";
      return kExitOk;
    }
  } catch (const tools::Refused& refused) {
    std::cerr << "list-sign: " << refused.why << "\n";
    return kExitRefused;
  }
  return Usage();
}

}  // namespace

MIREL_TOOL_MAIN(Run)
