/*
 * Runs the shared-id protocol cases on an ordinary heap block and checks the outcome texts. It
 * also checks that the region name is a fixed label followed by the Md5Hex of the program path,
 * and that another file name gives another name.
 */
#include <gtest/gtest.h>

#include <memory>

#include "SharedIdProtocolCases.h"
#include "utils/Md5.h"

namespace {

// make_unique value-initializes the block, giving the zeroed start the cases need; moving a
// PlainBlock into a case keeps Block() pointing at the same heap block.
struct PlainBlock {
  std::unique_ptr<VXMacID::SharedIdBlock> block = std::make_unique<VXMacID::SharedIdBlock>();
  VXMacID::SharedIdBlock* Block() const { return block.get(); }
};

TEST(SharedIdProtocol, OnPlainMemory) {
  idprotocol::RunProtocolCases([] { return PlainBlock(); });
}

TEST(SharedIdProtocol, OutcomeTexts) {
  EXPECT_STREQ(VXMacID::OutcomeText(VXMacID::IdOutcome::Computed), "computed");
  EXPECT_STREQ(VXMacID::OutcomeText(VXMacID::IdOutcome::Shared), "shared");
  EXPECT_STREQ(VXMacID::OutcomeText(VXMacID::IdOutcome::ComputedAfterWaiting), "computed after waiting");
}

TEST(SharedIdProtocol, RegionNameIsFixedPerProgramFile) {
  const std::string a = VXMacID::IdRegionName("C:\\USERS\\ROOT\\DOWNLOADS\\MIRELDOWNLOADER.EXE");
  EXPECT_EQ(a, "MirelDownloader.VXGuid." + utils::Md5Hex("C:\\USERS\\ROOT\\DOWNLOADS\\MIRELDOWNLOADER.EXE"));
  EXPECT_EQ(a, VXMacID::IdRegionName("C:\\USERS\\ROOT\\DOWNLOADS\\MIRELDOWNLOADER.EXE"));
  EXPECT_NE(a, VXMacID::IdRegionName("C:\\USERS\\ROOT\\DOWNLOADS\\MIRELDOWNLOADER (1).EXE"));
}

}  // namespace
