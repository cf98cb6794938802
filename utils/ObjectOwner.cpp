/*
 * Sorts an owner SID text into an OwnerKind. It then decides, from how a named-object lookup
 * turned out and the owner's kind, whether that object may be used.
 */
#include "utils/ObjectOwner.h"

namespace utils {
namespace {

constexpr std::string_view kAdministratorsSid = "S-1-5-32-544";
constexpr std::string_view kSystemSid = "S-1-5-18";
constexpr std::string_view kTrustedInstallerSid = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

}  // namespace

OwnerKind ClassifyOwner(std::string_view ownerSid, const RunningSids& running) {
  // Checked first so that an empty running.user or defaultOwner can never match a missing owner
  // and make it look like the running user.
  if (ownerSid.empty()) return OwnerKind::Other;
  if (ownerSid == kAdministratorsSid) return OwnerKind::Administrators;
  if (ownerSid == kSystemSid) return OwnerKind::System;
  if (ownerSid == kTrustedInstallerSid) return OwnerKind::TrustedInstaller;
  if (ownerSid == running.user || ownerSid == running.defaultOwner) return OwnerKind::RunningUser;
  return OwnerKind::Other;
}

bool IsTrustedOwner(OwnerKind owner) { return owner != OwnerKind::Other; }

NamedObjectUse DecideNamedObject(NamedObjectFound found, OwnerKind owner) {
  switch (found) {
    case NamedObjectFound::Created:
      return NamedObjectUse::Own;
    case NamedObjectFound::Existing:
      // Only an object that already existed depends on its owner. One this process created is used
      // whatever owner is passed.
      return IsTrustedOwner(owner) ? NamedObjectUse::Shared : NamedObjectUse::Untrusted;
    case NamedObjectFound::AccessDenied:
      return NamedObjectUse::Unopenable;
    case NamedObjectFound::Failed:
      return NamedObjectUse::Failed;
  }
  // Reached only for a value outside the enum, which falls back to Failed.
  return NamedObjectUse::Failed;
}

const char* OwnerKindText(OwnerKind owner) {
  switch (owner) {
    case OwnerKind::Administrators:
      return "Administrators";
    case OwnerKind::System:
      return "SYSTEM";
    case OwnerKind::TrustedInstaller:
      return "TrustedInstaller";
    case OwnerKind::RunningUser:
      return "the running user";
    case OwnerKind::Other:
      return "another account";
  }
  // Reached only for a value outside the enum; the caller then gets an empty text.
  return "";
}

}  // namespace utils
