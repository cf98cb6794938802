#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "MachineIdCases.h"
#include "VXMacID/IdProfileRules.h"
#include "VXMacID/MachineTexts.h"
#include "utils/Md5.h"

namespace {

using namespace VXMacID;

const std::string kId = "00112233445566778899aabbccddeeff";
const std::string kMac = utils::Md5Hex("3c7c3f102030");
const std::string kMac2 = utils::Md5Hex("00e04c680001");
const std::string kDisk = utils::Md5Hex("S3Z9NB0K123456Samsung SSD 8602B6Q");
const std::string kDisk2 = utils::Md5Hex("WD-WCC4N1234567WDC WD10EZEX80.00A80");
const std::string kCpu = utils::Md5Hex("Intel(R) Core(TM) i5-8400 CPU @ 2.80GHz");
const std::string kCpu2 = utils::Md5Hex("AMD Ryzen 5 3600 6-Core Processor");

TEST(IdProfileDecision, EveryCaseOfTheSharedList) {
  std::string error;
  const std::vector<idcases::Case> cases = idcases::Cases(&error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_FALSE(cases.empty());
  const std::map<std::string, std::string> values = {{"id", kId},     {"mac", kMac},   {"disk", kDisk}, {"cpu", kCpu},
                                                     {"mac2", kMac2}, {"disk2", kDisk2}, {"cpu2", kCpu2}};
  for (const idcases::Case& c : cases) {
    StoredProfile stored;
    stored.config1 = idcases::Value(c.config[0], values);
    stored.config2 = idcases::Value(c.config[1], values);
    stored.config3 = idcases::Value(c.config[2], values);
    stored.config4 = idcases::Value(c.config[3], values);
    stored.config5 = c.formatMarker ? 1 : 0;
    const HardwareDigests now{kMac, c.diskNow ? kDisk : "", c.brandNow ? kCpu : ""};
    const ProfileDecision d = DecideIdProfile(stored, now);
    EXPECT_EQ(d.reuse, c.outcome == idcases::Outcome::Reused) << c.name;
    EXPECT_EQ(d.includeCpu, c.outcome == idcases::Outcome::Upgraded) << c.name;
    EXPECT_EQ(d.idRead, c.idRead) << c.name;
    if (d.idRead) {
      EXPECT_EQ(IdText(d.id), kId) << c.name;
    }
  }
}

TEST(IdProfileDecision, IdTextIsReadPairwise) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"lower case", kId, kId},
      {"upper case", "00112233445566778899AABBCCDDEEFF", kId},
      {"pair not starting with a digit repeats the previous one", "0a1bzz2c" + std::string(24, '0'),
       "0a1b1b2c" + std::string(24, '0')},
      {"first pair not a digit gives 0", "zz01" + std::string(28, 'f'), "0001" + std::string(28, 'f')},
      {"second character not a digit: the first alone", "1z2" + std::string(29, '3'), "01233" + std::string(27, '3')},
  };
  for (const Case& c : cases) EXPECT_EQ(IdText(ParseIdText(c.text)), c.want) << c.name;
}

TEST(IdProfileText, SixLinesWithCrLf) {
  MachineId id{};
  for (size_t i = 0; i < id.size(); ++i) id[i] = static_cast<uint8_t>(i * 17);
  EXPECT_EQ(ProfileText(id, {kMac, "", kCpu}),
            "[Profile]\r\nconfig1=" + kId + "\r\nconfig2=" + kMac + "\r\nconfig3=\r\nconfig4=" + kCpu +
                "\r\nconfig5=1\r\n");
}

TEST(MachineTexts, SourceTextAndDigests) {
  HardwareReadings hw;
  hw.mac = {0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F};
  hw.cpuBrand = "  Intel(R) Xeon(R) CPU";  // leading blanks are part of it
  EXPECT_EQ(SourceTextOf(hw, false), "1a2b3c4d5e6f");
  EXPECT_EQ(SourceTextOf(hw, true), "1a2b3c4d5e6f  Intel(R) Xeon(R) CPU");
  HardwareDigests d = DigestsOf(hw);
  EXPECT_EQ(d.mac, utils::Md5Hex("1a2b3c4d5e6f"));
  EXPECT_EQ(d.disk, "");
  EXPECT_EQ(d.cpu, utils::Md5Hex("  Intel(R) Xeon(R) CPU"));
  EXPECT_EQ(IdText(IdFromHardware(hw, false)), utils::Md5Hex("1a2b3c4d5e6f"));

  hw.disk = DiskIdentity{"SER", "MODEL", "FW"};
  hw.cpuBrand.clear();
  EXPECT_EQ(SourceTextOf(hw, true), "1a2b3c4d5e6fSERMODELFW");
  d = DigestsOf(hw);
  EXPECT_EQ(d.disk, utils::Md5Hex("SERMODELFW"));
  EXPECT_EQ(d.cpu, "");
}

}  // namespace
