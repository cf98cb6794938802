// ComputeMachineId against prepared profiles: given hardware, a profile file in a
// temporary folder, and what the file holds afterwards.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../utils/TempFolder.h"
#include "MachineIdCases.h"
#include "VXMacID/IdProfile.h"
#include "VXMacID/MachineId.h"
#include "minilib/StringConvert.h"
#include "utils/Md5.h"

namespace {

using namespace VXMacID;

const MacAddress kMac = {0x3C, 0x7C, 0x3F, 0x10, 0x20, 0x30};
const DiskIdentity kDisk = {"S3Z9NB0K123456", "Samsung SSD 860", "2B6Q"};
const std::string kBrand = "Intel(R) Core(TM) i5-8400 CPU @ 2.80GHz";
const std::string kStoredId = "0123456789abcdef0123456789abcdef";

const std::string kMacText = "3c7c3f102030";
const std::string kDiskText = "S3Z9NB0K123456Samsung SSD 8602B6Q";
const std::string kMacDigest = utils::Md5Hex(kMacText);
const std::string kDiskDigest = utils::Md5Hex(kDiskText);
const std::string kCpuDigest = utils::Md5Hex(kBrand);
const std::string kOther = utils::Md5Hex("other");

HardwareReadings Hardware(bool withDisk, bool withBrand = true) {
  HardwareReadings hw;
  hw.mac = kMac;
  if (withDisk) hw.disk = kDisk;
  if (withBrand) hw.cpuBrand = kBrand;
  return hw;
}

std::string Profile(const std::string& c1, const std::string& c2, const std::string& c3, const std::string& c4,
                    const char* c5 = "1") {
  std::string text = "[Profile]\r\nconfig1=" + c1 + "\r\nconfig2=" + c2 + "\r\nconfig3=" + c3 + "\r\nconfig4=" + c4 + "\r\n";
  if (c5) text += std::string("config5=") + c5 + "\r\n";
  return text;
}

std::string Written(const std::string& id, bool withDisk, bool withBrand = true) {
  return "[Profile]\r\nconfig1=" + id + "\r\nconfig2=" + kMacDigest + "\r\nconfig3=" + (withDisk ? kDiskDigest : "") +
         "\r\nconfig4=" + (withBrand ? kCpuDigest : "") + "\r\nconfig5=1\r\n";
}

class MachineIdTest : public ::testing::Test {
 protected:
  TempFolder folder_{L"machine-id"};
  std::wstring path_ = folder_.Path() + L"ZariziDar.db";

  std::string AnsiPath() const { return minilib::WideToAnsi(path_); }

  // A prepared profile, dated in the past so that any rewrite shows in its time. Each
  // gets a time of its own: Wine's INI reader keeps a file's values while its time and
  // size stay the same.
  void Prepare(const std::string& text) {
    static ULONGLONG age = 0;
    folder_.Write(L"ZariziDar.db", text);
    minilib::UniqueHandle file(CreateFileW(path_.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
    const ULONGLONG when = 0x01D5C0002A3B0000ull + ++age * 10000000ull;  // 2020, a second apart
    FILETIME old{static_cast<DWORD>(when), static_cast<DWORD>(when >> 32)};
    SetFileTime(file.Get(), nullptr, nullptr, &old);
  }
  std::optional<std::string> Content() const {
    minilib::UniqueHandle file(
        CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return std::nullopt;
    std::string text(4096, '\0');
    DWORD read = 0;
    ReadFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
    text.resize(read);
    return text;
  }
  ULONGLONG WriteTime() const {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &data);
    return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  }
  std::string Compute(bool withDisk, std::string profilePath = "", bool withBrand = true) {
    MachineId id{};
    EXPECT_TRUE(ComputeMachineId(Hardware(withDisk, withBrand),
                                 OpenIdProfileAt(profilePath.empty() ? AnsiPath() : profilePath), id.data()));
    return IdText(id);
  }
};

// The shared case list over a profile file: the identifier it gives, and the file left
// untouched when it was reused, else holding what was computed.
TEST_F(MachineIdTest, EveryCaseOfTheSharedList) {
  const std::map<std::string, std::string> values = {
      {"id", kStoredId}, {"mac", kMacDigest}, {"disk", kDiskDigest}, {"cpu", kCpuDigest},
      {"mac2", kOther},  {"disk2", kOther},   {"cpu2", kOther}};
  std::string error;
  const std::vector<idcases::Case> cases = idcases::Cases(&error);
  ASSERT_TRUE(error.empty()) << error;
  for (const idcases::Case& c : cases) {
    const std::string profile = Profile(idcases::Value(c.config[0], values), idcases::Value(c.config[1], values),
                                        idcases::Value(c.config[2], values), idcases::Value(c.config[3], values),
                                        c.formatMarker ? "1" : nullptr);
    Prepare(profile);
    const ULONGLONG before = WriteTime();
    const std::string got = Compute(c.diskNow, "", c.brandNow);
    if (c.outcome == idcases::Outcome::Reused) {
      EXPECT_EQ(got, kStoredId) << c.name;
      EXPECT_EQ(Content(), profile) << c.name;
      EXPECT_EQ(WriteTime(), before) << c.name;
      continue;
    }
    // Computed from the adapter and the disk read now; a first-format profile without a
    // disk once from the adapter and the brand string.
    const std::string want = c.outcome == idcases::Outcome::Upgraded ? utils::Md5Hex(kMacText + kBrand)
                                                                      : utils::Md5Hex(kMacText + (c.diskNow ? kDiskText : ""));
    EXPECT_EQ(got, want) << c.name;
    EXPECT_EQ(Content(), Written(want, c.diskNow, c.brandNow)) << c.name;
  }
}

// What the file itself may hold beyond the list's cases: keys in any order among others,
// an identifier of 40 characters, nothing at all, more than the new profile.
TEST_F(MachineIdTest, ProfileFilesOfOtherShapes) {
  const std::string fromMacAndDisk = utils::Md5Hex(kMacText + kDiskText);
  const std::string fromMac = utils::Md5Hex(kMacText);
  struct Case {
    const char* name;
    std::optional<std::string> profile;  // nullopt: no file yet
    bool withDisk;
    std::string want;
  };
  const std::string reordered = "[Other]\r\nconfig1=x\r\n[Profile]\r\nconfig5=1\r\nconfig4=" + kCpuDigest +
                                "\r\nextra=1\r\nconfig3=\r\nconfig2=" + kMacDigest + "\r\nconfig1=" + kStoredId + "\r\n";
  const Case cases[] = {
      {"keys in another order, extra keys, no blank lines", reordered, false, kStoredId},
      {"first run", std::nullopt, true, fromMacAndDisk},
      {"first run without a disk", std::nullopt, false, fromMac},
      {"config1 of 40 characters", Profile(kStoredId + "01234567", kMacDigest, kDiskDigest, kCpuDigest), true,
       fromMacAndDisk},
      {"empty file", std::string(), true, fromMacAndDisk},
      // The old content is longer than the new: nothing of it may stay behind.
      {"long old file", Profile(kStoredId, kOther, kOther, kOther) + std::string(3000, ';') + "\r\n", true,
       fromMacAndDisk},
  };
  for (const Case& c : cases) {
    DeleteFileW(path_.c_str());
    if (c.profile) Prepare(*c.profile);
    const ULONGLONG before = WriteTime();
    EXPECT_EQ(Compute(c.withDisk), c.want) << c.name;
    if (c.want == kStoredId) {
      EXPECT_EQ(Content(), c.profile) << c.name;
      EXPECT_EQ(WriteTime(), before) << c.name;
    } else {
      EXPECT_EQ(Content(), Written(c.want, c.withDisk)) << c.name;
    }
  }
}

TEST_F(MachineIdTest, LegacyProfileWithoutDiskIsUpgradedOnceThenReused) {
  Prepare(Profile(kStoredId, kMacDigest, "", kCpuDigest, nullptr));
  const std::string upgraded = utils::Md5Hex(kMacText + kBrand);
  EXPECT_EQ(Compute(false), upgraded);
  EXPECT_EQ(Content(), Written(upgraded, false));
  Prepare(*Content());
  const ULONGLONG before = WriteTime();
  EXPECT_EQ(Compute(false), upgraded);
  EXPECT_EQ(WriteTime(), before);
}

TEST_F(MachineIdTest, WithoutAProfileTheSameIdentifierEveryTimeAndNothingStored) {
  const std::string missing = AnsiPath().substr(0, AnsiPath().size() - 12) + "no-such-folder\\ZariziDar.db";
  const std::string first = Compute(true, missing);
  EXPECT_EQ(first, utils::Md5Hex(kMacText + kDiskText));
  EXPECT_EQ(Compute(true, missing), first);
  EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);

  MachineId id{};
  EXPECT_TRUE(ComputeMachineId(Hardware(false), IdProfileFile(), id.data()));
  EXPECT_EQ(IdText(id), utils::Md5Hex(kMacText));
}

TEST_F(MachineIdTest, OpenReportsWhetherTheFileExisted) {
  IdProfileFile created = OpenIdProfileAt(AnsiPath());
  EXPECT_TRUE(created.file.IsValid());
  EXPECT_EQ(created.status, static_cast<DWORD>(ERROR_SUCCESS));
  IdProfileFile opened = OpenIdProfileAt(AnsiPath());  // shared for reading and writing
  EXPECT_TRUE(opened.file.IsValid());
  EXPECT_EQ(opened.status, static_cast<DWORD>(ERROR_FILE_EXISTS));
  IdProfileFile none = OpenIdProfileAt(AnsiPath() + "\\below-a-file");
  EXPECT_FALSE(none.file.IsValid());
  EXPECT_EQ(none.status, static_cast<DWORD>(ERROR_CREATE_FAILED));
}

}  // namespace
