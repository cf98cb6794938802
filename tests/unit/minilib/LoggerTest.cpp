/*
 * Tests Logger, which takes LogLines through Commit and has a writer put them in a file, and
 * LogRecord with the MLOG macros that build those lines. A line reads timestamp, tid, level,
 * module, file and function@line, then the UTF-8 message and CRLF. Stop adds an "End..." line and
 * drops later commits. An existing file is appended to, a large one is moved to .bak, and a name
 * or folder that is a link is not written through. Flush and Stop take a bounded wait and return
 * false if the writer misses it.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "minilib/Log.h"
#include "minilib/Logger.h"

namespace {

// Deletes the file and its .bak first, so output left by an earlier run cannot change the counts
// that follow.
std::wstring TempFile(const wchar_t* name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring path = std::wstring(temp) + name;
  DeleteFileW(path.c_str());
  DeleteFileW((path + L".bak").c_str());
  return path;
}

// Reads in binary so the CRLF endings reach the checks unchanged.
std::string ReadAll(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Splits on CRLF only. A final CRLF adds no empty entry: "a\r\nb\r\n" gives {"a", "b"}, while text
// without a final CRLF keeps its last piece.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Every wait on the writer is bounded, and generously: a loaded 2-core machine runs these
// under Wine.
constexpr unsigned kWaitMs = 30000;

// One line as a caller hands it over.
void Commit(minilib::Logger& logger, const std::wstring& message, int level = 1) {
  minilib::LogLine line;
  line.level = level;
  line.module = "Test";
  line.file = "LoggerTest.cpp";
  line.function = "Body";
  line.line = 7;
  line.threadId = 99;
  line.utcTime = minilib::UtcLogTime();
  line.message = message;
  logger.Commit(line);
}

// 100 numbered lines, one non-ASCII line and the end marker make 102 lines. The line committed
// after Stop must appear nowhere.
TEST(Logger, WritesLinesInOrderWithCrLfAndEndMarkerLast) {
  std::wstring path = TempFile(L"logger_order.log");
  {
    minilib::Logger logger(path);
    for (int i = 0; i < 100; ++i) Commit(logger, L"line " + std::to_wstring(i));
    Commit(logger, L"\u00fcml\u00e4ut \u4e2d");
    ASSERT_TRUE(logger.Stop(kWaitMs)) << "the writer did not end within 30 s";
    Commit(logger, L"after stop");  // dropped
  }
  std::string text = ReadAll(path);
  std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 102u);
  // The timestamp has milliseconds after a colon, and the captured number must equal each line's
  // index, so order is checked too.
  std::regex prefix(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3} \[tid=99\]\[Info\]\[Test\]\[LoggerTest\.cpp\]\[Body@7\] line (\d+)$)");
  for (int i = 0; i < 100; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, prefix)) << lines[i];
    EXPECT_EQ(m[1], std::to_string(i));
  }
  // The literal is the same characters as the wide message, encoded as UTF-8 bytes.
  EXPECT_NE(lines[100].find("\xC3\xBCml\xC3\xA4ut \xE4\xB8\xAD"), std::string::npos) << "message is UTF-8";
  EXPECT_TRUE(std::regex_match(lines[101], std::regex(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3} End\.\.\.$)")))
      << lines[101];
  EXPECT_EQ(text.find("after stop"), std::string::npos);
  // The end marker is itself ended by CRLF, so the file ends with one.
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

// More lines than the ring holds, from several threads at once, some longer than a record:
// the callers wait for room rather than drop, and each thread's lines keep their order.
TEST(Logger, ManyThreadsThroughAFullRingLoseAndReorderNothing) {
  // Every 50th line carries 500 extra characters. The threads are joined before Stop, so every
  // commit precedes the stop and none may be dropped.
  const std::wstring path = TempFile(L"mirel_logger_full_ring.log");
  constexpr int kThreads = 4;
  constexpr int kLines = 3000;
  {
    minilib::Logger logger(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&logger, t] {
        for (int i = 0; i < kLines; ++i) {
          std::wstring text = L"t" + std::to_wstring(t) + L" n" + std::to_wstring(i);
          if (i % 50 == 0) text += L" " + std::wstring(500, L'L');
          Commit(logger, text);
        }
      });
    }
    for (auto& th : threads) th.join();
    ASSERT_TRUE(logger.Stop(kWaitMs)) << "the writer did not end within 30 s";
  }
  std::vector<int> next(kThreads, 0);
  int outOfOrder = 0, cutLong = 0;
  for (const std::string& line : Lines(ReadAll(path))) {
    int t = -1, i = -1;
    const size_t at = line.find("] t");
    // Lines without the thread and number pattern, such as the end marker, are skipped.
    if (at == std::string::npos || std::sscanf(line.c_str() + at, "] t%d n%d", &t, &i) != 2) continue;
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    if (i != next[t]) ++outOfOrder;
    next[t] = i + 1;
    // A long line that lacks the full 500-character run was cut.
    if (i % 50 == 0 && line.find(std::string(500, 'L')) == std::string::npos) ++cutLong;
  }
  EXPECT_EQ(outOfOrder, 0);
  EXPECT_EQ(cutLong, 0);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLines) << "thread " << t;
}

// The part fills all but 3 characters of the record's buffer, so "bcdef" crosses its end. Narrow,
// wide and numeric inserts must still join in order.
TEST(LogRecord, KeepsAMessageLongerThanItsOwnBufferWhole) {
  minilib::LogRecord record(1, "Main", __FILE__, "f", 1);
  const std::wstring part(minilib::kLogRecordChars - 3, L'a');
  record << part << "bcdef" << L"\u00e9" << 12u;
  EXPECT_EQ(record.Message(), part + L"bcdef\u00e9" + L"12");
}

// The earlier line stays first, followed by the new line and the end marker: 3 lines.
TEST(Logger, AppendsToAnExistingFileOfTheSameName) {
  std::wstring path = TempFile(L"logger_append.log");
  {
    std::ofstream(std::filesystem::path(path), std::ios::binary) << "earlier\r\n";
    minilib::Logger logger(path);
    Commit(logger, L"later");
    ASSERT_TRUE(logger.Stop(kWaitMs)) << "the writer did not end within 30 s";
  }
  std::vector<std::string> lines = Lines(ReadAll(path));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "earlier");
}

// A stale .bak is planted first, so the test can show that rotation replaces it rather than
// keeping it.
TEST(Logger, RotatesPastEightMebibytesAndReplacesOldBak) {
  std::wstring path = TempFile(L"logger_rotate.log");
  std::ofstream(std::filesystem::path(path + L".bak"), std::ios::binary) << "stale bak";
  {
    minilib::Logger logger(path);
    const std::wstring chunk(1000, L'x');
    // ~9.6 MB, however the writer batches it: the size is checked after every batch.
    for (int i = 0; i < 8700; ++i) Commit(logger, chunk);
    // Flush waits until all 8700 lines are written. Only then can the .bak size show that rotation
    // happened during the run.
    ASSERT_TRUE(logger.Flush(kWaitMs)) << "the writer did not write 8700 lines within 30 s";
    EXPECT_GT(ReadAll(path + L".bak").size(), minilib::kLogRotateSize) << "rotated while running, not at stop";
    Commit(logger, L"after rotation");
    ASSERT_TRUE(logger.Stop(kWaitMs)) << "the writer did not end within 30 s";
  }
  std::string bak = ReadAll(path + L".bak");
  std::string current = ReadAll(path);
  EXPECT_GT(bak.size(), minilib::kLogRotateSize);
  EXPECT_EQ(bak.find("stale bak"), std::string::npos);
  // After rotation the current file holds only the later line and the end marker, far under 1 MiB.
  EXPECT_LT(current.size(), 1024u * 1024u);
  EXPECT_NE(current.find("after rotation"), std::string::npos);
  EXPECT_NE(current.find(" End..."), std::string::npos);
}

// A second name of another file planted under the log's name (the log folder is the
// user's own, the writer runs elevated): nothing is written through it, neither at the
// start nor at the end marker.
TEST(Logger, RefusesAHardLinkUnderItsName) {
  // Both names are one file, so any write through the log's name would change what the target
  // reads.
  std::wstring path = TempFile(L"logger_hardlink.log");
  const std::wstring target = TempFile(L"logger_hardlink_target.txt");
  std::ofstream(std::filesystem::path(target), std::ios::binary) << "not the log's";
  ASSERT_TRUE(CreateHardLinkW(path.c_str(), target.c_str(), nullptr)) << GetLastError();
  {
    minilib::Logger logger(path);
    Commit(logger, L"through the link");
    ASSERT_TRUE(logger.Stop(kWaitMs)) << "the writer did not end within 30 s";
  }
  EXPECT_EQ(ReadAll(target), "not the log's");
  EXPECT_EQ(ReadAll(path), "not the log's");  // the link is left as it was
}

// A symbolic link under the log's name is never followed to its target.
TEST(Logger, RefusesASymbolicLinkUnderItsName) {
  // The log's name is created as a symbolic link to another file. If the link cannot be made, the
  // test is skipped.
  std::wstring path = TempFile(L"logger_symlink.log");
  const std::wstring target = TempFile(L"logger_symlink_target.txt");
  std::ofstream(std::filesystem::path(target), std::ios::binary) << "not the log's";
  if (!CreateSymbolicLinkW(path.c_str(), target.c_str(), 0)) {
    GTEST_SKIP() << "no symbolic link could be made here, error " << GetLastError();
  }
  {
    minilib::Logger logger(path);
    Commit(logger, L"through the link");
    ASSERT_TRUE(logger.Stop(kWaitMs)) << "the writer did not end within 30 s";
  }
  EXPECT_EQ(ReadAll(target), "not the log's");
  // Removes the link itself, which the next run's TempFile would otherwise find.
  DeleteFileW(path.c_str());
}

// A link planted in place of the log's folder would carry the log into the folder it
// names: no log is written there, and the run goes on without one.
TEST(Logger, RefusesALinkInPlaceOfItsFolder) {
  // Both names are cleared first, so the directory link is made fresh each run.
  const std::wstring link = TempFile(L"logger_folder_link");
  const std::wstring target = TempFile(L"logger_folder_target");
  RemoveDirectoryW(link.c_str());
  std::filesystem::remove_all(std::filesystem::path(target));
  ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr)) << GetLastError();
  // The link must also resolve. Otherwise the target is removed and the test skipped, since
  // nothing could be tested through it.
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) ||
      GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
    RemoveDirectoryW(target.c_str());
    GTEST_SKIP() << "no symbolic link could be made here, error " << GetLastError();
  }
  {
    minilib::Logger logger(link + L"\\run.log");
    Commit(logger, L"through the folder link");
    ASSERT_TRUE(logger.Stop(kWaitMs)) << "the writer did not end within 30 s";
  }
  // The target folder must stay empty: no log was created through the link.
  EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(target)));
  RemoveDirectoryW(link.c_str());
  DeleteFileW(link.c_str());
  std::filesystem::remove_all(std::filesystem::path(target));
}

// A 32-bit unsigned value prints whole, a negative int keeps its sign, and a wide string converts
// its é.
TEST(LogRecord, FormatsInsertedValuesLeftToRight) {
  minilib::LogRecord record(1, "Main", __FILE__, "f", 1);
  record << "text " << 4294967295u << " " << -12 << " " << static_cast<unsigned long>(5) << " "
         << reinterpret_cast<const void*>(0x1234) << " " << std::wstring(L"w\u00e9");
  // A small address is padded to 8 hex digits, as 0x00001234.
  EXPECT_EQ(record.Message(), L"text 4294967295 -12 5 0x00001234 w\u00e9");
}

// A 64-bit address with 12 significant digits prints all 12, so the 8-digit padding is a minimum,
// not a cut.
TEST(LogRecord, WritesEveryDigitOfAnAddress) {
  minilib::LogRecord record(1, "Main", __FILE__, "f", 1);
  const auto address = static_cast<uintptr_t>(sizeof(void*) == 8 ? 0x00007FF612345678ull : 0x8765ABCDu);
  record << reinterpret_cast<const void*>(address);
  EXPECT_EQ(record.Message(), sizeof(void*) == 8 ? L"0x7FF612345678" : L"0x8765ABCD");
}

TEST(LogRecord, KeepsTheCallersLastError) {
  SetLastError(1234);
  // Building and committing a line must leave the thread's last error as the caller set it.
  MLOG_INFO("Test") << "value " << 1u;
  EXPECT_EQ(GetLastError(), 1234u);
}

}  // namespace

namespace {

// Through the real log call into the process's own log file.
TEST(LogRecord, ProcessLogClampsLevelsAndCutsModuleTag) {
  const std::string tag70(70, 't');
  // Level 0 is written as [Info] and level 7 as [Error], so levels below and above the range are
  // clamped to its ends.
  MLOG(0, "Levels") << "level zero";
  MLOG(7, "Levels") << "level seven";
  MLOG_WARN(tag70.c_str()) << "long tag";
  const std::wstring path = minilib::Logger::Instance().Path();
  EXPECT_NE(path.find(L"\\GameDownloadLog\\minilib_tests_"), std::wstring::npos);
  ASSERT_TRUE(minilib::Logger::Instance().Flush(kWaitMs)) << "the writer did not write 3 lines within 30 s";
  const std::string text = ReadAll(path);
  // The function field holds the full qualified name of the test body, not just "TestBody".
  EXPECT_NE(text.find("[Info][Levels][LoggerTest.cpp][{anonymous}::LogRecord_ProcessLogClampsLevelsAndCutsModuleTag_Test::TestBody@"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[Error][Levels]"), std::string::npos);
  // A 70-character tag appears as exactly 63 characters. No run of 64 may appear anywhere in the
  // file.
  EXPECT_NE(text.find("[Warn][" + std::string(63, 't') + "][LoggerTest.cpp]"), std::string::npos);
  EXPECT_EQ(text.find(std::string(64, 't')), std::string::npos);
}

}  // namespace

namespace {

// %TMP% longer than MAX_PATH: the path is built from all of it (Windows) or there is none
// (Wine refuses such a temp folder), never from a cut buffer or the current folder.
TEST(Logger, RunLogPathTakesATempFolderLongerThanMaxPath) {
  wchar_t saved[32768] = {};
  // TMP is saved and later restored. If it was unset, passing nullptr removes it again.
  const DWORD savedLength = GetEnvironmentVariableW(L"TMP", saved, 32768);
  const std::wstring longTemp = L"C:\\" + std::wstring(300, L'x') + L"\\";
  ASSERT_TRUE(SetEnvironmentVariableW(L"TMP", longTemp.c_str()));
  const std::wstring path = minilib::Logger::MakeRunLogPath();
  SetEnvironmentVariableW(L"TMP", savedLength ? saved : nullptr);
  if (!path.empty()) {
    // "GameDownloadLog\\" is 16 characters, so the prefix check covers the whole long folder plus
    // the log folder name.
    EXPECT_EQ(path.substr(0, longTemp.size() + 16), longTemp + L"GameDownloadLog\\");
    EXPECT_NE(path.find(L".log"), std::wstring::npos);
  }
  // No GameDownloadLog folder may appear under the current folder.
  EXPECT_EQ(GetFileAttributesW(L"GameDownloadLog"), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
