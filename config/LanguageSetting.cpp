/*
 * Gathers what the system says about the user's language and lets ChooseSystemLanguage decide.
 * ReadUserLanguage returns an empty string when the product key under HKEY_CURRENT_USER or its
 * value cannot be read. GetSystemLanguage combines that stored value, read with KEY_READ, with the
 * UI language id and the locale's ISO names.
 */
#include "config/LanguageSetting.h"

#include "config/LanguageChoice.h"
#include "config/ProductNames.h"
#include "winreg/RegKeyHandle.h"

namespace config {

std::wstring ReadUserLanguage(REGSAM access) {
  RegKeyHandle key;
  if (key.Open(HKEY_CURRENT_USER, config::kProductKey, access) != ERROR_SUCCESS) return {};
  wchar_t buffer[260] = {};
  ULONG chars = 260;
  if (key.QueryString(config::kUserLanguageValue, buffer, &chars) != ERROR_SUCCESS) return {};
  return std::wstring(buffer);
}

bool GetLocaleNames(std::wstring* language, std::wstring* combined) {
  wchar_t name[260] = {};
  wchar_t country[260] = {};
  bool haveName = ::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME, name, 260) > 0;
  // Both locale names are read for the current user's default locale, and their results are
  // checked separately.
  bool haveCountry = ::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME, country, 260) > 0;
  *language = haveName ? name : L"";
  *combined = haveName && haveCountry ? *language + L"_" + country : L"";
  return !language->empty();
}

std::wstring GetSystemLanguage() {
  SystemLanguageInputs in;
  in.storedReadOnly = ReadUserLanguage(KEY_READ);
  in.uiLanguage = ::GetUserDefaultUILanguage();
  // When no locale name can be read, languageName stays empty and ChooseSystemLanguage falls back
  // to "zh_CN", unless an earlier input matched.
  GetLocaleNames(&in.languageName, &in.combinedName);
  return ChooseSystemLanguage(in);
}

}  // namespace config
