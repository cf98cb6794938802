/*
 * Tests how the install queue is built and vetted. It covers which component ids the channel
 * switches enable and in what order, how each id takes its record from the channel map before the
 * defaults, and which queued records FindQueuedItemFault refuses. It also covers the helpers that
 * compare digests, build download and install folders, name the installer and choose its
 * arguments. Valid gives a complete launcher record that each fault case alters in one field, so a
 * changed outcome points at that field.
 */
#include <gtest/gtest.h>

#include "component/ComponentTypes.h"
#include "component/InstallQueue.h"

namespace {

// Fills only id and name, which is enough to tell which map a queued entry came from.
ComponentItem Named(int32_t id, const wchar_t* name) {
  ComponentItem item;
  item.id = id;
  item.name = name;
  return item;
}

// Every field FindQueuedItemFault checks is filled so the unchanged record passes. The hash is 32
// hex digits in mixed case, and the registry key is the one accepted for id 7.
ComponentItem Valid() {
  ComponentItem item;
  item.id = 7;
  item.name = L"shoplet.exe";
  item.url = L"https://localhost:28443/shoplet.exe";
  item.hash = L"0123456789ABCDEF0123456789abcdef";
  item.localaddpath = L"Shoplet";
  item.writePathToRegKey = L"Software\\Corvane\\Varnet\\Shoplet";
  return item;
}

TEST(InstallQueue, AllSwitchesGiveTheProcessingOrder) {
  config::ChannelParams all;
  // installMarket is left at its default here. Id 7 still appears because the default
  // ChannelParams already enables it, as the last assertion shows.
  all.installUI = all.installVDI = all.installVDI71 = all.installRootfs = all.installMarrow = true;
  // The order is the processing order, not ascending id: 7 comes first and 2 comes last.
  EXPECT_EQ(EnabledComponentIds(all), (std::vector<int32_t>{7, 1, 3, 8, 10, 2}));
  config::ChannelParams none = all;
  none.installMarket = none.installUI = none.installVDI = none.installVDI71 = none.installRootfs =
      none.installMarrow = false;
  // Once every switch is cleared, including the launcher's, nothing is queued.
  EXPECT_TRUE(EnabledComponentIds(none).empty());
  // The program's own defaults: the launcher only.
  EXPECT_EQ(EnabledComponentIds(config::ChannelParams{}), std::vector<int32_t>{7});
}

TEST(InstallQueue, ChannelEntryOverDefaultAndBlankForAMissingId) {
  ComponentItemMap defaults = {{7, Named(7, L"default-7")}, {1, Named(1, L"default-1")}};
  ComponentItemMap channel = {{1, Named(1, L"channel-1")}, {3, Named(3, L"channel-only-not-enabled")}};
  // Id 3 is in the channel map but not requested, so it must not appear. Id 10 is in neither map.
  auto queue = BuildInstallQueue({7, 1, 10}, channel, defaults);
  ASSERT_EQ(queue.size(), 3u);
  EXPECT_EQ(queue[0].name, L"default-7");
  EXPECT_EQ(queue[1].name, L"channel-1");
  // A missing id still takes its slot as a default-constructed record with id -1 and an empty url.
  // The queue therefore has one entry per requested id.
  EXPECT_EQ(queue[2].id, -1);  // blank record
  EXPECT_TRUE(queue[2].url.empty());
  // The defaults map ends up holding id 10, which it did not hold before the call; the lookup of a
  // missing id inserts into it.
  EXPECT_EQ(defaults.count(10), 1u);
}

TEST(FindQueuedItemFault, RejectsBlankAndPathEscapingRecords) {
  // The cases encode these rules. The name may hold no slash, backslash, colon or parent step. The
  // hash must be 32 hex digits. A sha256, when set, must be exactly 64 hex digits in either case.
  // The registry key must equal the id's own key, ignoring case, with no trailing separator.
  // localaddpath may be empty or nested, but not absolute, UNC, drive-prefixed or holding a parent
  // step with either separator.
  struct Case {
    const char* what;
    void (*change)(ComponentItem&);
    bool fault;
  } cases[] = {
      {"valid", [](ComponentItem&) {}, false},
      {"empty localaddpath", [](ComponentItem& i) { i.localaddpath.clear(); }, false},
      {"nested localaddpath", [](ComponentItem& i) { i.localaddpath = L"a\\b.c\\d"; }, false},
      {"blank record", [](ComponentItem& i) { i = ComponentItem(); }, true},
      {"no url", [](ComponentItem& i) { i.url.clear(); }, true},
      {"no name", [](ComponentItem& i) { i.name.clear(); }, true},
      {"no hash", [](ComponentItem& i) { i.hash.clear(); }, true},
      {"short hash", [](ComponentItem& i) { i.hash.pop_back(); }, true},
      {"non-hex hash", [](ComponentItem& i) { i.hash[0] = L'g'; }, true},
      {"sha256 in mixed case", [](ComponentItem& i) { i.sha256 = std::wstring(32, L'a') + std::wstring(32, L'F'); },
       false},
      {"sha256 one digit short", [](ComponentItem& i) { i.sha256 = std::wstring(63, L'0'); }, true},
      {"sha256 one digit long", [](ComponentItem& i) { i.sha256 = std::wstring(65, L'0'); }, true},
      {"sha256 not hex", [](ComponentItem& i) { i.sha256 = std::wstring(63, L'0') + L'g'; }, true},
      {"an MD5 as sha256", [](ComponentItem& i) { i.sha256 = i.hash; }, true},
      {"no registry key", [](ComponentItem& i) { i.writePathToRegKey.clear(); }, true},
      {"own key in another case", [](ComponentItem& i) { i.writePathToRegKey = L"SOFTWARE\\corvane\\VARNET\\shoplet"; },
       false},
      {"another component's key", [](ComponentItem& i) { i.writePathToRegKey = L"Software\\Corvane\\Varnet\\UI"; },
       true},
      {"a key elsewhere", [](ComponentItem& i) { i.writePathToRegKey = L"Software\\Classes\\exefile"; }, true},
      {"own key with a trailing separator",
       [](ComponentItem& i) { i.writePathToRegKey = L"Software\\Corvane\\Varnet\\Shoplet\\"; }, true},
      {"own key of another id", [](ComponentItem& i) { i.id = 1; }, true},
      {"unknown id", [](ComponentItem& i) { i.id = 99; }, true},
      {"name with backslash", [](ComponentItem& i) { i.name = L"..\\evil.exe"; }, true},
      {"name with slash", [](ComponentItem& i) { i.name = L"a/evil.exe"; }, true},
      {"name with stream colon", [](ComponentItem& i) { i.name = L"a.exe:x"; }, true},
      {"name ..", [](ComponentItem& i) { i.name = L".."; }, true},
      {"absolute localaddpath", [](ComponentItem& i) { i.localaddpath = L"\\Windows"; }, true},
      {"UNC localaddpath", [](ComponentItem& i) { i.localaddpath = L"\\\\server\\share"; }, true},
      {"drive localaddpath", [](ComponentItem& i) { i.localaddpath = L"C:\\Windows"; }, true},
      {"drive-relative localaddpath", [](ComponentItem& i) { i.localaddpath = L"C:x"; }, true},
      {"dot-dot localaddpath", [](ComponentItem& i) { i.localaddpath = L"Shoplet\\..\\..\\x"; }, true},
      {"dot-dot at the end", [](ComponentItem& i) { i.localaddpath = L"Shoplet/.."; }, true},
  };
  for (const Case& c : cases) {
    // A fresh valid record per case keeps one case's change from leaking into the next.
    ComponentItem item = Valid();
    c.change(item);
    // Only whether the returned text is empty is checked, not its wording.
    EXPECT_EQ(!FindQueuedItemFault(item).empty(), c.fault) << c.what;
  }
}

TEST(InstallQueue, HashesCompareWithoutCase) {
  // Letter case is ignored.
  EXPECT_TRUE(HashesEqual(L"0123456789ABCDEF0123456789ABCDEF", L"0123456789abcdef0123456789abcdef"));
  EXPECT_FALSE(HashesEqual(L"0123456789abcdef0123456789abcdef", L"0123456789abcdef0123456789abcde0"));
  // An empty digest never equals a full one.
  EXPECT_FALSE(HashesEqual(L"", L"d41d8cd98f00b204e9800998ecf8427e"));
}

TEST(InstallQueue, FoldersAndInstallerArguments) {
  ComponentItem item = Valid();
  // localaddpath is appended to the temp path, which already ends in a backslash, and a trailing
  // backslash is added.
  EXPECT_EQ(DownloadFolderFor(L"C:\\Temp\\", item), L"C:\\Temp\\Shoplet\\");
  // The install folder gets no trailing backslash.
  EXPECT_EQ(InstallFolderFor(L"C:\\Program Files\\FelwickAssistant\\", item),
            L"C:\\Program Files\\FelwickAssistant\\Shoplet");
  // A separator is inserted when the base lacks one, so a typed path and a picked one give the
  // same shape.
  EXPECT_EQ(InstallFolderFor(L"D:\\NewFolder\\Sub", item), L"D:\\NewFolder\\Sub\\Shoplet");  // typed, no backslash
  // The installer is the download folder plus a Setup subfolder and a fixed file name.
  EXPECT_EQ(InstallerFor(L"C:\\Temp\\Shoplet\\"), L"C:\\Temp\\Shoplet\\Setup\\Zedud.exe");

  // Only the launcher, with an empty package name and no market icon requested, gets the flag that
  // suppresses the desktop icon. Every other row here passes no arguments.
  struct Case {
    int32_t id;
    bool pkgNameEmpty;
    bool createMarketIcon;
    const wchar_t* arguments;
  } cases[] = {
      {kComponentShoplet, true, false, L"-nodesktopIcon"},
      {kComponentShoplet, true, true, L""},
      {kComponentShoplet, false, false, L""},
      {kComponentUI, true, false, L""},
      {kComponentMarrow, true, false, L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InstallerArguments(c.id, c.pkgNameEmpty, c.createMarketIcon), c.arguments) << c.id;
  }
  // A package exit code of 1000 counts as success and becomes 0. Other codes pass through, so 1
  // stays 1.
  EXPECT_EQ(NormalizePackageExitCode(1000), 0u);
  EXPECT_EQ(NormalizePackageExitCode(1), 1u);
}

}  // namespace
