#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "TempFolder.h"
#include "UnixLinks.h"
#include "utils/FolderFiles.h"

namespace {

std::string ReadFile(const std::wstring& path) {
  minilib::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
  if (!file) return "<missing>";
  std::string content(4096, '\0');
  DWORD got = 0;
  ::ReadFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &got, nullptr);
  content.resize(got);
  return content;
}

std::string ReadHandle(HANDLE file) {
  std::string content(4096, '\0');
  DWORD got = 0;
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  ::ReadFile(file, content.data(), static_cast<DWORD>(content.size()), &got, nullptr);
  content.resize(got);
  return content;
}

void Write(HANDLE file, const std::string& text) {
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) << GetLastError();
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// What another user may plant under a name the elevated run uses.
enum class Plant { SymlinkToFile, SymlinkToFolder, HardLink, Folder };

struct Planted {
  bool made = false;
  std::wstring victimFile;    // must keep "victim"
  std::wstring victimFolder;  // must keep its "inside" file
};

Planted PlantAt(const TempFolder& temp, const std::wstring& cache, const std::wstring& name, Plant kind) {
  Planted planted;
  planted.victimFile = temp.Write(L"victim.txt", "victim");
  planted.victimFolder = temp.Path() + L"victim-folder";
  CreateDirectoryW(planted.victimFolder.c_str(), nullptr);
  temp.Write(L"victim-folder\\inside.txt", "inside");
  const std::wstring at = cache + name;
  switch (kind) {
    case Plant::SymlinkToFile:
      planted.made = CreateSymbolicLinkW(at.c_str(), planted.victimFile.c_str(), 0) != 0;
      break;
    case Plant::SymlinkToFolder:
      planted.made = CreateSymbolicLinkW(at.c_str(), planted.victimFolder.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) != 0;
      break;
    case Plant::HardLink:
      planted.made = CreateHardLinkW(at.c_str(), planted.victimFile.c_str(), nullptr) != 0;
      break;
    case Plant::Folder:
      planted.made = CreateDirectoryW(at.c_str(), nullptr) != 0;
      if (planted.made) {
        minilib::UniqueHandle inner(CreateFileW((at + L"\\planted.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                                                CREATE_ALWAYS, 0, nullptr));
      }
      break;
  }
  planted.made = planted.made && Exists(at);  // Wine may report success without a link
  return planted;
}

const char* Describe(Plant kind) {
  switch (kind) {
    case Plant::SymlinkToFile: return "symbolic link to a file";
    case Plant::SymlinkToFolder: return "symbolic link to a folder";
    case Plant::HardLink: return "hard link";
    case Plant::Folder: return "folder";
  }
  return "?";
}

void ExpectVictimsKept(const Planted& planted, const char* what) {
  EXPECT_EQ(ReadFile(planted.victimFile), "victim") << what;
  EXPECT_EQ(ReadFile(planted.victimFolder + L"\\inside.txt"), "inside") << what;
}

TEST(FolderFiles, CreatesWritesRenamesAndDeletesRelativeToTheFolder) {
  TempFolder temp(L"folder-files-plain");
  const std::wstring cache = temp.Path() + L"cache\\";
  ASSERT_TRUE(CreateDirectoryW(cache.c_str(), nullptr));
  utils::HeldFolder folder;
  ASSERT_EQ(utils::HoldFolder(cache, folder), static_cast<DWORD>(ERROR_SUCCESS));

  DWORD error = 0;
  EXPECT_FALSE(utils::OpenFileIn(folder, L"pkg.exe", utils::FileUse::Read, error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  {
    minilib::UniqueHandle partial = utils::CreateFileIn(folder, L"pkg.exe.partial", error);
    ASSERT_TRUE(partial) << error;
    Write(partial.Get(), "package");
    ASSERT_EQ(utils::RenameInto(folder, partial.Get(), L"pkg.exe"), static_cast<DWORD>(ERROR_SUCCESS));
  }
  EXPECT_FALSE(Exists(cache + L"pkg.exe.partial"));
  EXPECT_EQ(ReadFile(cache + L"pkg.exe"), "package");

  // A second file replaces the first under its name.
  {
    minilib::UniqueHandle partial = utils::CreateFileIn(folder, L"pkg.exe.partial", error);
    ASSERT_TRUE(partial) << error;
    Write(partial.Get(), "newer");
    ASSERT_EQ(utils::RenameInto(folder, partial.Get(), L"pkg.exe"), static_cast<DWORD>(ERROR_SUCCESS));
  }
  EXPECT_EQ(ReadFile(cache + L"pkg.exe"), "newer");

  {
    minilib::UniqueHandle existing = utils::OpenFileIn(folder, L"pkg.exe", utils::FileUse::Append, error);
    ASSERT_TRUE(existing) << error;
    EXPECT_EQ(ReadHandle(existing.Get()), "newer");
    ASSERT_EQ(utils::DeleteOpenFile(existing.Get(), cache + L"pkg.exe"), static_cast<DWORD>(ERROR_SUCCESS));
  }
  EXPECT_FALSE(Exists(cache + L"pkg.exe"));

  // Only names directly inside the folder.
  for (const wchar_t* name : {L"..\\victim.txt", L"sub/x", L"C:x", L""}) {
    EXPECT_FALSE(utils::CreateFileIn(folder, name, error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_NAME));
  }
}

// Whatever another user planted under a name is never read, written, cut or deleted
// through: opening it is refused, and creating or renaming onto the name replaces it.
TEST(FolderFiles, APlantedNameIsReplacedNeverFollowed) {
  for (Plant kind : {Plant::SymlinkToFile, Plant::SymlinkToFolder, Plant::HardLink, Plant::Folder}) {
    for (bool byRename : {false, true}) {
      TempFolder temp(L"folder-files-planted");
      const std::wstring cache = temp.Path() + L"cache\\";
      ASSERT_TRUE(CreateDirectoryW(cache.c_str(), nullptr));
      const Planted planted = PlantAt(temp, cache, L"pkg.exe", kind);
      if (!planted.made) {
        std::printf("[ SKIPPED  ] no %s could be made here\n", Describe(kind));
        continue;
      }
      utils::HeldFolder folder;
      ASSERT_EQ(utils::HoldFolder(cache, folder), static_cast<DWORD>(ERROR_SUCCESS));
      DWORD error = 0;
      for (utils::FileUse use : {utils::FileUse::Read, utils::FileUse::Append}) {
        EXPECT_FALSE(utils::OpenFileIn(folder, L"pkg.exe", use, error)) << Describe(kind);
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_CANT_ACCESS_FILE)) << Describe(kind);
      }
      if (byRename) {
        minilib::UniqueHandle partial = utils::CreateFileIn(folder, L"pkg.exe.partial", error);
        ASSERT_TRUE(partial) << error;
        Write(partial.Get(), "package");
        EXPECT_EQ(utils::RenameInto(folder, partial.Get(), L"pkg.exe"), static_cast<DWORD>(ERROR_SUCCESS))
            << Describe(kind);
      } else {
        minilib::UniqueHandle fresh = utils::CreateFileIn(folder, L"pkg.exe", error);
        ASSERT_TRUE(fresh) << Describe(kind) << " error " << error;
        Write(fresh.Get(), "package");
      }
      ExpectVictimsKept(planted, Describe(kind));
      minilib::UniqueHandle now = utils::OpenFileIn(folder, L"pkg.exe", utils::FileUse::Read, error);
      ASSERT_TRUE(now) << Describe(kind) << (byRename ? " by rename" : " by create") << " error " << error;
      EXPECT_EQ(ReadHandle(now.Get()), "package") << Describe(kind);
    }
  }
}

// The victims with-unix-links.sh puts beside its links.
Planted VictimsIn(const std::wstring& base) {
  Planted planted;
  planted.victimFile = base + L"victim.txt";
  planted.victimFolder = base + L"victim-folder";
  return planted;
}

TEST_F(FolderFilesUnixLinks, APlantedLinkIsReplacedNeverFollowed) {
  const Planted planted = VictimsIn(base);
  for (const wchar_t* kind : {L"file-link", L"folder-link"}) {
    for (bool byRename : {false, true}) {
      const std::wstring cache = base + kind + (byRename ? L"-rename" : L"-create") + L"\\cache\\";
      const std::string what = std::string(kind[1] == L'i' ? "file link" : "folder link") +
                               (byRename ? " by rename" : " by create");
      utils::HeldFolder folder;
      ASSERT_EQ(utils::HoldFolder(cache, folder), static_cast<DWORD>(ERROR_SUCCESS)) << what;
      DWORD error = 0;
      for (utils::FileUse use : {utils::FileUse::Read, utils::FileUse::Append}) {
        EXPECT_FALSE(utils::OpenFileIn(folder, L"pkg.exe", use, error)) << what;
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_CANT_ACCESS_FILE)) << what;
      }
      // Nothing under Win32 removes a Unix link to a folder (every call acts on its target):
      // the name is then refused, and the caller moves the whole folder aside.
      const bool removable = kind[1] == L'i';
      if (byRename) {
        minilib::UniqueHandle partial = utils::CreateFileIn(folder, L"pkg.exe.partial", error);
        ASSERT_TRUE(partial) << error;
        Write(partial.Get(), "package");
        EXPECT_EQ(utils::RenameInto(folder, partial.Get(), L"pkg.exe"),
                  static_cast<DWORD>(removable ? ERROR_SUCCESS : ERROR_CANT_ACCESS_FILE))
            << what;
      } else {
        minilib::UniqueHandle fresh = utils::CreateFileIn(folder, L"pkg.exe", error);
        EXPECT_EQ(error, static_cast<DWORD>(removable ? ERROR_SUCCESS : ERROR_CANT_ACCESS_FILE)) << what;
        if (fresh) Write(fresh.Get(), "package");
      }
      ExpectVictimsKept(planted, what.c_str());
      if (!removable) continue;
      minilib::UniqueHandle now = utils::OpenFileIn(folder, L"pkg.exe", utils::FileUse::Read, error);
      ASSERT_TRUE(now) << what << " error " << error;
      EXPECT_EQ(ReadHandle(now.Get()), "package") << what;
    }
  }
  utils::HeldFolder folder;
  EXPECT_EQ(utils::HoldFolder(base + L"held-link\\cache", folder), static_cast<DWORD>(ERROR_CANT_ACCESS_FILE));
}

// Emptying a folder never enters a link: a link to a file goes (the file stays), and a link
// to a folder that Wine cannot remove stays with the folders above it, its target untouched.
TEST_F(FolderFilesUnixLinks, RemovingAFolderNeverEntersALink) {
  const Planted planted = VictimsIn(base);
  utils::HeldFolder folder;
  ASSERT_EQ(utils::HoldFolder(base + L"tree", folder, true), static_cast<DWORD>(ERROR_SUCCESS));
  const bool removed = utils::RemoveHeldFolder(folder);
  ExpectVictimsKept(planted, "tree");
  EXPECT_FALSE(Exists(base + L"tree\\top.txt"));
  EXPECT_FALSE(Exists(base + L"tree\\sub\\deeper\\low.txt"));
  EXPECT_FALSE(Exists(base + L"tree\\sub\\file-link"));
  // Only the link to a folder may stay, and then the folders holding it.
  EXPECT_EQ(removed, !Exists(base + L"tree\\sub\\deeper\\folder-link"));
  EXPECT_EQ(removed, !Exists(base + L"tree"));
}

TEST(FolderFiles, RemovesAHeldFolderWithEverythingBelow) {
  TempFolder temp(L"folder-files-remove");
  const std::wstring tree = temp.Path() + L"tree";
  ASSERT_TRUE(CreateDirectoryW(tree.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((tree + L"\\sub").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((tree + L"\\sub\\empty").c_str(), nullptr));
  temp.Write(L"tree\\a.txt", "a");
  temp.Write(L"tree\\sub\\b.txt", "b");
  const std::wstring outside = temp.Write(L"outside.txt", "outside");
  ASSERT_TRUE(CreateHardLinkW((tree + L"\\sub\\second-name").c_str(), outside.c_str(), nullptr));
  utils::HeldFolder folder;
  ASSERT_EQ(utils::HoldFolder(tree, folder, true), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(utils::RemoveHeldFolder(folder));
  EXPECT_FALSE(Exists(tree));
  EXPECT_EQ(ReadFile(outside), "outside");
}

TEST(FolderFiles, ALinkIsNotHeldAsTheFolder) {
  TempFolder temp(L"folder-files-link");
  const std::wstring target = temp.Path() + L"elsewhere";
  ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
  const std::wstring link = temp.Path() + L"cache";
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) || !Exists(link)) {
    GTEST_SKIP() << "no symbolic link could be made here";
  }
  utils::HeldFolder folder;
  EXPECT_EQ(utils::HoldFolder(link, folder), static_cast<DWORD>(ERROR_CANT_ACCESS_FILE));
  EXPECT_EQ(utils::HoldFolder(temp.Write(L"file", "x"), folder), static_cast<DWORD>(ERROR_DIRECTORY));
}

}  // namespace
