#include <gtest/gtest.h>

#include "minilib/UniqueHandle.h"

#include <string>

#include "TempFolder.h"
#include "utils/FileMd5.h"
#include "utils/Md5.h"

namespace {

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

TEST(GetFileHexMd5, MatchesDigestOfContentAcrossBlockBoundaries) {
  TempFolder folder(L"md5");
  // Sizes around the 64 KiB read block: empty, one byte, exactly one block, one more, several.
  for (size_t size : {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(65537), size_t(200000)}) {
    std::string content(size, '\0');
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    const std::wstring path = folder.Write(L"f" + std::to_wstring(size) + L".bin", content);
    EXPECT_EQ(utils::GetFileHexMd5(path), Wide(utils::Md5Hex(content))) << size;
  }
}

TEST(GetFileHexMd5, EmptyFileGivesTheRfcDigestOfEmptyInput) {
  TempFolder folder(L"md5empty");
  EXPECT_EQ(utils::GetFileHexMd5(folder.Write(L"empty", "")), L"d41d8cd98f00b204e9800998ecf8427e");
}

TEST(GetFileHexMd5, FolderOrMissingFileGivesEmptyText) {
  TempFolder folder(L"md5missing");
  EXPECT_EQ(utils::GetFileHexMd5(folder.Path() + L"missing.bin"), L"");
  EXPECT_EQ(utils::GetFileHexMd5(folder.Path()), L"");
}

TEST(GetFileHexMd5, ReadsFileHeldOpenForReadingByAnother) {
  TempFolder folder(L"md5shared");
  const std::wstring path = folder.Write(L"shared.bin", "abc");
  minilib::UniqueHandle other(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(other.IsValid());
  EXPECT_EQ(utils::GetFileHexMd5(path), L"900150983cd24fb0d6963f7d28e17f72");
}

TEST(GetFileDigests, BothDigestsFromOneReadAcrossBlockBoundaries) {
  TempFolder folder(L"digests");
  const struct {
    size_t size;
    const wchar_t* sha256;
  } cases[] = {
      {0, L"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {65536, L"729512428e9663885f746f2b8b2aaafd55f8324b84600b79ff1cf4ea73b385ba"},
      {65537, L"ee9b8ae801229cc5d7e29d3bb4ba1e5d186379e2c1f5040fbf8d73d5a090dd77"},
      {200000, L"56bfedd2826b1d2e9cdde6a38608dee5cf64f899bf711de08749cc7776dd2d12"},
  };
  for (const auto& c : cases) {
    std::string content(c.size, '\0');
    for (size_t i = 0; i < c.size; ++i) content[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    const std::wstring path = folder.Write(L"d" + std::to_wstring(c.size) + L".bin", content);
    const utils::FileDigests both = utils::GetFileDigests(path, true);
    EXPECT_EQ(both.md5, Wide(utils::Md5Hex(content))) << c.size;
    EXPECT_EQ(both.sha256, c.sha256) << c.size;
    const utils::FileDigests md5Only = utils::GetFileDigests(path, false);
    EXPECT_EQ(md5Only.md5, both.md5);
    EXPECT_EQ(md5Only.sha256, L"");
  }
  EXPECT_EQ(utils::GetFileDigests(folder.Write(L"abc", "abc"), true).sha256,
            L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const utils::FileDigests missing = utils::GetFileDigests(folder.Path() + L"missing.bin", true);
  EXPECT_EQ(missing.md5, L"");
  EXPECT_EQ(missing.sha256, L"");
}

}  // namespace
