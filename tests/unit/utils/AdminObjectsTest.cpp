// The namespace and owners of administrators' objects on this system (Wine 8 offers no
// private namespace: the session's namespace then).
#include "utils/AdminObjects.h"

#include <sddl.h>

#include <gtest/gtest.h>

#include "minilib/UniqueHandle.h"

namespace {

// Private namespaces count as available only when kernel32 exports all three functions the
// private-namespace path needs.
bool SystemOffersPrivateNamespaces() {
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  return GetProcAddress(kernel, "CreatePrivateNamespaceW") && GetProcAddress(kernel, "OpenPrivateNamespaceW") &&
         GetProcAddress(kernel, "AddSIDToBoundaryDescriptor");
}

// The expected prefix depends on that check: the named private namespace, otherwise the session's
// "Local\\". AdminObjectName only prepends the prefix.
TEST(AdminObjects, NamesLiveInThePrivateNamespaceWhereThereIsOne) {
  if (SystemOffersPrivateNamespaces()) {
    EXPECT_TRUE(utils::InPrivateNamespace());
    EXPECT_EQ(utils::AdminObjectPrefix(), L"MirelDownloader\\");
  } else {
    EXPECT_FALSE(utils::InPrivateNamespace());
    EXPECT_EQ(utils::AdminObjectPrefix(), L"Local\\");
  }
  EXPECT_EQ(utils::AdminObjectName(L"x"), utils::AdminObjectPrefix() + L"x");
}

// Creates a named mutex whose security descriptor comes from an SDDL string. The descriptor is
// freed after creation, and the caller asserts on the returned handle.
minilib::UniqueHandle MutexWith(const wchar_t* sddl, const std::wstring& name) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr));
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
  minilib::UniqueHandle mutex(CreateMutexW(&attributes, FALSE, name.c_str()));
  LocalFree(descriptor);
  return mutex;
}

TEST(AdminObjects, WhatThisProcessMakesIsTrustedAndAnotherAccountsIsNot) {
  // The process id in the name keeps concurrent test runs from sharing these mutexes.
  const std::wstring base = L"Local\\mirel-owner-test-" + std::to_wstring(GetCurrentProcessId());
  utils::AdminObjectSecurity security;
  ASSERT_NE(security.Attributes(), nullptr);
  minilib::UniqueHandle own(CreateMutexW(security.Attributes(), FALSE, (base + L"-own").c_str()));
  ASSERT_TRUE(own);
  EXPECT_TRUE(utils::IsTrustedOwner(utils::OwnerOfObject(own.Get(), "Main").kind));

  // The owner is an explicit account SID, and the DACL grants Everyone (WD) generic all. The owner
  // must be reported as Other, with that SID string.
  minilib::UniqueHandle foreign = MutexWith(L"O:S-1-5-21-1111-2222-3333-1001D:(A;;GA;;;WD)", base + L"-foreign");
  ASSERT_TRUE(foreign);
  const utils::ObjectOwner owner = utils::OwnerOfObject(foreign.Get(), "Main");
  EXPECT_EQ(owner.kind, utils::OwnerKind::Other);
  EXPECT_EQ(owner.sid, L"S-1-5-21-1111-2222-3333-1001");

  // BA, the builtin Administrators group, as owner must be classed as Administrators.
  minilib::UniqueHandle admins = MutexWith(L"O:BAD:(A;;GA;;;WD)", base + L"-admins");
  ASSERT_TRUE(admins);
  EXPECT_EQ(utils::OwnerOfObject(admins.Get(), "Main").kind, utils::OwnerKind::Administrators);
}

}  // namespace
