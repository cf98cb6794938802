// Fetching the component list and keeping its copy on disk until it is parsed.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "component/InstallError.h"
#include "component/ListKey.h"
#include "component/Win32InstallEdges.h"
#include "config/ProductNames.h"
#include "deployment.h"
#include "http/HttpClient.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/StringConvert.h"
#include "minilib/UniqueHandle.h"
#include "utils/DirectoryTree.h"
#include "utils/EcdsaP256.h"
#include "utils/PublicKeyPem.h"

namespace {

const std::wstring kPrimaryListUrl = std::wstring(L"https://") + MIREL_LIST_SERVER + L"/downloads/xml/compoment.xml";
const std::wstring kFallbackListUrl =
    std::wstring(L"https://") + MIREL_LIST_FALLBACK_SERVER + L"/open/kelo/xml/compoment.xml";
// A signed list's signature lies beside it: "compoment.xml.sig".
constexpr wchar_t kListSignatureSuffix[] = L".sig";

// A list URL gave a list when a complete response below 400 carries a body.
bool ListArrived(const HttpResult& result) { return result.ok && result.status < 400 && !result.body.empty(); }

// Called right after the request, while the thread's last error is still the request's.
void LogListNotFetched(const std::wstring& url, const HttpResult& result) {
  const DWORD error = GetLastError();
  MLOG_ERROR(kTagComponentXml) << "download component file use " << url << " failed. http code: "
                             << (result.ok ? result.status : 0) << minilib::ErrorCode(error);
}

// One list URL of a program without a key.
bool FetchList(const std::wstring& url, std::string& body) {
  HttpResult result = HttpGet(minilib::WideToUtf8(url), L"utf-8");
  if (!ListArrived(result)) {
    LogListNotFetched(url, result);
    return false;
  }
  body = std::move(result.body);
  return true;
}

// The key the list must be signed with, when the program has one.
struct ListKey {
  utils::P256PublicKey key;
  std::wstring fingerprint;
};

enum class ListFetch { kFetched, kNotFetched, kRefused };

void LogRefused(const std::wstring& url, const std::string& why) {
  MLOG_ERROR(kTagComponentXml) << "component list " << url << " refused: " << why;
}

// One list URL of a program with a key: the list's bytes as they came, and beside them
// "<list>.sig", which must be the key's signature over exactly those bytes. A list whose
// signature is missing or wrong is refused as a whole (nothing of it is read).
ListFetch FetchSignedList(const std::wstring& url, const ListKey& key, std::string& body) {
  HttpResult list = HttpGetBytes(minilib::WideToUtf8(url));
  if (!ListArrived(list)) {
    LogListNotFetched(url, list);
    return ListFetch::kNotFetched;
  }
  const std::wstring signatureUrl = url + kListSignatureSuffix;
  HttpResult signature = HttpGetBytes(minilib::WideToUtf8(signatureUrl));
  if (!signature.ok || signature.status >= 400) {
    const DWORD error = GetLastError();
    LogRefused(url, "signature " + minilib::WideToUtf8(signatureUrl) + " not fetched. http code: " +
                        std::to_string(signature.ok ? signature.status : 0) +
                        " error code: " + std::to_string(static_cast<unsigned>(error)));
    return ListFetch::kRefused;
  }
  if (signature.body.size() != utils::kP256SignatureSize) {
    LogRefused(url, "signature is " + std::to_string(signature.body.size()) + " bytes, not " +
                        std::to_string(utils::kP256SignatureSize));
    return ListFetch::kRefused;
  }
  switch (utils::VerifyP256Sha256(key.key, list.body, signature.body)) {
    case utils::SignatureCheck::kMatches:
      MLOG_INFO(kTagComponentXml) << "component list " << url << " verified with key " << key.fingerprint;
      body = std::move(list.body);
      return ListFetch::kFetched;
    case utils::SignatureCheck::kDiffers:
      LogRefused(url, "signature does not match the list");
      return ListFetch::kRefused;
    case utils::SignatureCheck::kFailed:
      break;
  }
  LogRefused(url, "signature could not be checked");  // the provider's failure is logged before
  return ListFetch::kRefused;
}

// The program's key; false when it has one that cannot be used (then no list is trusted).
bool LoadListKey(std::optional<ListKey>& out) {
  const std::string_view pem(kListPublicKeyPem);
  if (pem.empty()) return true;
  std::optional<utils::P256PublicKey> key = utils::ParseP256PublicKeyPem(pem);
  std::wstring fingerprint = key ? utils::KeyFingerprint(*key) : std::wstring();
  if (fingerprint.empty()) {
    MLOG_ERROR(kTagComponentXml) << "the component list key of this program is unusable.";
    return false;
  }
  out = ListKey{std::move(*key), std::move(fingerprint)};
  return true;
}

// The primary list, else the fallback's. Signed lists: a refused list counts as unusable
// (code 3) when neither host gives one that verifies; two failed fetches are code 2.
bool FetchTrustedList(const std::optional<ListKey>& key, std::string& body, InstallError& error) {
  if (!key) {
    if (FetchList(kPrimaryListUrl, body) || FetchList(kFallbackListUrl, body)) return true;
    error = kInstallErrorListDownload;
    return false;
  }
  bool refused = false;
  for (const std::wstring* url : {&kPrimaryListUrl, &kFallbackListUrl}) {
    const ListFetch fetch = FetchSignedList(*url, *key, body);
    if (fetch == ListFetch::kFetched) return true;
    refused = refused || fetch == ListFetch::kRefused;
  }
  error = refused ? kInstallErrorListParse : kInstallErrorListDownload;
  return false;
}

// The list's bytes into the temporary file that the log names. A failed open or a short
// write is logged with the file and its error code.
bool WriteListFile(const wchar_t* file, const std::string& body) {
  // The file was just created empty by GetTempFileNameW. Whatever another process of the
  // user put in its place since (a link, a second name of another file, a file with content)
  // is not written: opened without following links or truncating, and looked at first.
  minilib::UniqueHandle out(CreateFileW(file, GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  bool ok = out.IsValid() && GetFileInformationByHandle(out.Get(), &info);
  if (ok && ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || info.nNumberOfLinks != 1 ||
             info.nFileSizeLow != 0 || info.nFileSizeHigh != 0)) {
    SetLastError(ERROR_FILE_EXISTS);  // not the empty file made for the list
    ok = false;
  }
  if (ok) {
    DWORD written = 0;
    ok = body.size() <= MAXDWORD &&
         WriteFile(out.Get(), body.data(), static_cast<DWORD>(body.size()), &written, nullptr);
    if (ok && written != body.size()) {
      SetLastError(ERROR_DISK_FULL);  // a short write without an error of its own
      ok = false;
    }
  }
  if (!ok) {
    const DWORD error = GetLastError();
    MLOG_ERROR(kTagComponentXml) << "write component xml file failed. file path: " << file
                               << minilib::ErrorCode(error);
  }
  return ok;
}

// The temporary file has served its purpose once the list is parsed (or the run gave up on
// it); left behind, one per run, they would use up GetTempFileNameW's names.
void DeleteListFile(const std::wstring& file) {
  if (DeleteFileW(file.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return;
  MLOG_WARN(kTagComponentXml) << "delete component xml file failed. file path: " << file
                            << minilib::ErrorCode(GetLastError());
}

}  // namespace

std::wstring ListFileSource::Fetch(std::string& document, InstallError& error) {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  const std::wstring folder = std::wstring(temp) + config::kListFolder;
  utils::CreateDirectoryTree(folder);  // throws: an unexpected failure of the run

  wchar_t file[MAX_PATH + 1] = {};
  if (!GetTempFileNameW(folder.c_str(), L"", 0, file)) {
    MLOG_ERROR(kTagComponentXml) << "get temp file failed. Error code: " << static_cast<unsigned>(GetLastError());
    error = kInstallErrorFileReadWrite;
    return {};
  }

  std::optional<ListKey> key;
  if (!LoadListKey(key)) {
    DeleteListFile(file);
    error = kInstallErrorListParse;
    return {};
  }
  std::string body;
  if (!FetchTrustedList(key, body, error)) {
    DeleteListFile(file);
    return {};
  }

  // The copy on disk is for whoever reads the log; the parse uses `body` itself, which no
  // other process can change after the fact.
  if (!WriteListFile(file, body)) {
    DeleteListFile(file);
    error = kInstallErrorFileReadWrite;
    return {};
  }
  MLOG_INFO(kTagComponentXml) << "download component xml success. file path: " << file;
  document = std::move(body);
  return file;
}

void ListFileSource::Delete(const std::wstring& path) { DeleteListFile(path); }
