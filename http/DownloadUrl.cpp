#include "http/DownloadUrl.h"

#include <string>

bool SplitHostPort(std::wstring_view hostPort, uint16_t defaultPort, std::wstring& host, uint16_t& port) {
  std::wstring_view name = hostPort;
  std::wstring_view portText;
  if (!name.empty() && name.front() == L'[') {
    size_t close = name.find(L']');
    if (close == std::wstring_view::npos) return false;
    std::wstring_view rest = name.substr(close + 1);
    name = name.substr(1, close - 1);
    if (!rest.empty()) {
      if (rest.front() != L':') return false;
      portText = rest.substr(1);
    }
  } else {
    size_t colon = name.rfind(L':');
    if (colon != std::wstring_view::npos) {
      portText = name.substr(colon + 1);
      name = name.substr(0, colon);
    }
  }
  if (name.empty()) return false;
  port = defaultPort;
  if (!portText.empty()) {
    if (portText.size() > 5) return false;
    uint32_t value = 0;
    for (wchar_t c : portText) {
      if (c < L'0' || c > L'9') return false;
      value = value * 10 + static_cast<uint32_t>(c - L'0');
    }
    if (value == 0 || value > 65535) return false;
    port = static_cast<uint16_t>(value);
  }
  host.assign(name);
  return true;
}

// A scan, not a regular expression: the library's matcher recursed once per character and
// a long URL overflowed the stack. It accepts what "^((http|https|ftp)://)(.+?)(/.*)"
// matched whole: a lower-case scheme, a host of at least one character up to the first
// "/" after it, and no line break anywhere (the pattern's "." stops at CR and LF).
std::optional<DownloadUrlParts> SplitDownloadUrl(std::wstring_view url) {
  if (url.find_first_of(L"\r\n") != std::wstring_view::npos) return std::nullopt;
  DownloadUrlParts parts;
  for (const wchar_t* scheme : {L"http", L"https", L"ftp"}) {
    const std::wstring prefix = std::wstring(scheme) + L"://";
    if (url.substr(0, prefix.size()) == prefix) {
      parts.scheme = scheme;
      break;
    }
  }
  if (parts.scheme.empty()) return std::nullopt;
  const std::wstring_view rest = url.substr(parts.scheme.size() + 3);
  const size_t slash = rest.find(L'/', 1);
  if (rest.empty() || slash == std::wstring_view::npos) return std::nullopt;
  parts.secure = parts.scheme == L"https";
  parts.path.assign(rest.substr(slash));
  if (!SplitHostPort(rest.substr(0, slash), parts.secure ? 443 : 80, parts.host, parts.port)) return std::nullopt;
  return parts;
}
