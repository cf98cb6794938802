/*
 * Exercises the named shared-memory home of the identifier block. OpenSharedRegion maps a region
 * by name and returns a SharedRegion whose mapping handle and view the tests check; its Block()
 * points at the SharedIdBlock inside. The tests run the common protocol cases on such regions and
 * show that two opens of one name see the same bytes through different views. They also check the
 * name derived from a program path and the region's access list, and plant objects of the same
 * name with other owners to see which ones OpenSharedRegion accepts. UniqueName keeps the names of
 * cases and of parallel test processes apart.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "SharedIdProtocolCases.h"
#include "VXMacID/SharedBlockHome.h"
#include "minilib/UniqueHandle.h"
#include "utils/AdminObjects.h"

namespace {

using namespace VXMacID;

// Joins the label, the process id and a counter that rises on every call, so two calls with the
// label "dacl" in one process give names ending in different numbers, and two test processes
// differ by id.
std::wstring UniqueName(const wchar_t* what) {
  static int counter = 0;
  return std::wstring(L"Local\\mirel-test-") + what + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(++counter);
}

// The same cases as on plain memory, on a named region of the paging file: the block's
// home.
TEST(SharedBlockHome, ProtocolOnANamedRegion) {
  // Each case asks for a fresh block, so the lambda opens a region under a new name and no state
  // carries over; the returned SharedRegion is the owner that keeps the view mapped while the case
  // runs.
  idprotocol::RunProtocolCases([] {
    SharedRegion region = OpenSharedRegion(UniqueName(L"protocol"));
    EXPECT_TRUE(region.view.IsValid());
    return region;
  });
}

TEST(SharedBlockHome, TakeOverWithTheSystemClockAfterTheLimit) {
  SharedRegion region = OpenSharedRegion(UniqueName(L"clock"));
  ASSERT_TRUE(region.view.IsValid());
  // A computing state with no thread behind it, so ObtainSharedId can finish only by taking over
  // after the 300 ms limit.
  region.Block()->state = kIdStateComputing;  // a copy died while computing
  const ULONGLONG start = GetTickCount64();
  MachineId out{};
  const IdOutcome how = ObtainSharedId(
      *region.Block(), [](uint8_t* id) { std::memset(id, 0x5A, 16); }, SystemWaitClock(), 300, out).outcome;
  const ULONGLONG waited = GetTickCount64() - start;
  EXPECT_EQ(how, IdOutcome::ComputedAfterWaiting);
  EXPECT_GE(waited, 290u);
  EXPECT_LT(waited, 5000u);
  // The writer fills all 16 bytes with 0x5A, so the last byte shows the identifier came from this
  // computation.
  EXPECT_EQ(out[15], 0x5A);
}

TEST(SharedBlockHome, RegionsOfOneNameAreOneBlock) {
  const std::wstring name = UniqueName(L"same");
  SharedRegion first = OpenSharedRegion(name);
  SharedRegion second = OpenSharedRegion(name);
  ASSERT_TRUE(first.view.IsValid() && second.view.IsValid());
  // Distinct addresses prove each open made its own view, so equal values below can only come from
  // the one shared backing region.
  ASSERT_NE(first.Block(), second.Block());  // two views
  // A newly made region is zeroed, so its state starts at 0 before anything is written.
  EXPECT_EQ(second.Block()->state, 0u);
  first.Block()->state = kIdStateReady;
  first.Block()->id[3] = 0xC3;
  EXPECT_EQ(second.Block()->state, kIdStateReady);
  EXPECT_EQ(second.Block()->id[3], 0xC3);
}

TEST(SharedBlockHome, RegionNameIsFixedPerProgramFileWhateverItsCase) {
  // The name is the admin object prefix, a fixed label and 32 characters that depend on the path;
  // the checks show those characters ignore letter case but change with the folder or the file
  // name.
  const std::wstring name = IdRegionNameFor(L"C:\\users\\root\\Downloads\\MirelDownloader.exe");
  const std::wstring prefix = utils::AdminObjectPrefix() + L"MirelDownloader.VXGuid.";
  EXPECT_EQ(name.rfind(prefix, 0), 0u);
  EXPECT_EQ(name.size(), prefix.size() + 32);
  EXPECT_EQ(name, IdRegionNameFor(L"c:\\USERS\\ROOT\\downloads\\mireldownloader.EXE"));
  EXPECT_NE(name, IdRegionNameFor(L"C:\\users\\root\\Desktop\\MirelDownloader.exe"));
  EXPECT_NE(name, IdRegionNameFor(L"C:\\users\\root\\Downloads\\MirelDownloader(1).exe"));
}

// Returns the running executable's full path, which the next test turns into a region name.
std::wstring OwnPath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// The program's block is its program file's region, not a section of its image.
TEST(SharedBlockHome, TheProcessBlockIsTheProgramFilesRegion) {
  // Writing byte 7 through the process block and reading it back through a separately opened
  // region named for this executable proves both are the same memory rather than process-private
  // data.
  SharedIdBlock* block = ProcessIdBlock();
  ASSERT_NE(block, nullptr);
  SharedRegion again = OpenSharedRegion(IdRegionNameFor(OwnPath()));
  ASSERT_TRUE(again.view.IsValid());
  const uint8_t before = block->id[7];
  block->id[7] = static_cast<uint8_t>(before + 1);
  EXPECT_EQ(again.Block()->id[7], static_cast<uint8_t>(before + 1));
  // The byte is put back because this block is the process-wide one, still in use after this test.
  block->id[7] = before;
}

TEST(SharedBlockHome, ARegionIsMadeForAdministratorsAndSystemOnly) {
  SharedRegion region = OpenSharedRegion(UniqueName(L"dacl"));
  ASSERT_TRUE(region.mapping);
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // The DACL is read from the mapping object itself; its text form is taken before descriptor is
  // freed, because dacl points into descriptor.
  ASSERT_EQ(GetSecurityInfo(region.mapping.Get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &dacl, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  LPWSTR text = nullptr;
  ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                                   DACL_SECURITY_INFORMATION, &text, nullptr));
  const std::wstring sddl = text;
  LocalFree(text);
  LocalFree(descriptor);
  ASSERT_NE(dacl, nullptr) << "a null DACL lets everyone in";
  EXPECT_EQ(dacl->AceCount, 2) << sddl;
  // D:P marks a protected list that inherits no entries; with two entries, one for SY (local
  // system) and one for BA (built-in administrators), no other account is granted access.
  EXPECT_EQ(sddl.rfind(L"D:P", 0), 0u) << sddl;
  EXPECT_NE(sddl.find(L";;;SY)"), std::wstring::npos) << sddl;
  EXPECT_NE(sddl.find(L";;;BA)"), std::wstring::npos) << sddl;
}

// An object of the region's name made first by someone else: `sddl` is its descriptor.
minilib::UniqueHandle Plant(const std::wstring& name, const wchar_t* sddl, uint32_t state, uint8_t fill) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr));
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
  // The object is made before OpenSharedRegion runs, so OpenSharedRegion finds an existing object
  // with this owner and access list; its size is exactly one block.
  minilib::UniqueHandle mapping(
      CreateFileMappingW(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0, sizeof(SharedIdBlock), name.c_str()));
  LocalFree(descriptor);
  EXPECT_TRUE(mapping);
  if (!mapping) return mapping;
  auto* block = static_cast<SharedIdBlock*>(MapViewOfFile(mapping.Get(), FILE_MAP_WRITE, 0, 0, sizeof(SharedIdBlock)));
  EXPECT_NE(block, nullptr);
  if (block) {
    std::memset(block->id, fill, sizeof(block->id));
    block->state = state;
    // Only the view is dropped; the returned handle keeps the named object, with its planted state
    // and fill, alive while the test opens it.
    UnmapViewOfFile(block);
  }
  return mapping;
}

// Another account's region, ready with its own identifier, or one that shuts
// administrators out (its state flipping for ever, say): neither is used.
TEST(SharedBlockHome, APlantedRegionIsNotUsed) {
  struct Case {
    const wchar_t* what;
    const wchar_t* sddl;
  };
  // Both descriptors make a user SID the owner instead of administrators, and the second also
  // denies system and administrators; in neither case may OpenSharedRegion hand out a handle or a
  // view, so the ready state and 0xEE bytes are never taken as an identifier.
  const Case cases[] = {
      {L"owned by another account, open to all", L"O:S-1-5-21-1111-2222-3333-1001D:(A;;GA;;;WD)"},
      {L"denies Administrators", L"O:S-1-5-21-1111-2222-3333-1001D:(D;;GA;;;BA)(D;;GA;;;SY)(A;;GA;;;WD)"},
  };
  for (const Case& c : cases) {
    const std::wstring name = UniqueName(L"planted");
    // planted lives until the end of the iteration, so the object still exists when
    // OpenSharedRegion runs.
    minilib::UniqueHandle planted = Plant(name, c.sddl, kIdStateReady, 0xEE);
    SharedRegion region = OpenSharedRegion(name);
    EXPECT_FALSE(region.view.IsValid()) << c.what;
    EXPECT_FALSE(region.mapping) << c.what;
  }
}

// A region another copy of this program made (an administrator or this user owns it) is
// the shared one.
TEST(SharedBlockHome, ARegionOfATrustedOwnerIsShared) {
  const std::wstring name = UniqueName(L"trusted");
  // Administrators own this object, and its protected list allows only system and administrators,
  // the form the access-list test expects of a region; OpenSharedRegion opens it and reads the
  // ready state and 0x42 bytes already there.
  minilib::UniqueHandle planted = Plant(name, L"O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)", kIdStateReady, 0x42);
  SharedRegion region = OpenSharedRegion(name);
  ASSERT_TRUE(region.view.IsValid());
  EXPECT_EQ(region.Block()->state, kIdStateReady);
  EXPECT_EQ(region.Block()->id[0], 0x42);
}

}  // namespace
