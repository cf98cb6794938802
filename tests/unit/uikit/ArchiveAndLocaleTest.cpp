// The skin archive read from memory and the locale table read from it.
#include <gtest/gtest.h>

#include "TestZip.h"
#include "uikit/SkinStore.h"
#include "uikit/ZipArchive.h"

using uikit::ZipArchive;
using uikit_test::MakeZip;

namespace {

// Turns an entry's bytes into a string, so that a comparison with a text literal prints readable
// text when it fails.
std::string AsText(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

TEST(ZipArchive, ListsReadsAndFindsEntries) {
    std::string big(100000, 'x');
    // The directory entry "img/" is missing from the expected list below, so List reports only
    // file entries, in the order they were added. The 100000-byte entry checks that a large entry
    // is read back whole.
    auto zip = MakeZip({{"layout.xml", "<Window/>"}, {"img/a.png", "PNGDATA", true}, {"img/", ""}, {"big.bin", big}});
    ZipArchive archive(zip.data(), zip.size());
    EXPECT_EQ(archive.List(), (std::vector<std::string>{"layout.xml", "img/a.png", "big.bin"}));
    EXPECT_TRUE(archive.Exists("img/a.png"));
    EXPECT_TRUE(archive.Exists("\\img\\a.png"));  // Windows separators and a leading slash
    EXPECT_FALSE(archive.Exists("img/A.png"));    // paths are exact
    EXPECT_FALSE(archive.Exists("img/b.png"));
    // An empty path names no entry, even though a directory entry exists.
    EXPECT_FALSE(archive.Exists(""));
    EXPECT_EQ(AsText(*archive.Read("layout.xml")), "<Window/>");
    EXPECT_EQ(AsText(*archive.Read("img/a.png")), "PNGDATA");
    EXPECT_EQ(AsText(*archive.Read("big.bin")), big);
    // A missing entry gives an empty optional rather than throwing, so callers must check it
    // before dereferencing.
    EXPECT_FALSE(archive.Read("missing.xml").has_value());
}

TEST(ZipArchive, RefusesBytesThatAreNoArchive) {
    struct Case { const char* what; std::vector<uint8_t> bytes; };
    auto good = MakeZip({{"a.txt", std::string(5000, 'a')}});
    // Cutting the archive in half drops its end, which is where the zip format keeps the central
    // directory.
    auto truncated = std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2);
    auto corrupt = good;
    corrupt[40] ^= 0xFF;  // inside the deflated data of the only entry
    // Each of these three byte strings gives an archive that lists nothing and finds nothing,
    // instead of failing when it is constructed.
    for (const Case& c : {Case{"empty", {}}, Case{"text", {'h', 'e', 'l', 'l', 'o'}}, Case{"truncated", truncated}}) {
        ZipArchive archive(c.bytes.data(), c.bytes.size());
        EXPECT_TRUE(archive.List().empty()) << c.what;
        EXPECT_FALSE(archive.Exists("a.txt")) << c.what;
        EXPECT_FALSE(archive.Read("a.txt").has_value()) << c.what;
    }
    // Only Read is checked here. Byte 40 lies in the entry data, so the entry is still listed, but
    // its contents fail to inflate.
    ZipArchive damaged(corrupt.data(), corrupt.size());
    EXPECT_FALSE(damaged.Read("a.txt").has_value()) << "a damaged entry must not be returned";
}

// Element and attribute names are matched without regard to case, but ids are exact: "Wnd_Install"
// falls back to itself. A Text without a value and an element that is not Text are both skipped,
// so they fall back too. An empty value is stored as the empty string.
TEST(LocaleTable, LooksUpAndFallsBackToTheId) {
    std::string xml =
        "<?xml version='1.0' encoding='utf-8'?>\n"
        "<locale>\n"
        "  <Text id='wnd_install' value='安装'/>\n"
        "  <TEXT ID='wnd_browser' VALUE='Browse'/>\n"     // names without regard to case
        "  <Text id='dup' value='first'/>\n"
        "  <Other id='skipped' value='x'/>\n"
        "  <Text id='no_value'/>\n"
        "  <Text id='dup' value='second'/>\n"             // the later one wins
        "  <Text id='empty' value=''/>\n"
        "</locale>\n";
    auto zip = MakeZip({{"locale/zh_CN.xml", xml}, {"locale/bad.xml", "<Locale><Text"}, {"locale/wrong.xml", "<Window/>"}});
    // SkinStore is one shared instance, so the archive set here stays in place for later tests
    // until it is reset at the end.
    uikit::SkinStore& skin = uikit::SkinStore::Instance();
    skin.SetArchive(zip.data(), zip.size());
    ASSERT_TRUE(skin.LoadLocale("locale/zh_CN.xml"));

    struct Case { const char* id; const char* text; };
    for (const Case& c : {Case{"wnd_install", "安装"}, Case{"wnd_browser", "Browse"}, Case{"dup", "second"},
                          Case{"skipped", "skipped"}, Case{"no_value", "no_value"}, Case{"empty", ""},
                          Case{"Wnd_Install", "Wnd_Install"}, Case{"wnd_title", "wnd_title"}})
        EXPECT_EQ(skin.Text(c.id), c.text) << c.id;

    // Each of these fails differently: a missing entry, unclosed XML, and a root that is not a
    // locale. Every failed load also empties the table loaded before it.
    for (const char* path : {"locale/missing.xml", "locale/bad.xml", "locale/wrong.xml"}) {
        EXPECT_FALSE(skin.LoadLocale(path)) << path;
        EXPECT_EQ(skin.Locale().Size(), 0u) << path;
        EXPECT_EQ(skin.Text("wnd_install"), "wnd_install") << path;
    }
    skin.SetArchive(nullptr, 0);
}

}  // namespace
