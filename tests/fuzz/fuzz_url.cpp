// A package URL from the list: splitting it for the connection and escaping the request
// target; the request client's target escaping on its own.
#include "http/DownloadUrl.h"
#include "http/ProxyFallback.h"
#include "http/RequestTarget.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring url = fuzz::Utf16Units(data, size);
  if (auto parts = SplitDownloadUrl(url)) (void)EscapeRequestTarget(parts->path);
  std::wstring host;
  uint16_t port = 0;
  (void)SplitHostPort(url, 80, host, port);
  (void)EscapeRequestTarget(url);
  IeProxySettings settings;
  settings.proxy = url;
  (void)PlanProxyLookups(settings);
  return 0;
}
