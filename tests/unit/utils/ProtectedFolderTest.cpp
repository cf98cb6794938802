#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <system_error>
#include <vector>

#include "TempFolder.h"
#include "minilib/UniqueHandle.h"
#include "utils/DirectoryTree.h"
#include "utils/FileMd5.h"
#include "utils/Md5.h"
#include "utils/ProtectedFolder.h"
#include "utils/VerifiedCopy.h"

namespace {

struct AllowedAce {
  std::wstring sid;  // as text: S-1-5-18 and so on
  ACCESS_MASK mask;
  BYTE flags;
};

struct Dacl {
  bool read = false;
  bool isProtected = false;
  std::vector<AllowedAce> aces;  // allowed ACEs only; anything else fails the read
};

Dacl ReadDacl(PSECURITY_DESCRIPTOR descriptor) {
  Dacl result;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl) return result;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  result.isProtected = (control & SE_DACL_PROTECTED) != 0;
  result.read = true;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* raw = nullptr;
    if (!GetAce(dacl, i, &raw) || static_cast<ACE_HEADER*>(raw)->AceType != ACCESS_ALLOWED_ACE_TYPE) {
      result.read = false;
      break;
    }
    auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);
    AllowedAce seen{L"", ace->Mask, ace->Header.AceFlags};
    wchar_t* text = nullptr;
    if (ConvertSidToStringSidW(&ace->SidStart, &text)) {
      seen.sid = text;
      LocalFree(text);
    }
    result.aces.push_back(seen);
  }
  return result;
}

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

constexpr BYTE kInherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
constexpr ACCESS_MASK kReadExecute = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;

// What the folders are created with and set to. Wine neither enforces nor keeps a folder's
// DACL (it reads back a default made from the Unix mode), so the descriptor itself is
// what is checked here.
TEST(ProtectedFolderSecurity, GrantsOnlySystemAndAdministratorsChangesAndInheritsNothing) {
  struct Case {
    utils::UsersMay users;
    std::vector<AllowedAce> expected;
  };
  const Case cases[] = {
      {utils::UsersMay::Nothing,
       {{L"S-1-5-18", FILE_ALL_ACCESS, kInherit},         // SYSTEM
        {L"S-1-5-32-544", FILE_ALL_ACCESS, kInherit}}},   // Administrators
      {utils::UsersMay::ReadAndRun,
       {{L"S-1-5-18", FILE_ALL_ACCESS, kInherit},
        {L"S-1-5-32-544", FILE_ALL_ACCESS, kInherit},
        {L"S-1-5-32-545", kReadExecute, kInherit}}},      // Users: read and run only
      {utils::UsersMay::ReadAndList,
       {{L"S-1-5-18", FILE_ALL_ACCESS, kInherit},
        {L"S-1-5-32-544", FILE_ALL_ACCESS, kInherit},
        {L"S-1-5-32-545", FILE_GENERIC_READ, kInherit}}},  // Users: read and list only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.users));
    utils::ProtectedFolderSecurity security(c.users);
    ASSERT_NE(security.Attributes(), nullptr);
    EXPECT_FALSE(security.Attributes()->bInheritHandle);
    const Dacl dacl = ReadDacl(security.Attributes()->lpSecurityDescriptor);
    ASSERT_TRUE(dacl.read);
    EXPECT_TRUE(dacl.isProtected) << "the parent's entries would be inherited";
    ASSERT_EQ(dacl.aces.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(dacl.aces[i].sid, c.expected[i].sid) << i;  // no other user or group is named
      EXPECT_EQ(dacl.aces[i].mask, c.expected[i].mask) << i;
      EXPECT_EQ(dacl.aces[i].flags, c.expected[i].flags) << i;
    }
  }
}

TEST(ProtectedFolder, MakesANewFolder) {
  TempFolder temp(L"protected");
  const std::wstring folder = temp.Path() + L"run";
  ASSERT_EQ(utils::CreateProtectedFolder(folder, utils::UsersMay::Nothing), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(utils::IsExistingDirectory(folder));
}

// Whoever made the name first may hold rights on it: an existing folder, file or link is
// never taken over, and is left as it was.
TEST(ProtectedFolder, RefusesANameThatIsTaken) {
  TempFolder temp(L"protected-taken");
  const std::wstring folder = temp.Path() + L"folder";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  temp.Write(L"folder\\inside", "kept");
  const std::wstring file = temp.Write(L"file", "planted");
  const std::wstring target = temp.Path() + L"elsewhere";
  ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
  const std::wstring link = temp.Path() + L"link";
  // Wine may report success without making the link: only a link that is there counts.
  const bool haveLink = CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) &&
                        GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;

  std::vector<std::wstring> taken = {folder, file};
  if (haveLink) taken.push_back(link);
  for (const std::wstring& name : taken) {
    EXPECT_EQ(utils::CreateProtectedFolder(name, utils::UsersMay::Nothing), static_cast<DWORD>(ERROR_ALREADY_EXISTS))
        << std::string(name.begin(), name.end());
  }
  EXPECT_EQ(utils::GetFileHexMd5(file), Wide(utils::Md5Hex(std::string("planted"))));
  EXPECT_EQ(utils::GetFileHexMd5(folder + L"\\inside"), Wide(utils::Md5Hex(std::string("kept"))));
  if (haveLink) RemoveDirectoryW(link.c_str());
}

TEST(ProtectedFolder, TreeMakesEveryMissingLevelAndAcceptsAnExistingOne) {
  TempFolder temp(L"protected-tree");
  const std::wstring existing = temp.Path() + L"Program Files";
  ASSERT_TRUE(CreateDirectoryW(existing.c_str(), nullptr));
  const std::wstring root = existing + L"\\Vendor\\Product\\";
  utils::CreateProtectedDirectoryTree(root);
  EXPECT_TRUE(utils::IsExistingDirectory(root));
  utils::CreateProtectedDirectoryTree(root);  // there already: nothing to do, no throw
  const std::wstring blocked = temp.Write(L"blocker", "a file where a level goes");
  EXPECT_THROW(utils::CreateProtectedDirectoryTree(blocked + L"\\below"), std::system_error);
}

TEST(CopyFileAndHash, HashesWhatItWroteAcrossBlockBoundaries) {
  TempFolder temp(L"copy");
  for (size_t size : {size_t(0), size_t(1), size_t(65536), size_t(65537), size_t(300001)}) {
    std::string content(size, '\0');
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    const std::wstring source = temp.Write(L"src" + std::to_wstring(size), content);
    const std::wstring target = temp.Path() + L"dst" + std::to_wstring(size);
    const auto md5 = utils::CopyFileAndHash(source, target);
    ASSERT_TRUE(md5.has_value()) << size;
    EXPECT_EQ(*md5, Wide(utils::Md5Hex(content))) << size;
    EXPECT_EQ(utils::GetFileHexMd5(target), *md5) << size;
  }
}

TEST(CopyFileAndHash, FailsWithoutTouchingAnExistingTargetOrMakingOne) {
  TempFolder temp(L"copy-fail");
  const std::wstring source = temp.Write(L"src", "package");
  const std::wstring taken = temp.Write(L"taken", "someone else's");
  const std::string takenMd5 = utils::Md5Hex(std::string("someone else's"));

  EXPECT_FALSE(utils::CopyFileAndHash(source, taken).has_value());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(utils::GetFileHexMd5(taken), Wide(takenMd5));

  const std::wstring target = temp.Path() + L"never";
  EXPECT_FALSE(utils::CopyFileAndHash(temp.Path() + L"missing", target).has_value());
  EXPECT_EQ(GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
