// The list's number attributes and version text.
#include <stdexcept>

#include "component/NumberText.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // ParseUnsigned64's invalid_argument and out_of_range exceptions are caught, so ParseVersion
  // always runs on the same text.
  const std::wstring text = fuzz::Utf16Units(data, size);
  try {
    (void)ParseUnsigned64(text);
  } catch (const std::invalid_argument&) {
  } catch (const std::out_of_range&) {
  }
  (void)ParseVersion(text);
  return 0;
}
