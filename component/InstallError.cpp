/*
 * Maps download failures onto the run's install codes, and install codes onto the text ids the
 * error page shows. InstallErrorOf is a switch with one case per listed DownloadError.
 * InstallErrorTextId looks a code up in a table that is built once and then only read.
 */
#include "component/InstallError.h"

#include <map>

InstallError InstallErrorOf(DownloadError error) {
  switch (error) {
    case DownloadError::kNone: return kInstallOk;
    case DownloadError::kUrl: return kInstallErrorUrlPattern;
    case DownloadError::kOpen: return kInstallErrorHttpOpen;
    case DownloadError::kConnect: return kInstallErrorHttpConnect;
    case DownloadError::kOpenRequest: return kInstallErrorHttpOpenRequest;
    case DownloadError::kSend: return kInstallErrorHttpSend;
    case DownloadError::kReceive: return kInstallErrorHttpReceive;
    case DownloadError::kQueryData: return kInstallErrorHttpQueryData;
    case DownloadError::kRead: return kInstallErrorHttpRead;
    case DownloadError::kNoBuffer: return kInstallErrorNoReadBuffer;
    case DownloadError::kFile: return kInstallErrorFileReadWrite;
  }
  // Reached only for a DownloadError value outside the cases above, such as one made by casting an
  // integer.
  return kInstallErrorCommon;  // a value no download produces
}

const char* InstallErrorTextId(int32_t code) {
  // Built on the first call. Several codes share one id: every HTTP code,
  // kInstallErrorListDownload and kInstallErrorMd5Mismatch all give error_http_download, and
  // kInstallErrorPackageExit gives error_file_readwrite.
  static const std::map<int32_t, const char*> table = {
      {kInstallOk, "success"},
      {kInstallErrorCommon, "error_common"},
      {kInstallErrorListDownload, "error_http_download"},
      {kInstallErrorListParse, "error_xml_parse"},
      {kInstallErrorUrlPattern, "error_http_download"},
      {kInstallErrorHttpOpen, "error_http_download"},
      {kInstallErrorHttpConnect, "error_http_download"},
      {kInstallErrorHttpOpenRequest, "error_http_download"},
      {kInstallErrorHttpSend, "error_http_download"},
      {kInstallErrorHttpReceive, "error_http_download"},
      {kInstallErrorHttpUnused, "error_http_download"},
      {kInstallErrorHttpQueryData, "error_http_download"},
      {kInstallErrorHttpRead, "error_http_download"},
      {kInstallErrorNoReadBuffer, "error_http_download"},
      {kInstallErrorPackageExit, "error_file_readwrite"},
      {kInstallErrorNoInstaller, "error_invalid_package"},
      {kInstallErrorInstallerExit, "error_install_failed"},
      {kInstallErrorRegistry, "error_reg_access"},
      {kInstallErrorFileReadWrite, "error_file_readwrite"},
      {kInstallErrorSetupRemove, "error_file_readwrite"},
      {kInstallErrorMd5Mismatch, "error_http_download"},
  };
  auto it = table.find(code);
  // A code without an entry, such as 21 or a negative value, gets error_common, the same id as
  // kInstallErrorCommon.
  return it == table.end() ? "error_common" : it->second;
}
