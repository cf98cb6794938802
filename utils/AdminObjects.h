// Named kernel objects that only administrators and SYSTEM may open: the machine-id block
// and the instance mutex. They live in a private namespace bound to the Administrators
// group where the system offers one (a standard user can neither create nor open it), else
// in the session's namespace ("Local\"), where a standard user may have made an object of
// the same name first: its owner decides whether it is used (utils/ObjectOwner.h).
#pragma once

#include <windows.h>

#include <string>

#include "utils/ObjectOwner.h"
#include "utils/Sids.h"

namespace utils {

// "Local\" or the private namespace's prefix, decided once per process (the namespace is
// held open until the process ends). Logs once why there is no private namespace.
const std::wstring& AdminObjectPrefix();
bool InPrivateNamespace();

// `name` in that namespace.
std::wstring AdminObjectName(const std::wstring& name);

// A descriptor for such objects: a protected DACL granting full access to SYSTEM and
// Administrators only.
class AdminObjectSecurity {
 public:
  AdminObjectSecurity();
  ~AdminObjectSecurity();
  AdminObjectSecurity(const AdminObjectSecurity&) = delete;
  AdminObjectSecurity& operator=(const AdminObjectSecurity&) = delete;
  // nullptr when the descriptor could not be built (logged).
  SECURITY_ATTRIBUTES* Attributes() { return descriptor_ ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

// The owner of the object behind `object` (opened with READ_CONTROL), and its SID text
// for the log ("" when it has none or cannot be read; the read failure is logged under
// `tag`).
struct ObjectOwner {
  OwnerKind kind = OwnerKind::Other;
  std::wstring sid;
};
ObjectOwner OwnerOfObject(HANDLE object, const char* tag);

}  // namespace utils
