// The process-wide configuration record: the channel parameters stamped onto the program
// file, the download and install folders, the supply id and the user's language. Built
// completely on first access (on the main thread, at start) and never destroyed; after
// that only the install path changes.
#pragma once

#include <cstdint>
#include <string>

#include "config/ChannelParams.h"
#include "config/ReportSeed.h"

class GlobalConfig {
 public:
  static GlobalConfig& Instance();

  GlobalConfig(const GlobalConfig&) = delete;
  GlobalConfig& operator=(const GlobalConfig&) = delete;

  // The channel parameters, read directly: fixed once the constructor has applied the
  // blocks. Texts are UTF-8; title and gameName also come as UTF-16 below.
  const config::ChannelParams& channel() const { return channel_; }
  std::wstring title() const;
  std::wstring gameName() const;

  // The other text fields, read through copies.
  std::wstring language() const { return language_; }
  std::wstring tempPath() const { return tempPath_; }
  std::wstring installDrive() const { return installDrive_; }
  std::wstring installPath() const { return installPath_; }

  // Set by the install-path page, on the UI thread, before the install work starts.
  void SetInstallPath(const std::wstring& path) { installPath_ = path; }

  // Handed to the usage-report record when it is built.
  const ReportSeed& reportSeed() const { return reportSeed_; }

 private:
  GlobalConfig();
  ~GlobalConfig() = default;

  void InitParamsFromSelf();
  void InitTempPath();
  void InitInstallPath();
  void InitSupplyid();
  void InitLanguageSetting();

  config::ChannelParams channel_;
  std::wstring language_ = L"zh_CN";
  std::wstring tempPath_;
  std::wstring installDrive_;
  std::wstring installPath_;
  ReportSeed reportSeed_;
};
