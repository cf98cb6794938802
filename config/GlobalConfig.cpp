#include "config/GlobalConfig.h"

#include <windows.h>

#include "config/ConfigPaths.h"
#include "config/DefaultDrive.h"
#include "config/Folders.h"
#include "config/ProductNames.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/StringConvert.h"
#include "utils/TrustedFolderChain.h"
#include "winreg/RegKey.h"
#include "winreg/RegKeyHandle.h"

using config::kProductKey;
using config::kSupplyIdValue;
using config::kTempPathValue;

GlobalConfig& GlobalConfig::Instance() {
  // Built on first use and never destroyed: pool threads may read it during shutdown.
  static GlobalConfig* const instance = new GlobalConfig();
  return *instance;
}

GlobalConfig::GlobalConfig() {
  installDrive_ = config::PickDefaultDrive();
  InitParamsFromSelf();
  InitTempPath();
  InitInstallPath();
  InitSupplyid();
  InitLanguageSetting();

  reportSeed_.strcommon0 = channel_.sourceid;
  reportSeed_.client_version = channel_.buildid;
  reportSeed_.supplyid = channel_.supplyid;
  reportSeed_.language = language_;
  MLOG_INFO(kTagGConfig) << "client id: 190912";
}

std::wstring GlobalConfig::title() const { return minilib::Utf8ToWide(channel_.title); }
std::wstring GlobalConfig::gameName() const { return minilib::Utf8ToWide(channel_.gameName); }

void GlobalConfig::InitTempPath() {
  winreg::RegKey key;
  bool keyOpen = false;
  try {
    key.Create(HKEY_CURRENT_USER, kProductKey);
    keyOpen = true;
  } catch (const winreg::RegException& e) {
    MLOG_ERROR(kTagGConfig) << "open HKEY_CURRENT_USER\\" << kProductKey << " failed. " << e.what()
                          << minilib::ErrorCode(e.ErrorCode());
  }

  bool readOk = false;
  if (keyOpen) {
    try {
      const std::wstring stored = key.GetStringValue(kTempPathValue);
      if (std::optional<std::wstring> usable = config::UsableTempPath(stored)) {
        tempPath_ = std::move(*usable);
        readOk = true;
      } else {
        MLOG_WARN(kTagGConfig) << kTempPathValue << " reg value [" << stored
                               << "] is not an absolute local path: the default folder is used.";
      }
    } catch (const winreg::RegException& e) {
      MLOG_WARN(kTagGConfig) << kTempPathValue << " reg value read failed. " << e.what();
    }
  }

  // A folder the user named is used only when every level of it is one another user
  // cannot change: the elevated run writes there.
  if (readOk && config::IsExistingFolder(tempPath_) && config::SplitDownloadFolder(tempPath_).owned.empty()) {
    std::wstring why;
    if (utils::TrustedFolderChain::CheckExisting(tempPath_, why) != ERROR_SUCCESS) {
      MLOG_WARN(kTagGConfig) << kTempPathValue << " reg value [" << tempPath_ << "] names a folder that is not trusted ("
                             << why << "): the default folder is used.";
      readOk = false;
    }
  }

  // Missing, unreadable, or naming a folder that is gone: the default folder, written back.
  bool mustWrite = false;
  if (!readOk || !config::IsExistingFolder(tempPath_)) {
    tempPath_ = config::DefaultTempPath(installDrive_);
    mustWrite = true;
  }
  // The default folder's levels are the program's: made protected, and replaced when they
  // are links or another user made or may change them.
  if (const config::DownloadFolderParts parts = config::SplitDownloadFolder(tempPath_); !parts.owned.empty()) {
    utils::TrustedFolderChain chain;
    if (const DWORD error = chain.Secure(parts.base, parts.owned, utils::UsersMay::ReadAndList)) {
      MLOG_ERROR(kTagGConfig) << "create folder " << tempPath_ << " failed." << minilib::ErrorCode(error);
    }
  }

  if (mustWrite && keyOpen) {
    try {
      key.SetStringValue(kTempPathValue, tempPath_);
    } catch (const winreg::RegException& e) {
      MLOG_ERROR(kTagGConfig) << "write " << kTempPathValue << " reg value failed. " << e.what();
    }
  }
  MLOG_INFO(kTagGConfig) << "current temp path: [" << tempPath_ << "]";
  key.Close();
}

void GlobalConfig::InitInstallPath() {
  installPath_ = config::DefaultInstallPath(installDrive_);
  MLOG_INFO(kTagGConfig) << "current install path: " << installPath_;
}

void GlobalConfig::InitSupplyid() {
  RegKeyHandle key;
  DWORD stored = 0;
  if (key.Open(HKEY_LOCAL_MACHINE, kProductKey, kRegReadWrite) == ERROR_SUCCESS &&
      key.QueryDword(kSupplyIdValue, &stored) == ERROR_SUCCESS) {
    // The machine keeps the channel of its first install; this run keeps its own.
    MLOG_INFO(kTagGConfig) << "read supplyid [" << static_cast<unsigned>(stored) << "] from register";
  } else if (key.Create(HKEY_LOCAL_MACHINE, kProductKey) == ERROR_SUCCESS) {
    // A failed write only means the next run tries again; the run keeps its own supply id.
    if (key.SetDword(kSupplyIdValue, channel_.supplyid) == ERROR_SUCCESS) {
      MLOG_INFO(kTagGConfig) << "write supplyid " << static_cast<unsigned>(channel_.supplyid) << " to register";
    }
  }
  MLOG_INFO(kTagGConfig) << "runtime supplyid [" << static_cast<unsigned>(channel_.supplyid) << "]";
  key.Close();
}
