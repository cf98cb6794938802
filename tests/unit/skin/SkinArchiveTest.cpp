// The skin archive and the game icon as MirelDownloader.exe carries them: every path the
// windows load, every image at the size its control is laid out for.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <cstring>
#include <set>

#include "PngPixels.h"
#include "PngSize.h"
#include "SkinFiles.h"
#include "ZipReader.h"
#include "minilib/UniqueHandle.h"

namespace skintest {
namespace {

// A width of 0 marks a non-image entry, which the size test skips.
struct Entry {
  const char* path;
  uint32_t width;  // 0: not an image
  uint32_t height;
};

// Every path of the archive; nothing else belongs in it.
const Entry kEntries[] = {
    {"mireldownloader.xml", 0, 0},
    {"messagebox.xml", 0, 0},
    {"locale/en.xml", 0, 0},
    {"locale/id.xml", 0, 0},
    {"locale/ko.xml", 0, 0},
    {"locale/pt.xml", 0, 0},
    {"locale/ru.xml", 0, 0},
    {"locale/th.xml", 0, 0},
    {"locale/tr.xml", 0, 0},
    {"locale/vi.xml", 0, 0},
    {"locale/zh_CN.xml", 0, 0},
    {"locale/zh_TW.xml", 0, 0},
    {"img/bkg/default/bkg1.png", 462, 312},
    {"img/bkg/default/bkg2.png", 462, 312},
    {"img/bkg/default/bkg3.png", 462, 312},
    {"img/-normal.png", 11, 1},
    {"img/-hover.png", 11, 1},
    {"img/-down.png", 11, 1},
    {"img/x-normal.png", 9, 9},
    {"img/x-hover.png", 9, 9},
    {"img/x-down.png", 9, 9},
    {"img/opt-normal.png", 13, 13},
    {"img/opt-hover.png", 13, 13},
    {"img/opt-selected-normal.png", 13, 13},
    {"img/opt-selected-hover.png", 13, 13},
    {"img/process_light.png", 40, 12},
    {"img/msgbox_info.png", 16, 16},
    {"img/logo.png", 16, 16},
};

TEST(SkinArchive, EmbeddedResourceIsTheArchiveOfThisBuild) {
  // The ZIPRES 133 resource of the built program is compared byte for byte with the archive file
  // the build produced.
  std::string embedded = ExeResource(L"ZIPRES", 133);
  ASSERT_FALSE(embedded.empty()) << "no ZIPRES 133 in " << MIREL_EXE_PATH;
  std::string built = BuildFile(MIREL_SKIN_ARCHIVE);
  ASSERT_FALSE(built.empty()) << MIREL_SKIN_ARCHIVE;
  EXPECT_TRUE(embedded == built) << "the program carries a stale skin archive";
}

TEST(SkinArchive, HoldsExactlyTheListedPathsUndamaged) {
  const ZipContents& skin = EmbeddedSkin();
  ASSERT_TRUE(skin.ok) << skin.error;
  std::set<std::string> expected;
  for (const Entry& e : kEntries) {
    expected.insert(e.path);
    auto found = skin.entries.find(e.path);
    ASSERT_TRUE(found != skin.entries.end()) << "missing " << e.path;
    EXPECT_FALSE(found->second.empty()) << e.path;
  }
  // The reverse direction: any archive path missing from the table fails.
  for (const auto& [path, bytes] : skin.entries) EXPECT_EQ(expected.count(path), 1u) << "unexpected " << path;
}

TEST(SkinArchive, EveryImageIsAPngOfItsSize) {
  const ZipContents& skin = EmbeddedSkin();
  ASSERT_TRUE(skin.ok) << skin.error;
  for (const Entry& e : kEntries) {
    if (e.width == 0) continue;
    auto found = skin.entries.find(e.path);
    ASSERT_TRUE(found != skin.entries.end()) << "missing " << e.path;
    // Only the header size is compared; ReadPngSize is empty for non-PNG bytes, and that fails the
    // comparison too.
    EXPECT_EQ(ReadPngSize(found->second), (PngSize{e.width, e.height})) << e.path;
  }
}

// The pages draw white text from y 230 down: there every background must be one plain,
// dark, bluish colour; above it, artwork.
TEST(SkinArchive, BackgroundsKeepThePageStripPlainAndDark) {
  const ZipContents& skin = EmbeddedSkin();
  ASSERT_TRUE(skin.ok) << skin.error;
  for (const char* path : {"img/bkg/default/bkg1.png", "img/bkg/default/bkg2.png", "img/bkg/default/bkg3.png"}) {
    auto found = skin.entries.find(path);
    ASSERT_TRUE(found != skin.entries.end()) << "missing " << path;
    std::optional<Pixels> image = DecodePng(found->second);
    // Decoding also confirms the size from the pixel data, not just the header.
    ASSERT_TRUE(image && image->width == 462 && image->height == 312) << path;
    // The strip colour is the left pixel of row 230; every pixel of rows 230 to 311 must equal it.
    Rgb strip = image->At(0, 230);
    // Every channel must stay below 80, which keeps white text readable.
    EXPECT_LT(std::max({strip.r, strip.g, strip.b}), 80) << path << " strip too light for white text";
    EXPECT_TRUE(strip.b > strip.r && strip.b > strip.g) << path << " strip is not blue";
    int off = 0;
    for (uint32_t y = 230; y < 312; ++y)
      for (uint32_t x = 0; x < 462; ++x) off += !(image->At(x, y) == strip);
    EXPECT_EQ(off, 0) << path << ": pixels of the strip differ from its colour";
    std::set<uint32_t> colours;
    for (uint32_t y = 0; y < 230; ++y)
      for (uint32_t x = 0; x < 462; ++x) {
        Rgb c = image->At(x, y);
        // RGB is packed into one number so the set counts distinct colours. More than 50 above the
        // strip means artwork rather than a flat fill.
        colours.insert(c.r << 16 | c.g << 8 | c.b);
      }
    EXPECT_GT(colours.size(), 50u) << path << " has no artwork above the strip";
  }
}

TEST(PngPixels, RefusesWhatItCannotDecode) {
  // The logo serves as a known-good input; each case below damages it.
  std::string good = EmbeddedSkin().entries.count("img/logo.png") ? EmbeddedSkin().entries.at("img/logo.png") : "";
  ASSERT_TRUE(DecodePng(good)) << "the logo does not decode";
  // With IEND's 12 bytes and 8 more gone, the last IDAT chunk claims more bytes than remain, and
  // the length check refuses it.
  std::string cut = good.substr(0, good.size() - 20);  // into the image data and the end chunk
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"no signature", good.substr(8)},
      {"cut", cut},
      {"chunk longer than the file", [&] {
         std::string b = good;
         // Byte 33 follows the 8-byte signature and the 25-byte IHDR chunk, so it opens the next
         // chunk's big-endian length. 0x7f there makes that length far exceed the file.
         b[33] = '\x7f';  // length byte of the chunk after IHDR
         return b;
       }()},
  };
  for (const Case& c : cases) EXPECT_FALSE(DecodePng(c.bytes)) << c.what;
}

TEST(ZipReader, RefusesDamagedArchives) {
  std::string good = ExeResource(L"ZIPRES", 133);
  ASSERT_FALSE(good.empty());
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not a zip", "mireldownloader.xml"},
      {"cut before the directory", good.substr(0, good.size() / 2)},
      {"one payload byte flipped", [&] {
         // The first entry's data starts after its 30-byte local header, name and extra field.
         std::string b = good;
         // Bytes 26 to 29 of the first local header hold the little-endian name and extra-field
         // lengths.
         size_t name = static_cast<uint8_t>(b[26]) | static_cast<uint8_t>(b[27]) << 8;
         size_t extra = static_cast<uint8_t>(b[28]) | static_cast<uint8_t>(b[29]) << 8;
         // Flips a byte four bytes into the first entry's stored data; ReadZip must report damage
         // to content, not only to headers.
         b[30 + name + extra + 4] ^= 0x55;
         return b;
       }()},
  };
  for (const Case& c : cases) EXPECT_FALSE(ReadZip(c.bytes).ok) << c.what;
}

// Traits for UniqueResource: a null HICON is empty, and DestroyIcon releases a held one.
struct IconTraits {
  using Type = HICON;
  static Type Empty() { return nullptr; }
  static bool IsEmpty(Type h) { return h == nullptr; }
  static void Release(Type h) { ::DestroyIcon(h); }
};

// Little-endian read of width bytes, the byte order of the ICO and bitmap header fields.
uint32_t Le(const std::string& b, size_t at, size_t width) {
  uint32_t v = 0;
  for (size_t i = 0; i < width; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
  return v;
}

TEST(GameIcon, IsOne48x48ImageOf32BitsIn9662Bytes) {
  // The icon is read from resource type CUSTOM, id 134.
  std::string ico = ExeResource(L"CUSTOM", 134);
  ASSERT_EQ(ico.size(), 9662u);
  EXPECT_TRUE(ico == BuildFile(MIREL_GAME_ICON)) << "the program carries a stale icon";

  struct Field {
    const char* what;
    size_t at, width;
    uint32_t value;
  } fields[] = {
      {"reserved", 0, 2, 0},         {"type icon", 2, 2, 1},
      {"image count", 4, 2, 1},      {"entry width", 6, 1, 48},
      {"entry height", 7, 1, 48},    {"palette size", 8, 1, 0},
      {"planes", 10, 2, 1},          {"entry bit count", 12, 2, 32},
      {"image bytes", 14, 4, 9640},  {"image offset", 18, 4, 22},
      {"header size", 22, 4, 40},    {"bitmap width", 26, 4, 48},
      {"bitmap height (colour and mask)", 30, 4, 96},
      {"bitmap planes", 34, 2, 1},   {"bitmap bit count", 36, 2, 32},
      {"uncompressed", 38, 4, 0},
  };
  // Covers the 6-byte ICO header, the single 16-byte directory entry and the start of the bitmap
  // header at offset 22. 9640 image bytes plus offset 22 gives the 9662-byte file. Height 96 is
  // twice 48 because it spans the colour image and the mask.
  for (const Field& f : fields) EXPECT_EQ(Le(ico, f.at, f.width), f.value) << f.what;

  // Windows itself accepts the image as a 48 x 48 icon (the shortcut shows it).
  minilib::UniqueResource<IconTraits> icon(::CreateIconFromResourceEx(
      reinterpret_cast<BYTE*>(ico.data() + 22), static_cast<DWORD>(ico.size() - 22), TRUE, 0x00030000,
      48, 48, LR_DEFAULTCOLOR));
  // The data passed starts after the 22-byte header and directory, at the bitmap header. A null
  // handle fails, and GetLastError gives the reason.
  EXPECT_TRUE(icon) << "CreateIconFromResourceEx error code: " << ::GetLastError();
}

}  // namespace
}  // namespace skintest
