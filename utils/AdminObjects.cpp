/*
 * Gives the process one prefix for its admin-only named objects. That prefix is a private
 * namespace bound to the Administrators SID when the system's private-namespace calls exist and
 * succeed, else the session's "Local\" prefix. Namespace() decides this lazily, once, in a
 * function-local static that keeps the namespace handle open until the process ends. Calls()
 * likewise resolves the kernel32 entry points once, and the boundary and namespace owners release
 * through those pointers. AdminObjectSecurity supplies the protected DACL used to create the
 * namespace, and OwnerOfObject reports the owner of an existing object.
 */
#include "utils/AdminObjects.h"

#include <aclapi.h>
#include <sddl.h>


#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/UniqueHandle.h"
#include "utils/Sids.h"

namespace utils {
namespace {

// Full access for SYSTEM and Administrators, nothing inherited, nothing for anyone else.
constexpr wchar_t kAdminOnlySddl[] = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)";
// The boundary (its name and the Administrators group) and the namespace's alias.
constexpr wchar_t kBoundaryName[] = L"MirelDownloader";
// The alias is also the leading part of every object name placed in the namespace (see
// Namespace()).
constexpr wchar_t kNamespaceAlias[] = L"MirelDownloader";
constexpr wchar_t kSessionPrefix[] = L"Local\\";

// Vista's calls, looked up at run time: some systems (Wine 8) lack them, and a program
// that imported them would not start there.
using CreateBoundaryFn = HANDLE(WINAPI*)(LPCWSTR, ULONG);
using AddSidFn = BOOL(WINAPI*)(HANDLE*, PSID);
using DeleteBoundaryFn = VOID(WINAPI*)(HANDLE);
using CreateNamespaceFn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPVOID, LPCWSTR);
using OpenNamespaceFn = HANDLE(WINAPI*)(LPVOID, LPCWSTR);
using CloseNamespaceFn = BOOLEAN(WINAPI*)(HANDLE, ULONG);

// Each pointer stays null when kernel32 lacks that export; Complete() gates every use.
struct NamespaceCalls {
  CreateBoundaryFn createBoundary = nullptr;
  AddSidFn addSid = nullptr;
  DeleteBoundaryFn deleteBoundary = nullptr;
  CreateNamespaceFn createNamespace = nullptr;
  OpenNamespaceFn openNamespace = nullptr;
  CloseNamespaceFn closeNamespace = nullptr;
  bool Complete() const {
    return createBoundary && addSid && deleteBoundary && createNamespace && openNamespace && closeNamespace;
  }
};

template <typename Fn>
Fn Lookup(HMODULE module, const char* name) {
  // The result goes through void* to turn FARPROC into the specific function type; a missing
  // export gives nullptr.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

const NamespaceCalls& Calls() {
  // Resolved on the first call only. If kernel32 cannot be found, every pointer stays null and
  // Complete() is false.
  static const NamespaceCalls calls = [] {
    NamespaceCalls found;
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) return found;
    found.createBoundary = Lookup<CreateBoundaryFn>(kernel, "CreateBoundaryDescriptorW");
    found.addSid = Lookup<AddSidFn>(kernel, "AddSIDToBoundaryDescriptor");
    found.deleteBoundary = Lookup<DeleteBoundaryFn>(kernel, "DeleteBoundaryDescriptor");
    found.createNamespace = Lookup<CreateNamespaceFn>(kernel, "CreatePrivateNamespaceW");
    found.openNamespace = Lookup<OpenNamespaceFn>(kernel, "OpenPrivateNamespaceW");
    found.closeNamespace = Lookup<CloseNamespaceFn>(kernel, "ClosePrivateNamespace");
    return found;
  }();
  return calls;
}

struct BoundaryTraits {
  using Type = HANDLE;
  static Type Empty() { return nullptr; }
  static bool IsEmpty(Type h) { return h == nullptr; }
  // Calls through Calls(); this is reached only for a boundary made after Complete() held, so the
  // pointer is set.
  static void Release(Type h) { Calls().deleteBoundary(h); }
};
struct NamespaceTraits {
  using Type = HANDLE;
  static Type Empty() { return nullptr; }
  static bool IsEmpty(Type h) { return h == nullptr; }
  static void Release(Type h) { Calls().closeNamespace(h, 0); }
};
using UniqueBoundary = minilib::UniqueResource<BoundaryTraits>;
using UniqueNamespace = minilib::UniqueResource<NamespaceTraits>;

void LogFailure(const char* what) {
  MLOG_WARN(kTagUtils) << what << " failed." << minilib::ErrorCode(::GetLastError());
}

// Creates the namespace, or opens it when another copy made it first (a copy that ends
// between the two may take it with it: then try again).
UniqueNamespace OpenAdminNamespace() {
  const NamespaceCalls& calls = Calls();
  if (!calls.Complete()) {
    MLOG_INFO(kTagUtils) << "no private namespace on this system: named objects in the session's namespace";
    return {};
  }
  UniqueBoundary boundary(calls.createBoundary(kBoundaryName, 0));
  if (!boundary) {
    LogFailure("CreateBoundaryDescriptor");
    return {};
  }
  // In/out size for CreateWellKnownSid; the SECURITY_MAX_SID_SIZE buffer fits any SID.
  DWORD sidSize = SECURITY_MAX_SID_SIZE;
  alignas(SID) BYTE administrators[SECURITY_MAX_SID_SIZE];
  if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &sidSize)) {
    LogFailure("CreateWellKnownSid");
    return {};
  }
  // AddSIDToBoundaryDescriptor takes the handle by address and may replace it, so it receives a
  // copy rather than the owner's value.
  HANDLE boundaryHandle = boundary.Get();
  if (!calls.addSid(&boundaryHandle, administrators)) {
    LogFailure("AddSIDToBoundaryDescriptor");
    return {};
  }
  // The call may move the descriptor.
  if (boundaryHandle != boundary.Get()) {
    (void)boundary.Release();
    // The old value is let go without being deleted, because the call already moved it, and the
    // owner takes the new handle.
    boundary.Reset(boundaryHandle);
  }
  AdminObjectSecurity security;
  // Up to three rounds: create the namespace, and if the alias already exists, open it. If the
  // open finds nothing because its creator closed it in between, the loop creates again. Any other
  // error ends with no namespace.
  for (int attempt = 0; attempt < 3; ++attempt) {
    UniqueNamespace created(calls.createNamespace(security.Attributes(), boundary.Get(), kNamespaceAlias));
    if (created) return created;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
      LogFailure("CreatePrivateNamespace");
      return {};
    }
    UniqueNamespace opened(calls.openNamespace(boundary.Get(), kNamespaceAlias));
    if (opened) return opened;
    if (::GetLastError() != ERROR_PATH_NOT_FOUND && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
      LogFailure("OpenPrivateNamespace");
      return {};
    }
  }
  // All three rounds failed; the last error still comes from the final open.
  LogFailure("OpenPrivateNamespace");
  return {};
}

struct AdminNamespace {
  UniqueNamespace handle;
  std::wstring prefix;
};

const AdminNamespace& Namespace() {
  static const AdminNamespace space = [] {
    AdminNamespace made;
    made.handle = OpenAdminNamespace();
    // With the namespace open the prefix is the alias plus "\"; otherwise it is "Local\".
    made.prefix = made.handle ? std::wstring(kNamespaceAlias) + L"\\" : std::wstring(kSessionPrefix);
    return made;
  }();
  return space;
}

}  // namespace

const std::wstring& AdminObjectPrefix() { return Namespace().prefix; }

bool InPrivateNamespace() { return Namespace().handle.IsValid(); }

// For example, L"X" becomes L"Local\X" when there is no private namespace.
std::wstring AdminObjectName(const std::wstring& name) { return AdminObjectPrefix() + name; }

AdminObjectSecurity::AdminObjectSecurity() {
  // On failure descriptor_ stays null, so Attributes() returns nullptr and no attributes are
  // passed on.
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdminOnlySddl, SDDL_REVISION_1, &descriptor_, nullptr)) {
    descriptor_ = nullptr;
    LogFailure("build object security descriptor");
    return;
  }
  attributes_.nLength = sizeof(attributes_);
  attributes_.lpSecurityDescriptor = descriptor_;
  attributes_.bInheritHandle = FALSE;
}

AdminObjectSecurity::~AdminObjectSecurity() {
  if (descriptor_ == nullptr) return;
  // LocalFree may change the last error, so it is saved and restored. That way destroying this
  // object keeps the error of the call made before it.
  const DWORD lastError = ::GetLastError();
  ::LocalFree(descriptor_);
  ::SetLastError(lastError);
}

ObjectOwner OwnerOfObject(HANDLE object, const char* tag) {
  ObjectOwner result;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // Only the owner is asked for. `owner` points into `descriptor`, which the system allocates.
  const DWORD error = ::GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                        nullptr, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) {
    MLOG_WARN(tag) << "GetSecurityInfo failed." << minilib::ErrorCode(error);
    // On failure the result keeps OwnerKind::Other and an empty SID text.
    return result;
  }
  // Frees the descriptor at return, after SidText and ClassifySid have read `owner`, which lives
  // inside it.
  UniqueLocalMemory ownedDescriptor(descriptor);
  result.sid = SidText(owner);
  result.kind = ClassifySid(owner);
  return result;
}

}  // namespace utils
