// The language and drive decisions over what the registry and the system report: a stored
// language, locale names, a package name, a drive mask and which drives qualify, and the
// folder chain of a path read from the registry.
#include "config/ConfigPaths.h"
#include "config/DriveChoice.h"
#include "config/LanguageChoice.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Reader in(data, size);
  const uint32_t driveMask = in.Take<uint32_t>();
  const uint32_t qualifying = in.Take<uint32_t>();
  config::SystemLanguageInputs inputs;
  inputs.uiLanguage = in.Take<uint16_t>();
  const int32_t international = in.Take<int32_t>();
  inputs.storedReadOnly = fuzz::Reader::Utf16(in.TakeField());
  inputs.languageName = fuzz::Reader::Utf16(in.TakeField());
  inputs.combinedName = fuzz::Reader::Utf16(in.TakeField());
  const std::string_view pkgName = in.TakeField();
  const std::wstring path = in.RestUtf16();

  bool partner = false;
  (void)config::ApplyEditionRules(config::ChooseSystemLanguage(inputs), pkgName, international, &partner);
  const wchar_t letter = config::ChooseDefaultDriveLetter(
      driveMask, [qualifying](wchar_t l) { return (qualifying >> (l - L'A')) & 1u; });
  (void)config::DefaultTempPath(config::DriveRoot(letter));
  (void)config::FolderChain(path);
  return 0;
}
