/*
 * Decides the interface language from values already gathered, with no registry or locale calls.
 * ChooseSystemLanguage tries its inputs in priority order and falls back to "zh_CN".
 * ApplyEditionRules then adjusts the result for the edition.
 */
#include "config/LanguageChoice.h"

#include "config/ProductNames.h"
#include "utils/AsciiCase.h"

namespace config {

using utils::EqualsIgnoreAsciiCase;

bool IsSupportedLanguage(std::wstring_view name) {
  for (const wchar_t* supported : kSupportedLanguages) {
    if (EqualsIgnoreAsciiCase(name, supported)) return true;
  }
  return false;
}

std::wstring ChooseSystemLanguage(const SystemLanguageInputs& in) {
  if (!in.storedReadOnly.empty() && IsSupportedLanguage(in.storedReadOnly)) return in.storedReadOnly;
  if (in.uiLanguage == kLangIdChinesePrc) return L"zh_CN";
  // The combined name is tried before the bare one. For example, "pt_BR" is not supported, so "pt"
  // is chosen.
  if (!in.combinedName.empty() && IsSupportedLanguage(in.combinedName)) return in.combinedName;
  if (in.languageName.empty()) return L"zh_CN";
  if (IsSupportedLanguage(in.languageName)) return in.languageName;
  return L"zh_CN";
}

std::wstring ApplyEditionRules(std::wstring language, std::string_view pkgName, int32_t international,
                               bool* partner) {
  bool isPartner = EqualsIgnoreAsciiCase(pkgName, kPartnerPackage);
  // `partner` may be null when the caller does not need the flag.
  if (partner) *partner = isPartner;
  if (isPartner) language = L"vi";
  // This check comes after the partner override, so a partner package in the non-international
  // edition still gets "zh_CN", with *partner set.
  if (international == 0) return L"zh_CN";
  if (EqualsIgnoreAsciiCase(language, L"zh_CN")) return L"en";
  return language;
}

}  // namespace config
