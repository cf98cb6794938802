#include <gtest/gtest.h>

#include <string>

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

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST(IdProfileDecision, Table) {
  struct Case {
    const char* name;
    StoredProfile stored;
    HardwareDigests now;
    bool reuse;
    bool includeCpu;
    bool idRead;
  };
  const Case cases[] = {
      {"same machine", {kId, kMac, kDisk, kCpu, 1}, {kMac, kDisk, kCpu}, true, false, true},
      {"adapter replaced", {kId, kMac2, kDisk, kCpu, 1}, {kMac, kDisk, kCpu}, true, false, true},
      {"disk replaced", {kId, kMac, kDisk2, kCpu, 1}, {kMac, kDisk, kCpu}, true, false, true},
      {"adapter and disk replaced", {kId, kMac2, kDisk2, kCpu, 1}, {kMac, kDisk, kCpu}, false, false, false},
      {"processor differs", {kId, kMac, kDisk, kCpu2, 1}, {kMac, kDisk, kCpu}, false, false, false},
      {"upper-case stored digits", {Upper(kId), Upper(kMac), Upper(kDisk), Upper(kCpu), 1}, {kMac, kDisk, kCpu}, true,
       false, true},
      {"no disk then and now, adapter replaced", {kId, kMac2, "", kCpu, 1}, {kMac, "", kCpu}, true, false, true},
      // A disk readable now that was not then: same hardware otherwise, still a new id.
      {"disk newly readable", {kId, kMac, "", kCpu, 1}, {kMac, kDisk, kCpu}, false, false, true},
      {"brand string newly readable", {kId, kMac, kDisk, "", 1}, {kMac, kDisk, kCpu}, false, false, false},
      {"disk no longer readable", {kId, kMac, kDisk, kCpu, 1}, {kMac, "", kCpu}, true, false, true},
      {"config1 of 31 characters", {kId.substr(1), kMac, kDisk, kCpu, 1}, {kMac, kDisk, kCpu}, false, false, false},
      {"config1 of 33 characters", {kId + "0", kMac, kDisk, kCpu, 1}, {kMac, kDisk, kCpu}, false, false, false},
      {"config1 missing", {"", kMac, kDisk, kCpu, 1}, {kMac, kDisk, kCpu}, false, false, false},
      // Upgrade rule: no format marker, no disk, brand string present.
      {"legacy profile, no disk", {kId, kMac, "", kCpu, 0}, {kMac, "", kCpu}, false, true, true},
      {"legacy profile, no disk, other adapter", {kId, kMac2, "", kCpu, 0}, {kMac, "", kCpu}, false, true, true},
      {"legacy profile, processor differs", {kId, kMac, "", kCpu2, 0}, {kMac, "", kCpu}, false, true, false},
      {"legacy profile with both digests", {kId, kMac, kDisk, kCpu, 0}, {kMac, kDisk, kCpu}, true, false, true},
      {"legacy profile, disk readable now", {kId, kMac, "", kCpu, 0}, {kMac, kDisk, kCpu}, false, false, true},
      {"legacy profile, no brand string", {kId, kMac, "", "", 0}, {kMac, "", ""}, true, false, true},
      {"legacy profile, fewer components now", {kId, kMac, kDisk, kCpu, 0}, {kMac, "", kCpu}, true, false, true},
      {"legacy profile, config1 short: untouched", {kId.substr(2), kMac, "", kCpu, 0}, {kMac, "", kCpu}, false, false,
       false},
  };
  for (const Case& c : cases) {
    const ProfileDecision d = DecideIdProfile(c.stored, c.now);
    EXPECT_EQ(d.reuse, c.reuse) << c.name;
    EXPECT_EQ(d.includeCpu, c.includeCpu) << c.name;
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
