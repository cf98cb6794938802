/*
 * Checks two mappings: from install error codes to page text identifiers, and from download
 * failure types to the run's error code. The first test walks codes 0 through 20 against a table
 * indexed by code, then probes values outside it. The second test feeds each download error
 * through InstallErrorOf and then through InstallErrorTextId, so the two mappings are checked as
 * one chain.
 */
#include <gtest/gtest.h>

#include <string>

#include "component/InstallError.h"

namespace {

TEST(InstallErrorTextId, EveryCodeHasItsTextAndUnknownCodesFallBack) {
  // Indexed by code. Code 0 is success and 20 is the highest code with its own entry. Most codes
  // in between share the download text, and codes 14, 18 and 19 share the file read/write text.
  const char* expected[] = {
      "success",               "error_common",          "error_http_download",  "error_xml_parse",
      "error_http_download",   "error_http_download",   "error_http_download",  "error_http_download",
      "error_http_download",   "error_http_download",   "error_http_download",  "error_http_download",
      "error_http_download",   "error_http_download",   "error_file_readwrite", "error_invalid_package",
      "error_install_failed",  "error_reg_access",      "error_file_readwrite", "error_file_readwrite",
      "error_http_download"};
  for (int code = 0; code <= 20; ++code) EXPECT_STREQ(InstallErrorTextId(code), expected[code]) << code;
  // A negative code, the first code past the table and a far larger one must all fall back to the
  // common text rather than index past the array.
  for (int code : {-1, 21, 1021}) EXPECT_STREQ(InstallErrorTextId(code), "error_common") << code;
}

}  // namespace

namespace {

// A download's error type is the code the run ends with; the page text follows from it.
TEST(InstallErrorOf, EachDownloadFailureEndsTheRunWithItsCode) {
  // One row per download error: the run code it must map to and the page text that code must show.
  struct Case {
    DownloadError error;
    InstallError code;
    const char* textId;
  };
  const Case cases[] = {
      {DownloadError::kNone, kInstallOk, "success"},
      {DownloadError::kUrl, kInstallErrorUrlPattern, "error_http_download"},
      {DownloadError::kOpen, kInstallErrorHttpOpen, "error_http_download"},
      {DownloadError::kConnect, kInstallErrorHttpConnect, "error_http_download"},
      {DownloadError::kOpenRequest, kInstallErrorHttpOpenRequest, "error_http_download"},
      {DownloadError::kSend, kInstallErrorHttpSend, "error_http_download"},
      {DownloadError::kReceive, kInstallErrorHttpReceive, "error_http_download"},
      {DownloadError::kQueryData, kInstallErrorHttpQueryData, "error_http_download"},
      {DownloadError::kRead, kInstallErrorHttpRead, "error_http_download"},
      {DownloadError::kNoBuffer, kInstallErrorNoReadBuffer, "error_http_download"},
      {DownloadError::kFile, kInstallErrorFileReadWrite, "error_file_readwrite"},
  };
  for (const Case& c : cases) {
    // The error type is reduced to its number so a failing row can be identified in the message.
    const int32_t type = static_cast<int32_t>(c.error);
    EXPECT_EQ(InstallErrorOf(c.error), c.code) << type;
    // The logged and reported error type is the same number as the run's code.
    EXPECT_EQ(type, static_cast<int32_t>(c.code));
    // The text is looked up from the mapped code, not from the table's code, so a wrong mapping
    // also shows up here.
    EXPECT_STREQ(InstallErrorTextId(InstallErrorOf(c.error)), c.textId) << type;
  }
}

}  // namespace
