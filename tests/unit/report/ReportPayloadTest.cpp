/*
 * Checks the report client's helpers. BuildPayload merges an event object with the common fields
 * and a timestamp into compact JSON with its keys sorted. SignatureOf hashes a nonce with a guid,
 * and ReportUrl places the signature, nonce and payload in a query string. NonceFromRandom turns a
 * 32-bit draw into a five-digit nonce or refuses it, and ReportAccepted judges an HTTP result.
 * SampleCommon supplies one fixed set of common fields, so expected payloads can be written out in
 * full.
 */
#include "report/ReportPayload.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Fixed common fields shared by the payload tests; client_version reappears as icommon0, and the
// guid is the same one the signature tests hash.
report::ReportCommon SampleCommon() {
  report::ReportCommon common;
  common.client_version = 190912;
  common.supplyid = 200205661;
  common.guid = "0123456789abcdef0123456789abcdef";
  common.strcommon0 = "src42";
  common.language = "en";
  common.sys_major = 6;
  common.sys_minor = 1;
  common.sys_build = 7601;
  return common;
}

}  // namespace

TEST(ReportPayload, EventReportHasEveryKeySortedCompactAndSigned) {
  // The expected text pins the whole format: keys in byte order and no spaces. client_version is
  // copied into icommon0, type 2 is added though neither input names it, and the third argument is
  // emitted as time_t.
  const std::string payload = report::BuildPayload(report::EventObject(202, 7, 3, 5), SampleCommon(), 1700000000);
  EXPECT_EQ(payload,
            "{\"client_version\":190912,\"guid\":\"0123456789abcdef0123456789abcdef\",\"icommon0\":190912,"
            "\"ireserve1\":202,\"ireserve5\":7,\"ireserve6\":3,\"ireserve7\":5,\"language\":\"en\","
            "\"strcommon0\":\"src42\",\"supplyid\":200205661,\"sys_build\":7601,\"sys_major\":6,\"sys_minor\":1,"
            "\"time_t\":1700000000,\"type\":2}");
}

TEST(ReportPayload, ClickReportCarriesOnlyItsButtonBesidesTheCommonKeys) {
  const nlohmann::json sent =
      nlohmann::json::parse(report::BuildPayload(report::ClickObject(6), SampleCommon(), 1));
  // ClickObject's single argument lands in ireserve0.
  EXPECT_EQ(sent["ireserve0"], 6);
  for (const char* absent : {"ireserve1", "ireserve5", "ireserve6", "ireserve7"}) {
    EXPECT_FALSE(sent.contains(absent)) << absent;
  }
  // 12 keys: the 15 of the event report minus its four ireserve event fields, plus ireserve0.
  EXPECT_EQ(sent.size(), 12u);
}

TEST(ReportPayload, ValuesKeepTheirSignAndWidth) {
  report::ReportCommon common = SampleCommon();
  common.client_version = 18446744073709551615ull;  // every bit: must not come out negative
  // The -1 in the third event slot checks signed output. Each expected match ends in a comma or
  // the next key, so it must be the whole number and not a prefix of a longer one.
  const std::string payload = report::BuildPayload(report::EventObject(302, 16, -1, 0), common, -5);
  EXPECT_NE(payload.find("\"ireserve6\":-1,"), std::string::npos) << payload;
  EXPECT_NE(payload.find("\"client_version\":18446744073709551615,"), std::string::npos) << payload;
  // icommon0 follows client_version, so it must carry the full unsigned 64-bit value too.
  EXPECT_NE(payload.find("\"icommon0\":18446744073709551615,"), std::string::npos) << payload;
  EXPECT_NE(payload.find("\"ireserve1\":302,\"ireserve5\":16,"), std::string::npos) << payload;
}

TEST(ReportPayload, CommonKeysWinOverAnEventKeyOfTheSameName) {
  nlohmann::json event = report::ClickObject(1);
  // Both keys are also written from the common fields; the parsed result shows which source is
  // kept.
  event["type"] = 99;
  event["guid"] = "forged";
  const nlohmann::json sent = nlohmann::json::parse(report::BuildPayload(event, SampleCommon(), 1));
  EXPECT_EQ(sent["type"], 2);
  EXPECT_EQ(sent["guid"], "0123456789abcdef0123456789abcdef");
}

TEST(ReportPayload, TextIsRawUtf8WithOnlyWhatJsonRequiresEscaped) {
  report::ReportCommon common = SampleCommon();
  common.language = "zh_CN\xE4\xB8\xAD";                 // 中: stays three raw bytes
  // The literal is split after \x01 because a hex escape would otherwise swallow the following d.
  common.strcommon0 = "a\"b\\c\x01" "d";                 // quote, backslash, a control
  const std::string payload = report::BuildPayload(report::ClickObject(0), common, 1);
  EXPECT_NE(payload.find("\"language\":\"zh_CN\xE4\xB8\xAD\""), std::string::npos) << payload;
  EXPECT_NE(payload.find("\"strcommon0\":\"a\\\"b\\\\c\\u0001d\""), std::string::npos) << payload;
  // No space anywhere confirms compact output even with text fields present.
  EXPECT_EQ(payload.find(' '), std::string::npos);
}

TEST(ReportPayload, ABrokenChannelTextIsSentWithAReplacementCharacter) {
  report::ReportCommon common = SampleCommon();
  // A lone 0xFF byte is not valid UTF-8.
  common.strcommon0 = "ab\xFF";
  std::string payload;
  ASSERT_NO_THROW(payload = report::BuildPayload(report::ClickObject(0), common, 1));
  // The bad byte becomes U+FFFD, whose UTF-8 form is EF BF BD, and the valid prefix ab is kept.
  EXPECT_NE(payload.find("\"strcommon0\":\"ab\xEF\xBF\xBD\""), std::string::npos) << payload;
}

TEST(ReportSignature, DependsOnKeyNonceAndGuidOnly) {
  // MD5 of "kyv!agentSummary_594&*%|12345|0123456789abcdef0123456789abcdef".
  EXPECT_EQ(report::SignatureOf(12345, "0123456789abcdef0123456789abcdef"), "0d167f4c95a85b8bec62466a17a8711d");
  // A different nonce with the same guid gives a different digest.
  EXPECT_EQ(report::SignatureOf(99999, "0123456789abcdef0123456789abcdef"), "64591b28999bd191f83010f28ef0ab5d");
  // The same inputs twice give equal output, so no clock or random state enters the signature.
  EXPECT_EQ(report::SignatureOf(12345, "0123456789abcdef0123456789abcdef"),
            report::SignatureOf(12345, "0123456789abcdef0123456789abcdef"));
  // Even adjacent nonces, 12345 and 12346, give different digests.
  EXPECT_NE(report::SignatureOf(12345, "0123456789abcdef0123456789abcdef"),
            report::SignatureOf(12346, "0123456789abcdef0123456789abcdef"));
}

TEST(ReportUrl, QueryCarriesSignatureNonceAndThePayloadAsIs) {
  EXPECT_EQ(report::ReportUrl("localhost:28445", "0d167f4c95a85b8bec62466a17a8711d", 12345, "{\"a\":1}"),
            "https://localhost:28445/report/clientreport?retflag=json&sign=0d167f4c95a85b8bec62466a17a8711d"
            "&nonce=12345&data={\"a\":1}");
}

TEST(ReportUrl, QueryDelimitersInThePayloadAreEscapedEverythingElseStays) {
  const std::string url = report::ReportUrl("h", "s", 10000, "{\"x\":\"a&b=c#d+e%41 \xE6\xB5\x8B\"}");
  // Only &, #, + and % are percent-encoded, as %26, %23, %2B and %25; =, quotes, braces, the space
  // and raw UTF-8 bytes stay. Escaping % keeps the literal %41 from being read back as A.
  EXPECT_EQ(url.substr(url.find("&data=") + 6), "{\"x\":\"a%26b=c%23d%2Be%2541 \xE6\xB5\x8B\"}");
}

TEST(ReportNonce, EveryAcceptedDrawHasFiveDigitsAndBothEndsOccur) {
  struct Case {
    uint32_t random;
    std::optional<uint32_t> nonce;
  };
  // The cases fit r mod 90000 plus 10000: 0 gives 10000, 89999 gives 99999, and 90000 wraps to
  // 10000. 4294890000 is 47721 whole periods of 90000, and the draws above it form only a partial
  // period.
  const Case cases[] = {
      {0, 10000},
      {89999, 99999},
      {90000, 10000},
      {4294889999u, 99999},          // the last accepted draw
      {4294890000u, std::nullopt},   // the top range would favour the low nonces
      {4294967295u, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(report::NonceFromRandom(c.random), c.nonce) << c.random;
}

TEST(ReportNonce, AcceptedDrawsAreSpreadEvenly) {
  // Over whole periods of the accepted range every nonce has the same number of sources.
  std::map<uint32_t, int> counts;
  // Three windows of three whole periods each: at the start, at period 1000, and the last three
  // periods below the cutoff. That gives 9 draws per nonce.
  for (uint32_t base : {0u, 90000u * 1000u, 4294890000u - 3u * 90000u}) {
    for (uint32_t r = base; r < base + 3u * 90000u; ++r) {
      const std::optional<uint32_t> nonce = report::NonceFromRandom(r);
      ASSERT_TRUE(nonce.has_value()) << r;
      ASSERT_GE(*nonce, 10000u);
      ASSERT_LE(*nonce, 99999u);
      ++counts[*nonce];
    }
  }
  // All 90000 five-digit values occur.
  EXPECT_EQ(counts.size(), 90000u);
  std::set<int> distinct;
  for (const auto& [nonce, count] : counts) distinct.insert(count);
  // Every nonce is seen exactly 9 times, once per period.
  EXPECT_EQ(distinct, std::set<int>{9});
}

TEST(ReportAccepted, AnAnswerBelow400WithABodyIsTheOnlySuccess) {
  struct Case {
    HttpResult result;
    bool accepted;
  };
  // 399 and 400 bracket the status limit. An empty body fails even with status 200, and a result
  // whose first flag is false fails.
  const Case cases[] = {
      {{true, 200, "{\"ret\":0}"}, true},
      {{true, 399, "x"}, true},
      {{true, 400, "x"}, false},
      {{true, 500, "x"}, false},
      {{true, 200, ""}, false},
      {{false, 0, ""}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(report::ReportAccepted(c.result), c.accepted) << c.result.status << " [" << c.result.body << "]";
  }
}
