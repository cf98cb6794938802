// http-probe OUTFILE COMMAND ...: drives the HTTP clients from the command line and
// appends what they return to OUTFILE as JSON lines (UTF-8). An argument "@path" stands
// for the UTF-8 text of that file (for URLs Wine's command line would mangle).
//   get URL [CHARSET]                      HttpGet
//   post URL BODY CONTENTTYPE              HttpPost
//   request METHOD URL [options]           one HttpRequest, every field reported
//     --charset X  --no-verify  --skip-charset  --header TEXT (CR LF appended)
//     --cookie TEXT  --body TEXT  --proxy HOST:PORT  --proxy-user U  --proxy-password P
//     --timeouts RESOLVE,CONNECT,SEND,RECEIVE  --agent TEXT
//   download URL FILE [--agent TEXT] [--summary] [--resume]   DownloadFile (or, with
//     --resume, DownloadFileResuming); one line per progress call (or one summary
//     line), then the result
// Exit code 0 when the command ran (whatever its result), 2 on bad usage.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "http/DownloadFile.h"
#include "http/HttpClient.h"
#include "http/HttpRequest.h"
#include "minilib/StringConvert.h"
#include "utils/Md5.h"
#include "tests/helpers/JsonLinesOutput.h"

using nlohmann::json;

namespace {

std::string U8(const std::wstring& text) { return minilib::WideToUtf8(text); }

// An argument that starts with '@' is replaced by the whole content of the named file, read as
// bytes and converted from UTF-8. Any other argument is returned as it stands.
std::wstring Arg(const wchar_t* arg) {
  if (arg[0] != L'@') return arg;
  std::ifstream in(arg + 1, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return minilib::Utf8ToWide(text.str());
}

using Output = JsonLinesOutput;

// Turns each byte into two lower-case hex digits, so the bytes "AB" become "4142".
std::string Hex(const std::string& bytes) { return utils::ToLowerHex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }

// The size and MD5 are always recorded, but the hex dump only for bodies of up to 4096 bytes. A
// 4096-byte body adds 8192 hex characters; a 4097-byte body adds none.
json RawBody(const std::string& raw) {
  json j;
  j["raw_size"] = raw.size();
  j["raw_md5"] = utils::Md5Hex(raw);
  if (raw.size() <= 4096) j["raw_hex"] = Hex(raw);
  return j;
}

// Returns 2 so every caller can end with `return Usage()` and give the bad-usage exit code.
int Usage() {
  std::fwprintf(stderr, L"usage: http-probe OUTFILE get|post|request|download ...\n");
  return 2;
}

// argv[3] is the method and argv[4] the URL. Options are read from argv[5] onward, and any unknown
// option stops with usage before anything is sent.
int RunRequest(Output& out, int argc, wchar_t** argv) {
  if (argc < 5) return Usage();
  HttpRequest request(Arg(argv[4]));
  for (int i = 5; i < argc; ++i) {
    std::wstring option = argv[i];
    // Steps i past the option's value. When the option is the last argument, it returns empty text
    // and i stays put, so a trailing "--charset" sets an empty charset.
    auto value = [&]() -> std::wstring { return i + 1 < argc ? Arg(argv[++i]) : std::wstring(); };
    if (option == L"--charset") request.charset = value();
    else if (option == L"--no-verify") request.verifyCertificate = false;
    else if (option == L"--skip-charset") request.skipCharsetDetection = true;
    else if (option == L"--header") request.extraHeaders += value() + L"\r\n";
    else if (option == L"--cookie") request.requestCookie = value();
    else if (option == L"--body") request.requestBody = U8(value());
    else if (option == L"--proxy") request.proxy = value();
    else if (option == L"--proxy-user") request.proxyUser = value();
    else if (option == L"--proxy-password") request.proxyPassword = value();
    else if (option == L"--agent") request.userAgent = value();
    else if (option == L"--timeouts") {
      int r = 0, c = 0, s = 0, v = 0;
      // All four numbers are required. Input such as "5,5,5" is bad usage, and no request is made.
      if (swscanf(value().c_str(), L"%d,%d,%d,%d", &r, &c, &s, &v) != 4) return Usage();
      request.resolveTimeout = r, request.connectTimeout = c, request.sendTimeout = s, request.receiveTimeout = v;
    } else {
      return Usage();
    }
  }
  // lastProgress stays -1 when the callback never ran, which tells that case apart from a call at
  // 0 percent.
  int progressCalls = 0;
  double lastProgress = -1;
  request.progressCallback = [&](double percent) {
    ++progressCalls;
    lastProgress = percent;
  };
  // The tick difference is unsigned DWORD arithmetic, so it stays correct across the counter's
  // wraparound.
  DWORD start = GetTickCount();
  bool sent = request.Send(argv[3]);
  // The raw-body fields form the base object, and every request field is added on top of it.
  json j = RawBody(request.rawBody);
  j["command"] = "request";
  j["sent"] = sent;
  j["lastError"] = request.lastError;
  j["attempts"] = request.attemptsMade;
  j["milliseconds"] = GetTickCount() - start;
  j["host"] = U8(request.host);
  j["statusText"] = U8(request.statusText);
  j["headers"] = U8(request.responseHeaders);
  j["body"] = U8(request.responseText);
  j["charset"] = U8(request.charset);
  j["contentLength"] = request.contentLength;
  j["cookies"] = U8(request.cookies);
  j["location"] = U8(request.location);
  j["progressCalls"] = progressCalls;
  j["lastProgress"] = lastProgress;
  out.Write(j);
  return 0;
}

// argv[3] is the URL and argv[4] the target file. The option values here are taken raw, not
// through Arg, so "@path" is not expanded for them.
int RunDownload(Output& out, int argc, wchar_t** argv) {
  if (argc < 5) return Usage();
  std::wstring agent;
  bool summary = false;
  bool resume = false;
  // The connection count only reaches the resuming download. A non-numeric value parses to 0
  // through _wtoi.
  uint32_t connections = 1;
  for (int i = 5; i < argc; ++i) {
    std::wstring option = argv[i];
    if (option == L"--agent" && i + 1 < argc) agent = argv[++i];
    else if (option == L"--summary") summary = true;
    else if (option == L"--resume") resume = true;
    else if (option == L"--connections" && i + 1 < argc) connections = static_cast<uint32_t>(_wtoi(argv[++i]));
    else return Usage();
  }
  uint64_t calls = 0;
  uint32_t lastPercent = 0, maxPercent = 0, lastSpeed = 0;
  // Every call updates the counters. Without --summary it also writes one line per call, so the
  // output grows with the number of progress calls.
  DownloadProgress progress = [&](uint32_t percent, uint32_t speed) {
    ++calls;
    lastPercent = percent;
    lastSpeed = speed;
    if (percent > maxPercent) maxPercent = percent;
    if (!summary) out.Write(json{{"progress", percent}, {"speed", speed}});
  };
  DWORD start = GetTickCount();
  DownloadResult result = resume ? DownloadFileResuming(Arg(argv[3]), Arg(argv[4]), progress, agent, connections)
                                 : DownloadFile(Arg(argv[3]), Arg(argv[4]), progress, agent);
  // The result line comes after all the progress lines, so a reader can take the last line of the
  // file as the outcome.
  json j;
  j["command"] = "download";
  j["ok"] = result.ok;
  j["errorType"] = static_cast<int32_t>(result.errorType);
  j["systemError"] = result.systemError;
  j["httpStatus"] = result.httpStatus;
  j["bytesKept"] = result.bytesKept;
  j["milliseconds"] = GetTickCount() - start;
  j["progressCalls"] = calls;
  j["lastPercent"] = lastPercent;
  j["maxPercent"] = maxPercent;
  j["lastSpeed"] = lastSpeed;
  out.Write(j);
  return 0;
}

// The get and post commands share this shape. body_size is the length of the body in bytes.
json Result(const char* command, const HttpResult& result) {
  json j;
  j["command"] = command;
  j["ok"] = result.ok;
  j["status"] = result.status;
  j["body"] = result.body;
  j["body_size"] = result.body.size();
  return j;
}

}  // namespace

// At least OUTFILE, a command and one more argument are needed. OUTFILE is opened for appending
// before the command is checked, so even an unknown command creates the file.
int wmain(int argc, wchar_t** argv) {
  if (argc < 4) return Usage();
  Output out(argv[1]);
  std::wstring command = argv[2];
  if (command == L"get") {
    // The charset is optional and empty when absent.
    std::wstring charset = argc > 4 ? Arg(argv[4]) : L"";
    out.Write(Result("get", HttpGet(U8(Arg(argv[3])), charset)));
    return 0;
  }
  if (command == L"post") {
    // post needs both BODY and CONTENTTYPE. All three texts go to HttpPost as UTF-8.
    if (argc < 6) return Usage();
    out.Write(Result("post", HttpPost(U8(Arg(argv[3])), U8(Arg(argv[4])), U8(Arg(argv[5])))));
    return 0;
  }
  if (command == L"request") return RunRequest(out, argc, argv);
  if (command == L"download") return RunDownload(out, argc, argv);
  return Usage();
}
