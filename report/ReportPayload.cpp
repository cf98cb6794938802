#include "report/ReportPayload.h"

#include <string>

#include "utils/Md5.h"

namespace report {

nlohmann::json EventObject(int32_t code, int32_t value5, int32_t value6, int32_t value7) {
  // Signed JSON integers: -1 goes out as -1.
  return nlohmann::json{{"ireserve1", int64_t{code}},
                        {"ireserve5", int64_t{value5}},
                        {"ireserve6", int64_t{value6}},
                        {"ireserve7", int64_t{value7}}};
}

nlohmann::json ClickObject(int32_t button) { return nlohmann::json{{"ireserve0", int64_t{button}}}; }

std::string BuildPayload(nlohmann::json event, const ReportCommon& common, int64_t timeT) {
  if (!event.is_object()) event = nlohmann::json::object();
  event["time_t"] = timeT;
  event["guid"] = common.guid;
  event["client_version"] = common.client_version;
  event["supplyid"] = common.supplyid;
  event["sys_major"] = common.sys_major;
  event["sys_minor"] = common.sys_minor;
  event["sys_build"] = common.sys_build;
  event["language"] = common.language;
  event["type"] = kReportType;
  event["strcommon0"] = common.strcommon0;
  // The same value as "client_version", under the key the report server files it by.
  event["icommon0"] = common.client_version;
  // The object's keys are kept in byte order; no indent means no whitespace at all. A
  // channel value that is not valid UTF-8 is sent with U+FFFD rather than not at all.
  return event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string SignatureOf(uint32_t nonce, std::string_view guid) {
  std::string text = kSigningKey;
  text += '|';
  text += std::to_string(nonce);
  text += '|';
  text += guid;
  return utils::Md5Hex(text);
}

std::string ReportUrl(std::string_view host, std::string_view signature, uint32_t nonce, std::string_view payload) {
  std::string url = "https://";
  url += host;
  url += kReportPath;
  url += "&sign=";
  url += signature;
  url += "&nonce=";
  url += std::to_string(nonce);
  url += "&data=";
  // The request client escapes what may not stand in a request target and leaves the
  // query's own delimiters alone; in the payload they would end the value early (or, for
  // '%', be read as an escape), so those few are escaped here.
  for (const char c : payload) {
    switch (c) {
      case '%': url += "%25"; break;
      case '&': url += "%26"; break;
      case '#': url += "%23"; break;
      case '+': url += "%2B"; break;
      default: url += c;
    }
  }
  return url;
}

std::optional<uint32_t> NonceFromRandom(uint32_t random) {
  constexpr uint64_t span = kNonceMax - kNonceMin + 1;
  // The largest multiple of span that fits in 32 bits: values at or past it are refused so
  // that every nonce has the same number of sources.
  constexpr uint64_t limit = (uint64_t{1} << 32) / span * span;
  if (random >= limit) return std::nullopt;
  return kNonceMin + static_cast<uint32_t>(random % span);
}

bool ReportAccepted(const HttpResult& result) { return result.ok && result.status < 400 && !result.body.empty(); }

}  // namespace report
