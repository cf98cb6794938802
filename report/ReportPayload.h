// One usage report on the wire: the event object, the common values every report adds,
// the payload text, the signature and the URL. No I/O here: DataReport sends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "http/HttpResult.h"

namespace report {

// Compiled in; only ever the first part of the signed text.
inline constexpr char kSigningKey[] = "kyv!agentSummary_594&*%";
inline constexpr char kReportPath[] = "/report/clientreport?retflag=json";
inline constexpr uint32_t kNonceMin = 10000;
inline constexpr uint32_t kNonceMax = 99999;
inline constexpr int64_t kReportType = 2;

// What every report carries besides its event (fixed once the configuration is read).
struct ReportCommon {
  uint64_t client_version = 0;
  uint64_t supplyid = 0;
  std::string guid;        // 32 lower-case hexadecimal digits
  std::string strcommon0;  // UTF-8
  std::string language;    // UTF-8
  uint32_t sys_major = 0;
  uint32_t sys_minor = 0;
  uint32_t sys_build = 0;
};

// {"ireserve1": code, "ireserve5": .., "ireserve6": .., "ireserve7": ..}
nlohmann::json EventObject(int32_t code, int32_t value5, int32_t value6, int32_t value7);
// {"ireserve0": button}
nlohmann::json ClickObject(int32_t button);

// The event object with the common keys added (they win over keys of the same name),
// as compact JSON with sorted keys and raw UTF-8. timeT: seconds since 1970 (UTC).
std::string BuildPayload(nlohmann::json event, const ReportCommon& common, int64_t timeT);

// MD5 of key + "|" + nonce + "|" + guid, as 32 lower-case digits.
std::string SignatureOf(uint32_t nonce, std::string_view guid);

// https://<host>/report/clientreport?retflag=json&sign=..&nonce=..&data=<payload>. The
// payload goes as it is but for '%', '&', '#' and '+', which would break the query; the
// request client escapes what may not stand in a request target.
std::string ReportUrl(std::string_view host, std::string_view signature, uint32_t nonce, std::string_view payload);

// A nonce drawn uniformly from [kNonceMin, kNonceMax] out of 32 random bits, or nothing
// when these bits fall in the short top range that would favour some values (draw again).
std::optional<uint32_t> NonceFromRandom(uint32_t random);

// The server took the report: an answer below 400 with a body.
bool ReportAccepted(const HttpResult& result);

}  // namespace report
