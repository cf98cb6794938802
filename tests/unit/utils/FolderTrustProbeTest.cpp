#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "TempFolder.h"
#include "utils/FolderTrustProbe.h"
#include "utils/ProtectedFolder.h"

namespace {

std::string Describe(const utils::FolderFacts& facts) {
  std::string text = "owner " + facts.ownerText + (facts.daclProtected ? " protected" : "") + " DACL";
  for (const utils::FolderAce& ace : facts.dacl) {
    char line[64];
    std::snprintf(line, sizeof line, " (%s 0x%08x flags 0x%02x ", ace.type == utils::AceType::Allow ? "A" : "D",
                  static_cast<unsigned>(ace.mask), static_cast<unsigned>(ace.flags));
    text += line + ace.whoText + ")";
  }
  return text;
}

// A folder this program made for itself reads back as trusted, with the running user,
// SYSTEM and Administrators recognised; so does one made with the protected descriptor.
TEST(FolderTrustProbe, FoldersTheProgramMadeAreTrusted) {
  TempFolder temp(L"trust-probe");
  const std::wstring plain = temp.Path() + L"plain";
  ASSERT_TRUE(CreateDirectoryW(plain.c_str(), nullptr));
  const std::wstring guarded = temp.Path() + L"guarded";
  ASSERT_EQ(utils::CreateProtectedFolder(guarded, utils::UsersMay::Nothing), static_cast<DWORD>(ERROR_SUCCESS));
  for (const std::wstring& path : {plain, guarded}) {
    minilib::UniqueHandle handle = utils::OpenFolderLevel(path);
    ASSERT_TRUE(handle) << GetLastError();
    utils::FolderFacts facts;
    ASSERT_TRUE(utils::ReadFolderFacts(handle.Get(), path, facts));
    const utils::FolderVerdict verdict = utils::JudgeFolderLevel(facts);
    EXPECT_TRUE(verdict.trusted) << verdict.reason << "; " << Describe(facts);
    EXPECT_FALSE(facts.isReparsePoint);
    std::printf("%ls: %s\n", path.c_str(), Describe(facts).c_str());
  }
}

TEST(FolderTrustProbe, ALinkReadsAsAReparsePoint) {
  TempFolder temp(L"trust-probe-link");
  const std::wstring target = temp.Path() + L"elsewhere";
  ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
  const std::wstring link = temp.Path() + L"link";
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) ||
      GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "no symbolic link could be made here";
  }
  minilib::UniqueHandle handle = utils::OpenFolderLevel(link);
  ASSERT_TRUE(handle) << GetLastError();
  utils::FolderFacts facts;
  ASSERT_TRUE(utils::ReadFolderFacts(handle.Get(), link, facts));
  EXPECT_TRUE(facts.isReparsePoint);
  EXPECT_FALSE(utils::JudgeFolderLevel(facts).trusted);
  handle.Reset();
  RemoveDirectoryW(link.c_str());
}

}  // namespace
