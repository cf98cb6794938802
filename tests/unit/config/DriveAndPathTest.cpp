/*
 * Tests the config helpers that pick a default drive and derive folders from it. They cover the
 * drive choice from a bitmask of present letters and a probe, the default and stored temp paths,
 * and the split of a download folder into a user-given base and program-owned levels. They also
 * cover the chain of every folder level in a path, and run-folder names whose owner number can be
 * parsed back.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/ConfigPaths.h"
#include "config/DriveChoice.h"

namespace {

// Bit n stands for letter A plus n, so "CD" gives bits 2 and 3, value 12. Only upper-case letters
// give valid shifts.
uint32_t Mask(const std::wstring& letters) {
  uint32_t mask = 0;
  for (wchar_t c : letters) mask |= 1u << (c - L'A');
  return mask;
}

TEST(DriveChoice, LastQualifyingLetterFromCToZWins) {
  struct Case {
    const wchar_t* present;
    const wchar_t* qualifying;
    wchar_t expected;
  };
  // Among present letters from C to Z, the last one whose probe passes wins. When none passes, the
  // result is A, even if C is present.
  const Case cases[] = {
      {L"CD", L"CD", L'D'},
      {L"CDE", L"CD", L'D'},   // E (USB, read-only, ...) fails its probe
      {L"CDZ", L"CDZ", L'Z'},
      {L"C", L"", L'A'},       // none qualifies: A, not C
      {L"", L"", L'A'},
      {L"ABC", L"ABC", L'C'},  // A and B are never candidates
      {L"AB", L"AB", L'A'},
  };
  for (const Case& c : cases) {
    std::set<wchar_t> probed;
    std::wstring qualifying = c.qualifying;
    // The probe records every letter it is asked about so the loop below can check which letters
    // were tried.
    wchar_t letter = config::ChooseDefaultDriveLetter(Mask(c.present), [&](wchar_t l) {
      probed.insert(l);
      return qualifying.find(l) != std::wstring::npos;
    });
    EXPECT_EQ(letter, c.expected) << c.present;
    EXPECT_EQ(probed.count(L'A') + probed.count(L'B'), 0u);
    // A letter missing from the mask must never be probed.
    for (wchar_t l : probed) EXPECT_NE(std::wstring(c.present).find(l), std::wstring::npos);  // only present letters
  }
  EXPECT_EQ(config::DriveRoot(L'D'), L"D:\\");
}

TEST(ConfigPaths, DefaultsArePlainConcatenationOnTheDrive) {
  // The fixed subfolders are appended to the root as given, with no check of the drive.
  EXPECT_EQ(config::DefaultTempPath(L"D:\\"), L"D:\\Temp\\FelwickDownload\\Component\\");
  EXPECT_EQ(config::DefaultInstallPath(L"A:\\"), L"A:\\Program Files\\FelwickAssistant\\");
}

TEST(ConfigPaths, StoredTempPathIsTakenOnlyWhenAbsoluteAndLocal) {
  struct Case {
    const wchar_t* stored;
    std::optional<std::wstring> usable;
  } cases[] = {
      {L"D:\\dl", L"D:\\dl\\"},             // gets its trailing backslash
      {L"d:\\dl\\", L"d:\\dl\\"},
      {L"C:\\", L"C:\\"},
      {L"\\\\server\\share\\dl", std::nullopt},  // UNC
      {L"\\\\?\\C:\\dl", std::nullopt},          // long-path prefix
      {L"\\\\.\\C:\\dl", std::nullopt},          // device
      {L"dl\\", std::nullopt},                 // relative
      {L"C:dl", std::nullopt},                   // relative to the drive's current folder
      {L"\\dl", std::nullopt},                 // relative to the current drive
      {L"C:/dl", std::nullopt},
      {L"1:\\dl", std::nullopt},
      {L"", std::nullopt},
  };
  // Only a letter, a colon and a backslash are accepted as a start. A missing trailing backslash
  // is added; UNC, prefixed, relative, forward-slash and empty paths give no value.
  for (const Case& c : cases) EXPECT_EQ(config::UsableTempPath(c.stored), c.usable) << c.stored;
}

// Only the default folder's levels are the program's to protect or move aside; a folder the
// user named stays theirs, whatever it resembles.
TEST(ConfigPaths, DownloadFolderSplitsIntoGivenAndOwnedLevels) {
  struct Case {
    const wchar_t* tempPath;
    const wchar_t* base;
    const wchar_t* owned;
  } cases[] = {
      {L"D:\\Temp\\FelwickDownload\\Component\\", L"D:\\", L"Temp\\FelwickDownload\\Component\\"},
      {L"c:\\temp\\felwickdownload\\component\\", L"c:\\", L"temp\\felwickdownload\\component\\"},
      {L"D:\\dl\\", L"D:\\dl\\", L""},
      {L"D:\\x\\Temp\\FelwickDownload\\Component\\", L"D:\\x\\Temp\\FelwickDownload\\Component\\", L""},
      {L"D:\\Temp\\FelwickDownload\\", L"D:\\Temp\\FelwickDownload\\", L""},
      {L"1:\\Temp\\FelwickDownload\\Component\\", L"1:\\Temp\\FelwickDownload\\Component\\", L""},
  };
  for (const Case& c : cases) {
    // The three default levels directly under a drive root are owned, matched without case. The
    // same levels under a subfolder, only two of them, or a non-letter drive leave the whole path
    // as base.
    const config::DownloadFolderParts parts = config::SplitDownloadFolder(c.tempPath);
    EXPECT_EQ(parts.base, c.base) << c.tempPath;
    EXPECT_EQ(parts.owned, c.owned) << c.tempPath;
  }
}

TEST(ConfigPaths, FolderChainListsEveryLevelOutermostFirst) {
  using Chain = std::vector<std::wstring_view>;
  // The drive root itself is never a level, and a trailing backslash is dropped.
  EXPECT_EQ(config::FolderChain(L"D:\\a\\b\\"), (Chain{L"D:\\a", L"D:\\a\\b"}));
  EXPECT_EQ(config::FolderChain(L"D:\\a\\b"), (Chain{L"D:\\a", L"D:\\a\\b"}));
  EXPECT_EQ(config::FolderChain(L"D:\\"), Chain{});
  // A doubled backslash does not make an empty level; it stays inside the view.
  EXPECT_EQ(config::FolderChain(L"D:\\a\\\\b\\"), (Chain{L"D:\\a", L"D:\\a\\\\b"}));
  // A long-path prefix with its drive, or a UNC server and share, counts as the root and gives no
  // level of its own.
  EXPECT_EQ(config::FolderChain(L"\\\\?\\D:\\a\\"), (Chain{L"\\\\?\\D:\\a"}));
  EXPECT_EQ(config::FolderChain(L"\\\\srv\\share\\x\\"), (Chain{L"\\\\srv\\share\\x"}));
  EXPECT_EQ(config::FolderChain(L"\\\\srv"), Chain{});
}

// One view per level, not one copy: 40,000 levels stay a few hundred kilobytes.
TEST(ConfigPaths, FolderChainOfAVeryDeepPathStaysSmall) {
  std::wstring path = L"D:";
  for (int i = 0; i < 40000; ++i) path += L"\\a";
  const auto chain = config::FolderChain(path);
  ASSERT_EQ(chain.size(), 40000u);
  EXPECT_EQ(chain.front(), L"D:\\a");
  EXPECT_EQ(chain.back(), path);
  // The last view points into path itself, so the views are not copies and path must outlive
  // chain.
  EXPECT_EQ(chain.back().data(), path.data());
}

TEST(ConfigPaths, RunFolderNameCarriesItsOwnerAndNothingElseIsTakenForOne) {
  // The owner is written as 8 lower-case hex digits and the second number as 16, both zero-padded:
  // 0x1a2b becomes 00001a2b.
  EXPECT_EQ(config::RunFolderName(0x1a2b, 0x0123456789abcdefull), L"MirelRun-00001a2b-0123456789abcdef");
  // The round trip holds at the largest values tried and at zero.
  EXPECT_EQ(config::RunFolderOwner(config::RunFolderName(0xfffffffc, ~0ull)), 0xfffffffcu);
  EXPECT_EQ(config::RunFolderOwner(config::RunFolderName(0, 0)), 0u);

  // Left-overs are removed with administrator rights: only this exact form counts as ours.
  const wchar_t* const notOurs[] = {
      L"",
      L"MirelRun-",
      L"MirelRun-00001a2b-0123456789abcde",     // one digit short
      L"MirelRun-00001a2b-0123456789abcdef0",   // one too many
      L"MirelRun-00001A2B-0123456789abcdef",    // upper case is never written
      L"MirelRun-00001a2b_0123456789abcdef",
      L"mirelrun-00001a2b-0123456789abcdef",
      L"MirelRun-00001a2b-0123456789abcdeg",
      L"MirelRun-0001a2b--0123456789abcdef",
      L"XMirelRun-00001a2b-0123456789abcde",
      L"MirelRun-00001a2b-0123456789abcd\f",
  };
  // Any change in length, case, separator, prefix or digit gives no owner.
  for (const wchar_t* name : notOurs) EXPECT_EQ(config::RunFolderOwner(name), std::nullopt) << name;
}

}  // namespace
