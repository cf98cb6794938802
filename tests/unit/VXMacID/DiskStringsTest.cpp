#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "VXMacID/DiskStrings.h"

namespace {

using VXMacID::DescriptorIdentity;
using VXMacID::DescriptorString;
using VXMacID::DiskIdentity;
using VXMacID::IdentifyDataStrings;

// Identify data as the drive sends it: each word little-endian with the first of its two
// characters in the high byte. `text` fills words first.. (padded with blanks to `chars`).
void PutAtaText(std::vector<uint8_t>& identify, int firstWord, int chars, const std::string& text) {
  std::string padded = text;
  padded.resize(chars, ' ');
  for (int i = 0; i < chars; i += 2) {
    identify[(firstWord + i / 2) * 2 + 1] = static_cast<uint8_t>(padded[i]);
    identify[(firstWord + i / 2) * 2] = static_cast<uint8_t>(padded[i + 1]);
  }
}

std::vector<uint8_t> Identify(const std::string& serial, const std::string& firmware, const std::string& model) {
  std::vector<uint8_t> identify(VXMacID::kIdentifyDataSize, 0);
  PutAtaText(identify, 10, 20, serial);
  PutAtaText(identify, 23, 8, firmware);
  PutAtaText(identify, 27, 40, model);
  return identify;
}

TEST(IdentifyData, WordsAreReadHighByteFirstAndLoseOnlyTrailingBlanks) {
  struct Case {
    const char* name;
    std::string serial, firmware, model;       // as the drive stores them (blank padded)
    std::string wantSerial, wantFirmware, wantModel;
  };
  const Case cases[] = {
      {"plain", "WD-WCC4N1234567", "80.00A80", "WDC WD10EZEX-08WN4A0", "WD-WCC4N1234567", "80.00A80",
       "WDC WD10EZEX-08WN4A0"},
      {"leading blanks kept", "      S3Z9NB0K123456", "2B6Q", "  Samsung SSD 860", "      S3Z9NB0K123456", "2B6Q",
       "  Samsung SSD 860"},
      {"full width, no padding", "ABCDEFGHIJKLMNOPQRST", "12345678", std::string(40, 'M'), "ABCDEFGHIJKLMNOPQRST",
       "12345678", std::string(40, 'M')},
      {"all blank", "", "", "", "", "", ""},
      {"odd length", "ABC", "V1", "Disk X", "ABC", "V1", "Disk X"},
  };
  for (const Case& c : cases) {
    const DiskIdentity disk = IdentifyDataStrings(Identify(c.serial, c.firmware, c.model).data());
    EXPECT_EQ(disk.serial, c.wantSerial) << c.name;
    EXPECT_EQ(disk.firmware, c.wantFirmware) << c.name;
    EXPECT_EQ(disk.model, c.wantModel) << c.name;
  }
}

TEST(IdentifyData, StringEndsAtAZeroByte) {
  std::vector<uint8_t> identify = Identify("SER", "FW", "MODEL");
  identify[27 * 2 + 1] = 'A';
  identify[27 * 2] = 0;  // second character of the model is zero
  EXPECT_EQ(IdentifyDataStrings(identify.data()).model, "A");
}

// A storage device descriptor of 2048 bytes: the three strings at fixed offsets.
struct Descriptor {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(2048, 0);
  uint32_t next = 64;
  void Put(size_t field, const std::string& text) {
    std::memcpy(&bytes[field], &next, 4);
    std::memcpy(&bytes[next], text.data(), text.size());
    bytes[next + text.size()] = 0;
    next += static_cast<uint32_t>(text.size()) + 1;
  }
  Descriptor(const std::string& model, const std::string& firmware, const std::string& serial) {
    Put(16, model);
    Put(20, firmware);
    Put(24, serial);
  }
};

std::string Hex(const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : text) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

TEST(DescriptorString, HexTextPrintableTextSwapAndTrim) {
  struct Case {
    const char* name;
    std::string stored;
    bool serial;
    std::string want;
  };
  const Case cases[] = {
      // 40 hexadecimal digits of a 20-character serial: decoded, then pair-swapped.
      {"hex serial", Hex("S3Z9NB0K123456      "), true, "3S9ZBNK0214365"},
      {"same serial as plain text", "S3Z9NB0K123456      ", true, "3S9ZBNK0214365"},
      {"upper-case hex", "5734442D", true, "4W-D"},
      {"blank counts as zero digit", "57 0", false, "W"},
      {"hex decoding to a non-printable byte is plain text", "0102", false, "0102"},
      {"hex of odd length is plain text", "414", false, "414"},
      {"model is not swapped", "  ST1000DM003-1CH162  ", false, "ST1000DM003-1CH162"},
      {"non-printable before the end gives nothing", "AB\x01" "CD", false, ""},
      {"empty", "", true, ""},
      {"odd serial keeps its last character", "ABCDE", true, "BADCE"},
  };
  for (const Case& c : cases) {
    Descriptor d("model", "fw", c.stored);
    EXPECT_EQ(DescriptorString(d.bytes.data(), d.bytes.size(), 64 + 6 + 3, c.serial), c.want) << c.name;
  }
}

TEST(DescriptorString, OffsetsOutsideTheDescriptorGiveNothing) {
  Descriptor d("MODEL", "FW", "SERIAL");
  EXPECT_EQ(DescriptorString(d.bytes.data(), d.bytes.size(), 0, false), "");
  EXPECT_EQ(DescriptorString(d.bytes.data(), d.bytes.size(), 2048, false), "");
  EXPECT_EQ(DescriptorString(d.bytes.data(), d.bytes.size(), 0xFFFFFFFFu, false), "");
  // A string cut off by the end of what the device returned is no string.
  std::vector<uint8_t> cut = {'A', 'B', 'C', 'D'};
  EXPECT_EQ(DescriptorString(cut.data(), cut.size(), 1, false), "");
}

TEST(DescriptorIdentity, SerialMustStartOrEndWithALetterOrDigit) {
  struct Case {
    const char* name;
    std::string serial;
    bool found;
  };
  const Case cases[] = {
      {"letter first", "BA", true},
      {"only blanks", "    ", false},
      {"punctuation first, short", "--", false},
      {"punctuation first, twentieth is a digit", std::string(18, '-') + "9-", true},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    Descriptor d("Model X", "1.0", c.serial);
    const auto disk = DescriptorIdentity(d.bytes.data(), d.bytes.size());
    ASSERT_EQ(disk.has_value(), c.found) << c.name;
    if (disk) {
      EXPECT_EQ(disk->model, "Model X") << c.name;
      EXPECT_EQ(disk->firmware, "1.0") << c.name;
    }
  }
  std::vector<uint8_t> tooShort(20, 0);
  EXPECT_FALSE(DescriptorIdentity(tooShort.data(), tooShort.size()));
}

}  // namespace
