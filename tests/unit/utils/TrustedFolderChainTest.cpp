#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "TempFolder.h"
#include "UnixLinks.h"
#include "utils/FindHandle.h"
#include "utils/FolderTrustProbe.h"
#include "utils/TrustedFolderChain.h"

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The temp folder's drive root, and the rest of the test folder below it.
struct Split {
  std::wstring root;
  std::wstring rest;
};
Split SplitAtRoot(const std::wstring& path) { return {path.substr(0, 3), path.substr(3)}; }

TEST(TrustedFolderChain, MakesMissingLevelsKeepsTrustedOnesAndHoldsTheLeaf) {
  TempFolder temp(L"chain-make");
  const Split at = SplitAtRoot(temp.Path());
  utils::TrustedFolderChain chain;
  ASSERT_EQ(chain.Secure(at.root, at.rest + L"Temp\\Download\\Component\\", utils::UsersMay::ReadAndList),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(IsFolder(temp.Path() + L"Temp\\Download\\Component"));
  EXPECT_EQ(chain.Leaf().path, temp.Path() + L"Temp\\Download\\Component\\");
  // Held: the leaf cannot be renamed while the chain holds it.
  EXPECT_FALSE(MoveFileExW((temp.Path() + L"Temp\\Download\\Component").c_str(),
                           (temp.Path() + L"Temp\\Download\\Moved").c_str(), 0));

  temp.Write(L"Temp\\Download\\Component\\kept.bin", "kept");
  utils::TrustedFolderChain again;
  ASSERT_EQ(again.Secure(at.root, at.rest + L"Temp\\Download\\Component\\", utils::UsersMay::ReadAndList),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(Exists(temp.Path() + L"Temp\\Download\\Component\\kept.bin"));  // a trusted level is kept as it is

  // Given levels above the owned ones: checked, never made.
  utils::TrustedFolderChain given;
  EXPECT_EQ(given.Secure(temp.Path() + L"Missing\\", L"Component\\", utils::UsersMay::ReadAndList),
            static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(Exists(temp.Path() + L"Missing"));
  ASSERT_EQ(given.Secure(temp.Path() + L"Temp\\", L"Download\\Component\\", utils::UsersMay::ReadAndList),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(Exists(temp.Path() + L"Temp\\Download\\Component\\kept.bin"));
}

TEST(TrustedFolderChain, AFileInPlaceOfALevelIsMovedAsideAndTheLevelMadeAnew) {
  TempFolder temp(L"chain-file");
  const Split at = SplitAtRoot(temp.Path());
  ASSERT_TRUE(CreateDirectoryW((temp.Path() + L"Temp").c_str(), nullptr));
  temp.Write(L"Temp\\Download", "a file where a folder goes");
  utils::TrustedFolderChain chain;
  ASSERT_EQ(chain.Secure(at.root, at.rest + L"Temp\\Download\\", utils::UsersMay::ReadAndList),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(IsFolder(temp.Path() + L"Temp\\Download"));
  WIN32_FIND_DATAW found{};
  utils::UniqueFindHandle find(FindFirstFileW((temp.Path() + L"Temp\\Download.untrusted-*").c_str(), &found));
  ASSERT_TRUE(find) << "the file was not kept under a new name";
  EXPECT_EQ(found.nFileSizeLow, 26u);
}

TEST(TrustedFolderChain, ReplacingTheLeafLeavesANewEmptyFolder) {
  TempFolder temp(L"chain-leaf");
  const Split at = SplitAtRoot(temp.Path());
  utils::TrustedFolderChain chain;
  ASSERT_EQ(chain.Secure(at.root, at.rest + L"Cache\\", utils::UsersMay::ReadAndList), static_cast<DWORD>(ERROR_SUCCESS));
  temp.Write(L"Cache\\old.bin", "old");
  ASSERT_EQ(chain.ReplaceLeaf(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(IsFolder(temp.Path() + L"Cache"));
  EXPECT_FALSE(Exists(temp.Path() + L"Cache\\old.bin"));
  EXPECT_EQ(chain.Leaf().path, temp.Path() + L"Cache\\");

  // No owned level: the user's own folder is never moved.
  utils::TrustedFolderChain users;
  ASSERT_EQ(users.Secure(temp.Path() + L"Cache\\", L"", utils::UsersMay::ReadAndList), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(users.ReplaceLeaf(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(IsFolder(temp.Path() + L"Cache"));
}

TEST(TrustedFolderChain, CheckExistingNamesTheFirstLevelThatFails) {
  TempFolder temp(L"chain-check");
  std::wstring why;
  EXPECT_EQ(utils::TrustedFolderChain::CheckExisting(temp.Path(), why), static_cast<DWORD>(ERROR_SUCCESS)) << why;
  EXPECT_EQ(utils::TrustedFolderChain::CheckExisting(temp.Path() + L"gone\\x\\", why),
            static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(why, temp.Path() + L"gone: it does not exist");
  EXPECT_EQ(utils::TrustedFolderChain::CheckExisting(L"\\\\server\\share\\", why), static_cast<DWORD>(ERROR_BAD_PATHNAME));
}

// A Unix symbolic link at a level (how another user's link shows under Wine, planted by
// tests/wine/with-unix-links.sh): never followed. Wine renames a link's target through any
// handle or name, so there the level is refused rather than moved aside.
TEST_F(FolderFilesUnixLinks, ALinkAtALevelIsNeverFollowed) {
  utils::TrustedFolderChain chain;
  const DWORD error = chain.Secure(base, L"held-link\\cache\\inner\\", utils::UsersMay::ReadAndList);
  EXPECT_TRUE(error == ERROR_SUCCESS || error == ERROR_CANT_ACCESS_FILE) << error;
  EXPECT_FALSE(Exists(base + L"victim-folder\\inner"));
  EXPECT_TRUE(Exists(base + L"victim-folder\\inside.txt"));
  std::wstring why;
  EXPECT_EQ(utils::TrustedFolderChain::CheckExisting(base + L"held-link\\cache\\", why),
            static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_NE(why.find(L"reparse point"), std::wstring::npos);
}

}  // namespace
