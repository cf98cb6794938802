// Whose named kernel object this is, and whether this program may rely on it. Pure: the
// owner arrives as SID text (the platform's calls stay in utils/AdminObjects.h), so the
// rule is tested in tables everywhere, Wine included (where every object a process makes
// is owned by that process's default owner, or by nobody when made without a descriptor).
#pragma once

#include <string>
#include <string_view>

namespace utils {

enum class OwnerKind {
  Administrators,    // BUILTIN\Administrators, S-1-5-32-544
  System,            // LOCAL SYSTEM, S-1-5-18
  TrustedInstaller,  // the installer service, S-1-5-80-956008885-...
  RunningUser,       // this process's user, or the owner it gives what it creates
  Other,             // anyone else, or no owner at all
};

// The SIDs of the running process: its user and its token's default owner (what it
// stamps on objects it creates; Administrators in an elevated process).
struct RunningSids {
  std::string user;
  std::string defaultOwner;
};

// The kind of `ownerSid` (text form "S-1-..."); an empty text, no owner, is Other.
OwnerKind ClassifyOwner(std::string_view ownerSid, const RunningSids& running);

// Administrators, SYSTEM, TrustedInstaller and the running user: owners that a standard
// user cannot impersonate. Anything else may have been planted.
bool IsTrustedOwner(OwnerKind owner);

// How a named object this program asked for turned out.
enum class NamedObjectFound {
  Created,       // new, with this program's descriptor
  Existing,      // there already and opened
  AccessDenied,  // there already, and its descriptor refuses this program
  Failed,        // any other failure
};

enum class NamedObjectUse {
  Own,         // made by this process: use it
  Shared,      // made by another copy of this program (a trusted owner): use it
  Untrusted,   // someone else's: never use it
  Unopenable,  // there but refused: never use it
  Failed,      // none to be had
};

// The one rule for both the machine-id block and the instance mutex.
NamedObjectUse DecideNamedObject(NamedObjectFound found, OwnerKind owner);

const char* OwnerKindText(OwnerKind owner);

}  // namespace utils
