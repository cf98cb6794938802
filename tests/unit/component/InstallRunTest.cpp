// The install run over scripted edges: for each step that can fail, the error code the run
// ends with, the usage reports in order, the stop message, and what the observer heard;
// and the whole run when nothing fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "component/InstallError.h"
#include "component/InstallRun.h"
#include "minilib/Log.h"
#include "minilib/LogSink.h"
#include "tests/helpers/FakeInstallEdges.h"

namespace {

// The digest the list announces, narrow for building the XML and wide for scripting cached or
// fetched files that match it. kOtherHash never matches it.
constexpr char kHash[] = "0123456789abcdef0123456789abcdef";
constexpr wchar_t kHashWide[] = L"0123456789abcdef0123456789abcdef";
constexpr wchar_t kOtherHash[] = L"ffffffffffffffffffffffffffffffff";

// Builds one Item for id 7 with filesize 10. extra is inserted as further attributes just before
// the element closes. Failure cases rewrite this text in place to break a single attribute.
std::string ListWith(const std::string& extra = "") {
  return std::string("<list><Item id=\"7\" name=\"shoplet.exe\" localaddpath=\"Shoplet\" ") +
         "writePathToRegKey=\"Software\\Corvane\\Varnet\\Shoplet\" DL_ID=\"1\" hash=\"" + kHash +
         "\" filesize=\"10\" url=\"https://localhost:28443/p/shoplet.exe\" version=\"1.0.0.1\" " + extra +
         "/></list>";
}

struct LoggedLine {
  int level;
  std::string module;
  std::string message;
};

// Every log line of the run, as the log would carry it.
class LogCapture {
 public:
  // The hook captures this, so lines are kept only while the capture object lives. Messages are
  // narrowed so they compare against plain string literals.
  LogCapture() {
    minilib::log_sink::SetCapture([this](const minilib::LogLine& line) {
      lines.push_back({line.level, std::string(line.module), FakeInstallEdges::Narrow(std::wstring(line.message))});
    });
  }
  // Clearing the hook here keeps a later log line from writing into a destroyed object.
  ~LogCapture() { minilib::log_sink::SetCapture(nullptr); }
  // Level, module and message must all match exactly; a message that differs only in a trailing
  // period does not count.
  bool Has(int level, const std::string& module, const std::string& message) const {
    for (const LoggedLine& line : lines) {
      if (line.level == level && line.module == module && line.message == message) return true;
    }
    return false;
  }
  std::vector<LoggedLine> lines;
};

struct Outcome {
  // -1 lies outside the code table, so a run that never reports a code fails every expectation.
  int32_t code = -1;
  InstallStage stage = StageIdle;
  FakeInstallEdges edges;
  RecordingObserver observer;
  // Declared last, so it is built after the edges and observer and torn down before them.
  LogCapture log;
};

// The launcher alone, not installed yet, into "D:\Games".
InstallSettings ShopletSettings() {
  InstallSettings settings;
  settings.enabledIds = {7};
  settings.tempPath = L"C:\\Temp\\Cache\\";
  settings.installPath = L"D:\\Games";
  return settings;
}

// operator[] inserts a default entry for id 7, which makes the launcher known but not installed.
InstalledComponentMap NothingInstalled() {
  InstalledComponentMap installed;
  installed[7];
  return installed;
}

// The list is set before the script so a script can replace it. The run is built after the script
// so it sees the scripted edges. The observer is attached before DoInstallComponent, which returns
// only when the run has ended.
void RunScripted(Outcome& out, const std::function<void(FakeInstallEdges&)>& script) {
  out.edges.list = ListWith();
  script(out.edges);
  InstallRun run(ShopletSettings(), NothingInstalled(), out.edges.Edges());
  run.SetObserver(&out.observer);
  run.DoInstallComponent();
  out.code = run.ErrorCode();
  out.stage = run.Stage();
}

using Reports = std::vector<std::vector<int32_t>>;
// Each report holds four numbers: an event, an error code, a component id and a system error. For
// example, 202, 6, 7, 12029 is a refused connection. Events in the 100s concern the list, the 200s
// the download and the 300s the install.
const Reports kListFetched = {{100, 0, 0, 0}, {102, 0, 0, 0}};
const Reports kDownloading = {{100, 0, 0, 0}, {102, 0, 0, 0}, {200, 0, 0, 0}};
// 200 opens the download phase, 201 and 203 name component 7 around its transfer, 204 closes
// downloading and 300 opens installing.
const Reports kDownloaded = {{100, 0, 0, 0}, {102, 0, 0, 0}, {200, 0, 0, 0}, {201, 0, 7, 0},
                             {203, 0, 7, 0}, {204, 0, 0, 0}, {300, 0, 0, 0}};

// Takes first by value so shared prefixes such as kDownloaded stay unchanged.
Reports Then(Reports first, const Reports& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

DownloadResult Failed(DownloadError type, uint32_t systemError) {
  DownloadResult result;
  result.errorType = type;
  result.systemError = systemError;
  return result;
}

TEST(InstallRun, EveryStepInOrderWhenNothingFails) {
  Outcome out;
  RunScripted(out, [](FakeInstallEdges&) {});
  EXPECT_EQ(out.code, kInstallOk);
  EXPECT_EQ(out.stage, StageDone);
  EXPECT_EQ(out.edges.reports, Then(kDownloaded, {{301, 0, 7, 0}, {303, 0, 7, 0}, {304, 0, 0, 0}}));
  // The package is copied from the cache into a run folder before the registry is written and the
  // package runs. The installer runs last, with the desktop-icon flag.
  EXPECT_EQ(out.edges.calls,
            (std::vector<std::string>{"fetch list", "delete list", "check space", "open shoplet.exe",
                                      "transfer shoplet.exe", "run folder", "copy shoplet.exe",
                                      "registry Software\\Corvane\\Varnet\\Shoplet = D:\\Games\\Shoplet",
                                      "folders D:\\Games\\Shoplet", "run shoplet.exe",
                                      "run Zedud.exe -nodesktopIcon"}));
  // The observer's news ends with end and two numbers; the second number is the run's code, 0
  // here.
  EXPECT_EQ(out.observer.news,
            (std::vector<std::string>{"started", "progress 0 0", "progress 50 100", "progress 100 300", "ended",
                                      "downloaded", "installing", "installed", "end 10 0"}));
  EXPECT_TRUE(out.log.Has(minilib::kLogInfo, "Component", "component install success"));
  EXPECT_TRUE(out.log.Has(minilib::kLogInfo, "Component", "need install component: 7"));
}

TEST(InstallRun, APackageAlreadyCachedWithTheListsDigestIsNotFetched) {
  Outcome out;
  RunScripted(out, [](FakeInstallEdges& e) { e.cached[L"shoplet.exe"] = {kHashWide, L""}; });
  EXPECT_EQ(out.code, kInstallOk);
  // A cached file whose digest matches the list skips 201, 203 and the transfer.
  EXPECT_EQ(out.edges.reports, Then(kDownloading, {{204, 0, 0, 0}, {300, 0, 0, 0}, {301, 0, 7, 0},
                                                  {303, 0, 7, 0}, {304, 0, 0, 0}}));
  EXPECT_TRUE(out.log.Has(minilib::kLogInfo, "Component",
                          "shoplet.exe is existed. path: C:\\Temp\\Cache\\Shoplet\\shoplet.exe"));
  // The observer hears no start or progress, because nothing is transferred.
  EXPECT_EQ(out.observer.news, (std::vector<std::string>{"downloaded", "installing", "installed", "end 10 0"}));
}

TEST(InstallRun, AStaleCachedPackageIsDiscardedAndFetchedAgain) {
  Outcome out;
  RunScripted(out, [](FakeInstallEdges& e) { e.cached[L"shoplet.exe"] = {kOtherHash, L""}; });
  EXPECT_EQ(out.code, kInstallOk);
  // The slice skips the first three calls (fetch list, delete list, check space), so it starts at
  // the package's open.
  EXPECT_EQ(std::vector<std::string>(out.edges.calls.begin() + 3, out.edges.calls.begin() + 6),
            (std::vector<std::string>{"open shoplet.exe", "discard shoplet.exe", "transfer shoplet.exe"}));
}

TEST(InstallRun, ACutTransferIsTriedAgainAfterABackOff) {
  Outcome out;
  RunScripted(out, [](FakeInstallEdges& e) {
    // Two cut transfers, a read and a receive error, followed by the default success; both kinds
    // are retried.
    e.transfers[L"shoplet.exe"] = {Failed(DownloadError::kRead, 12030), Failed(DownloadError::kReceive, 12002)};
  });
  EXPECT_EQ(out.code, kInstallOk);
  // The wait doubles after each cut, from 1000 ms to 2000 ms.
  EXPECT_EQ(out.edges.sleeps, (std::vector<uint32_t>{1000, 2000}));
  // Error type 12 is the number of DownloadError::kRead, and 12030 is the system error passed in.
  EXPECT_TRUE(out.log.Has(minilib::kLogWarn, "Component",
                          "download component: shoplet.exe attempt 1 failed. error type: 12 error code: 12030 "
                          "bytes kept: 0. retry in 1000 ms"));
}

// Each failing step: the code, the reports, the stop message and the observer's last news.
struct FailureCase {
  const char* what;
  std::function<void(FakeInstallEdges&)> script;
  int32_t code;
  Reports reports;
  // The stop line is looked up at Error level and module Component.
  const char* stop;  // the Error line of module "Component" that ends the run
};

class InstallRunFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(InstallRunFailure, EndsWithItsCodeReportsAndStopMessage) {
  const FailureCase& c = GetParam();
  Outcome out;
  RunScripted(out, c.script);
  EXPECT_EQ(out.code, c.code);
  EXPECT_EQ(out.stage, StageFailed);
  // Failures in the install phase before a component is chosen, such as the run folder or copy
  // steps, report component id -1.
  EXPECT_EQ(out.edges.reports, c.reports);
  EXPECT_TRUE(out.log.Has(minilib::kLogError, "Component", c.stop)) << c.stop;
  ASSERT_FALSE(out.observer.news.empty());
  // The last news is end 11 followed by the failing code, as opposed to end 10 0 on success.
  EXPECT_EQ(out.observer.news.back(), "end 11 " + std::to_string(c.code));
  // The status animation of the install phase always stops again.
  const auto& news = out.observer.news;
  EXPECT_EQ(std::count(news.begin(), news.end(), "installing"), std::count(news.begin(), news.end(), "installed"));
}

// Each stop text ties a failing case to its phase: list download, list parse, download or install.
constexpr char kListStop[] = "stop install by download component xml error.";
constexpr char kParseStop[] = "stop install by parse component xml error.";
constexpr char kDownloadStop[] = "stop install by download error.";
constexpr char kInstallStop[] = "stop install by install error.";

// The reports common to every failure after the install of component 7 has begun.
const Reports kInstalling = Then(kDownloaded, {{301, 0, 7, 0}});

INSTANTIATE_TEST_SUITE_P(
    EachStep, InstallRunFailure,
    ::testing::Values(
        FailureCase{"list not fetched", [](FakeInstallEdges& e) { e.listError = kInstallErrorListDownload; }, 2,
                    {{100, 0, 0, 0}, {101, 2, 0, 0}}, kListStop},
        FailureCase{"list refused", [](FakeInstallEdges& e) { e.listError = kInstallErrorListParse; }, 3,
                    {{100, 0, 0, 0}, {101, 3, 0, 0}}, kListStop},
        FailureCase{"list not well-formed", [](FakeInstallEdges& e) { e.list = "<list><Item"; }, 3,
                    Then(kListFetched, {{101, 3, 0, 0}}), kParseStop},
        FailureCase{"list lacks the component", [](FakeInstallEdges& e) { e.list = "<list/>"; }, 3,
                    Then(kListFetched, {{101, 3, 0, 0}}), kParseStop},
        FailureCase{"a name that leaves its folder", [](FakeInstallEdges& e) {
                      // Starts from the full list so the next line can rewrite its first name.
                      e.list = ListWith();
                      // The first occurrence is the name attribute. Giving it a parent-folder step
                      // makes the list refused as a parse error, code 3.
                      e.list.replace(e.list.find("shoplet.exe"), 11, "..\\evil.exe");
                    },
                    3, Then(kListFetched, {{101, 3, 0, 0}}), kParseStop},
        FailureCase{"a number that does not convert", [](FakeInstallEdges& e) {
                      e.list = ListWith();
                      // A filesize that is not a number throws from the string-to-integer
                      // conversion. The run ends with code 3, the stop line is that exception's
                      // message, and no 101 report is sent.
                      e.list.replace(e.list.find("filesize=\"10\""), 13, "filesize=\"ten\"");
                    },
                    3, kListFetched, "invalid stoull argument"},
        FailureCase{"too little free space",
                    [](FakeInstallEdges& e) { e.shortfall = SpaceShortfall{L"C:\\Temp\\", 10, 1, 112}; }, 18,
                    Then(kDownloading, {{202, 18, 7, 112}}), kDownloadStop},
        FailureCase{"download folder unusable", [](FakeInstallEdges& e) { e.unusableFolders.insert(L"shoplet.exe"); },
                    1, kDownloading, kDownloadStop},
        FailureCase{"connection refused (not tried again)",
                    [](FakeInstallEdges& e) { e.transfers[L"shoplet.exe"] = {Failed(DownloadError::kConnect, 12029)}; },
                    6, Then(kDownloading, {{201, 0, 7, 0}, {202, 6, 7, 12029}}), kDownloadStop},
        FailureCase{"cut four times", [](FakeInstallEdges& e) {
                      // Four cuts in a row exhaust the retries, and the run ends with the read
                      // error's code 12 and system error 12030.
                      for (int i = 0; i < 4; ++i) e.transfers[L"shoplet.exe"].push_back(Failed(DownloadError::kRead, 12030));
                    },
                    12, Then(kDownloading, {{201, 0, 7, 0}, {202, 12, 7, 12030}}), kDownloadStop},
        FailureCase{"fetched package has another MD5",
                    [](FakeInstallEdges& e) { e.fetched[L"shoplet.exe"] = {kOtherHash, L""}; }, 20,
                    Then(kDownloading, {{201, 0, 7, 0}, {203, 0, 7, 0}, {202, 20, 7, 0}}), kDownloadStop},
        FailureCase{"product key not made", [](FakeInstallEdges& e) { e.productKeyError = 5; }, 17,
                    Then(kDownloaded, {{301, 0, 7, 0}, {303, 0, 7, 0}, {302, 17, 7, 0}}), kInstallStop},
        FailureCase{"run folder not made", [](FakeInstallEdges& e) { e.runFolderError = 5; }, 18,
                    Then(kDownloaded, {{302, 18, -1, 0}}), kInstallStop},
        FailureCase{"copy not made", [](FakeInstallEdges& e) { e.copyFails.insert(L"shoplet.exe"); }, 18,
                    Then(kDownloaded, {{302, 18, -1, 0}}), kInstallStop},
        FailureCase{"copy changed since its check",
                    [](FakeInstallEdges& e) { e.copied[L"shoplet.exe"] = {kOtherHash, L""}; }, 20,
                    Then(kDownloaded, {{302, 20, -1, 0}}), kInstallStop},
        FailureCase{"component key not made",
                    [](FakeInstallEdges& e) { e.registry[L"Software\\Corvane\\Varnet\\Shoplet"].createError = 5; }, 17,
                    Then(kInstalling, {{302, 17, 7, 0}}), kInstallStop},
        FailureCase{"install path not written",
                    [](FakeInstallEdges& e) { e.registry[L"Software\\Corvane\\Varnet\\Shoplet"].writeError = 5; }, 17,
                    Then(kInstalling, {{302, 17, 7, 0}}), kInstallStop},
        FailureCase{"old Setup folder stays", [](FakeInstallEdges& e) {
                      // An old Setup folder already sits in the download folder.
                      e.existing.insert(L"C:\\Temp\\Cache\\Shoplet\\Setup\\");
                      // Its removal fails, which ends the install with code 19.
                      e.removeTreeError = 5;
                    },
                    19, Then(kInstalling, {{302, 19, 7, 0}}), kInstallStop},
        FailureCase{"package exits 5", [](FakeInstallEdges& e) { e.exitCodes[L"shoplet.exe"] = 5; }, 14,
                    Then(kInstalling, {{302, 14, 7, 0}}), kInstallStop},
        FailureCase{"package does not start", [](FakeInstallEdges& e) { e.notStarted.insert(L"shoplet.exe"); }, 14,
                    Then(kInstalling, {{302, 14, 7, 0}}), kInstallStop},
        FailureCase{"no installer unpacked", [](FakeInstallEdges& e) {
                      // The installer is expected under the run folder for id 7, not under the
                      // download folder. Marking that path missing gives code 15.
                      e.missingInstallers.insert(L"C:\\Windows\\Temp\\run\\7\\Setup\\Zedud.exe");
                    },
                    15, Then(kInstalling, {{302, 15, 7, 0}}), kInstallStop},
        FailureCase{"installer exits 1", [](FakeInstallEdges& e) { e.exitCodes[L"Zedud.exe"] = 1; }, 16,
                    Then(kInstalling, {{302, 16, 7, 0}}), kInstallStop}),
    [](const ::testing::TestParamInfo<FailureCase>& info) {
      std::string name;
      // Every character other than a letter or digit becomes an underscore, because gtest
      // parameter names accept only those.
      for (const char* c = info.param.what; *c != '\0'; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

TEST(InstallRun, AnUnexpectedFailureEndsTheRunWithTheCommonCode) {
  Outcome out;
  // The install-folders step throws instead of returning an error.
  RunScripted(out, [](FakeInstallEdges& e) { e.installFoldersThrow = true; });
  EXPECT_EQ(out.code, kInstallErrorCommon);
  EXPECT_EQ(out.stage, StageFailed);
  EXPECT_EQ(out.edges.reports, kInstalling);
  // This line uses the lower-case module name, unlike the stop lines.
  EXPECT_TRUE(out.log.Has(minilib::kLogError, "component", "unknown exception occurred at installing progress."));
  // Even after a throw, the install animation stops again before the end news with code 1.
  EXPECT_EQ(std::vector<std::string>(out.observer.news.end() - 3, out.observer.news.end()),
            (std::vector<std::string>{"installing", "installed", "end 11 1"}));
}

TEST(InstallRun, APackageExitCodeOf1000IsSuccess) {
  Outcome out;
  RunScripted(out, [](FakeInstallEdges& e) { e.exitCodes[L"shoplet.exe"] = 1000; });
  EXPECT_EQ(out.code, kInstallOk);
  // The package exit of 1000 is logged as result 0.
  EXPECT_TRUE(out.log.Has(minilib::kLogInfo, "Component", "install component shoplet.exe Result[0]"));
}

TEST(InstallRun, TheInstallFolderIsKeptForTheLauncher) {
  FakeInstallEdges edges;
  edges.list = ListWith();
  InstallRun run(ShopletSettings(), NothingInstalled(), edges.Edges());
  EXPECT_FALSE(run.AreAllComponentsInstalled());
  // Given before DoInstallComponent. The chosen folder's trailing backslash is not doubled when
  // localaddpath is joined to it.
  run.SetInstallPath(L"E:\\Chosen\\");  // the custom page's folder, given before the start
  run.DoInstallComponent();
  EXPECT_EQ(run.Components().at(7).path, L"E:\\Chosen\\Shoplet");
}

// The worker records install folders while another thread reads the component map.
TEST(InstallRun, ComponentsMayBeReadWhileTheRunRecordsFolders) {
  FakeInstallEdges edges;
  edges.list = ListWith();
  InstallRun run(ShopletSettings(), NothingInstalled(), edges.Edges());
  std::atomic<bool> done{false};
  // Only the worker runs the install, while this thread keeps reading the component map.
  std::thread worker([&] {
    run.DoInstallComponent();
    done = true;
  });
  size_t reads = 0;
  // Until the worker finishes, the map keeps its single entry, because recording a folder updates
  // id 7 rather than adding an entry.
  while (!done.load()) {
    EXPECT_EQ(run.Components().size(), 1u);
    ++reads;
  }
  worker.join();
  EXPECT_GT(reads, 0u);
  // The folder recorded from the worker is visible here after join.
  EXPECT_EQ(run.Components().at(7).path, L"D:\\Games\\Shoplet");
}

}  // namespace
