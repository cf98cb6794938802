#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "utils/LaunchProgram.h"
#include "utils/RunProgram.h"

namespace {

std::wstring Cmd() {
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  return std::wstring(system) + L"\\cmd.exe";
}

TEST(LaunchProgram, WaitsAndReturnsTheFullExitCode) {
  struct Case {
    const wchar_t* parameters;
    uint32_t exitCode;
  } cases[] = {{L"/c exit 0", 0}, {L"/c exit 1000", 1000}, {L"/c exit 3", 3}};
  for (const Case& c : cases) {
    uint32_t code = 12345;
    EXPECT_TRUE(utils::LaunchProgram(Cmd(), c.parameters, true, &code)) << c.parameters;
    EXPECT_EQ(code, c.exitCode) << c.parameters;
  }
}

TEST(LaunchProgram, MissingProgramFailsAndLeavesExitCode) {
  uint32_t code = 777;
  EXPECT_FALSE(utils::LaunchProgram(L"C:\\no\\such\\program.exe", L"", true, &code));
  EXPECT_EQ(code, 777u);
}

// The direct start: full exit codes, the working folder given to the child alone, and
// the program file as the application name (a bare name is not searched for).
TEST(RunProgramAndWait, RunsInTheGivenFolderAndLeavesOursAlone) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + L"run-program-test";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring marker = folder + L"\\here.txt";
  DeleteFileW(marker.c_str());
  wchar_t before[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, before);

  uint32_t code = 12345;
  ASSERT_TRUE(utils::RunProgramAndWait(Cmd(), L"/c echo x> here.txt& exit 1000", true, folder, &code));
  EXPECT_EQ(code, 1000u);
  EXPECT_NE(GetFileAttributesW(marker.c_str()), INVALID_FILE_ATTRIBUTES);
  wchar_t after[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, after);
  EXPECT_STREQ(after, before);
  DeleteFileW(marker.c_str());
  RemoveDirectoryW(folder.c_str());
}

TEST(RunProgramAndWait, MissingOrBareProgramFailsAndLeavesExitCode) {
  for (const wchar_t* file : {L"C:\\no\\such\\program.exe", L"cmd.exe"}) {
    uint32_t code = 777;
    EXPECT_FALSE(utils::RunProgramAndWait(file, L"/c exit 0", true, L"", &code)) << file;
    EXPECT_EQ(code, 777u) << file;
  }
}

}  // namespace
