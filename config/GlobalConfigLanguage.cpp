// The user-interface language: stored per user, otherwise resolved from the system and
// the edition, then stored.
#include <windows.h>

#include "config/GlobalConfig.h"
#include "config/LanguageChoice.h"
#include "config/LanguageSetting.h"
#include "config/ProductNames.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "winreg/RegKeyHandle.h"

void GlobalConfig::InitLanguageSetting() {
  std::wstring stored = config::ReadUserLanguage(kRegReadWrite);
  if (!stored.empty()) {
    language_ = stored;  // used as stored: the user keeps the language of the first run
  } else {
    bool partner = false;
    language_ = config::ApplyEditionRules(config::GetSystemLanguage(), channel_.pkgName, channel_.international, &partner);
    // Failed writes leave nothing stored: the next run decides again, so they are
    // logged and the run goes on with the language it has.
    if (partner) {
      RegKeyHandle machine;  // opened, never created
      if (machine.Open(HKEY_LOCAL_MACHINE, config::kProductKey, kRegReadWrite) == ERROR_SUCCESS) {
        if (const LONG error = machine.SetDword(config::kDalvoVersionValue, 1); error != ERROR_SUCCESS) {
          MLOG_WARN(kTagGConfig) << "write " << config::kDalvoVersionValue
                               << " reg value failed." << minilib::ErrorCode(error);
        }
      }
    }
    RegKeyHandle user;
    if (user.Open(HKEY_CURRENT_USER, config::kProductKey, kRegReadWrite) == ERROR_SUCCESS ||
        user.Create(HKEY_CURRENT_USER, config::kProductKey) == ERROR_SUCCESS) {
      if (const LONG error = user.SetString(config::kUserLanguageValue, language_.c_str()); error != ERROR_SUCCESS) {
        MLOG_WARN(kTagGConfig) << "write " << config::kUserLanguageValue
                             << " reg value failed." << minilib::ErrorCode(error);
      }
    }
  }
  MLOG_INFO(kTagGConfig) << "current language: " << language_;
}
