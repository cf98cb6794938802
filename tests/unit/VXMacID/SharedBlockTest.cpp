#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "SharedIdProtocolCases.h"
#include "VXMacID/SharedBlockHome.h"

namespace {

using namespace VXMacID;

std::wstring UniqueName(const wchar_t* what) {
  static int counter = 0;
  return std::wstring(L"Local\\mirel-test-") + what + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(++counter);
}

// The same cases as on plain memory, on a named region of the paging file: the home a
// program gets when its image section is not shared.
TEST(SharedBlockHome, ProtocolOnANamedRegion) {
  idprotocol::RunProtocolCases([] {
    SharedRegion region = OpenSharedRegion(UniqueName(L"protocol"));
    EXPECT_TRUE(region.view.IsValid());
    return region;
  });
}

TEST(SharedBlockHome, TakeOverWithTheSystemClockAfterTheLimit) {
  SharedRegion region = OpenSharedRegion(UniqueName(L"clock"));
  ASSERT_TRUE(region.view.IsValid());
  region.Block()->state = kIdStateComputing;  // a copy died while computing
  const ULONGLONG start = GetTickCount64();
  MachineId out{};
  const IdOutcome how = ObtainSharedId(
      *region.Block(), [](uint8_t* id) { std::memset(id, 0x5A, 16); }, SystemWaitClock(), 300, out);
  const ULONGLONG waited = GetTickCount64() - start;
  EXPECT_EQ(how, IdOutcome::ComputedAfterWaiting);
  EXPECT_GE(waited, 290u);
  EXPECT_LT(waited, 5000u);
  EXPECT_EQ(out[15], 0x5A);
}

TEST(SharedBlockHome, RegionsOfOneNameAreOneBlock) {
  const std::wstring name = UniqueName(L"same");
  SharedRegion first = OpenSharedRegion(name);
  SharedRegion second = OpenSharedRegion(name);
  ASSERT_TRUE(first.view.IsValid() && second.view.IsValid());
  ASSERT_NE(first.Block(), second.Block());  // two views
  EXPECT_EQ(second.Block()->state, 0u);
  first.Block()->state = kIdStateReady;
  first.Block()->id[3] = 0xC3;
  EXPECT_EQ(second.Block()->state, kIdStateReady);
  EXPECT_EQ(second.Block()->id[3], 0xC3);
}

TEST(SharedBlockHome, RegionNameIsFixedPerProgramFileWhateverItsCase) {
  const std::wstring name = FallbackRegionNameFor(L"C:\\users\\root\\Downloads\\MirelDownloader.exe");
  EXPECT_EQ(name.rfind(L"Local\\MirelDownloader.VXGuid.", 0), 0u);
  EXPECT_EQ(name.size(), std::wstring(L"Local\\MirelDownloader.VXGuid.").size() + 32);
  EXPECT_EQ(name, FallbackRegionNameFor(L"c:\\USERS\\ROOT\\downloads\\mireldownloader.EXE"));
  EXPECT_NE(name, FallbackRegionNameFor(L"C:\\users\\root\\Desktop\\MirelDownloader.exe"));
  EXPECT_NE(name, FallbackRegionNameFor(L"C:\\users\\root\\Downloads\\MirelDownloader(1).exe"));
}

// This test program carries the block in its image like the shipped program: the
// loader's sharing is what the program uses, no region.
TEST(SharedBlockHome, TheImageSectionIsSharedAndUsed) {
  SharedIdBlock* block = ProcessIdBlock();
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(InSharedImageSection(block));
  static SharedIdBlock notShared{};
  SharedIdBlock onStack{};
  EXPECT_FALSE(InSharedImageSection(&notShared));
  EXPECT_FALSE(InSharedImageSection(&onStack));
}

}  // namespace
