/*
 * Parses channel JSON with a depth limit and applies its keys to ChannelParams through a fixed
 * table of member pointers. For each key present, a visitor picks the conversion from the member's
 * type. A wrong type or an out-of-range number throws, and ApplyChannelJson turns that into false
 * with the message.
 */
#include "config/ChannelJson.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace config {
namespace {

using json = nlohmann::json;

// A wrong JSON type or a number the field cannot hold.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void ThrowType(const char* key, const char* wanted, const json& value) {
  // The message follows nlohmann's type_error 302 wording and adds the key that failed.
  throw ConversionError(std::string("[json.exception.type_error.302] type must be ") + wanted +
                        ", but is " + value.type_name() + " (key \"" + key + "\")");
}

[[noreturn]] void ThrowRange(const char* key, const json& value, const char* target) {
  throw ConversionError(std::string("number ") + value.dump() + " of key \"" + key +
                        "\" is out of the range of " + target);
}

// Integral numbers are taken as they are, fractions truncated toward zero; anything
// outside [lo, hi] is refused rather than wrapped.
template <typename T>
T ToInteger(const char* key, const json& value, bool acceptBoolean, const char* target) {
  constexpr auto lo = std::numeric_limits<T>::min();
  constexpr auto hi = std::numeric_limits<T>::max();
  if (value.is_boolean()) {
    if (!acceptBoolean) ThrowType(key, "number", value);
    // Only int32 fields pass acceptBoolean, so true becomes 1 there and is a type error for
    // unsigned fields.
    return value.get<bool>() ? T{1} : T{0};
  }
  if (value.is_number_unsigned()) {
    uint64_t v = value.get<uint64_t>();
    if (v > static_cast<uint64_t>(hi)) ThrowRange(key, value, target);
    return static_cast<T>(v);
  }
  if (value.is_number_integer()) {
    int64_t v = value.get<int64_t>();
    // For an unsigned target (lo == 0) any negative value is refused. For int32, -5 passes, but
    // -3000000000 is below lo and throws.
    if (v < 0 && (lo == 0 || v < static_cast<int64_t>(lo))) ThrowRange(key, value, target);
    if (v > 0 && static_cast<uint64_t>(v) > static_cast<uint64_t>(hi)) ThrowRange(key, value, target);
    return static_cast<T>(v);
  }
  if (value.is_number_float()) {
    // Fractions are truncated toward zero: 2.9 becomes 2, and -0.5 becomes -0.0, which passes even
    // for an unsigned target because -0.0 >= 0.
    double t = std::trunc(value.get<double>());
    // hi + 1 is exact as a double for every target type; compare against it.
    double limit = static_cast<double>(hi) + 1.0;
    // The negated test also refuses NaN. For uint64, hi as a double already rounds to 2^64, and
    // adding 1.0 leaves it there, so 2^64 itself is refused.
    if (!(t >= static_cast<double>(lo) && t < limit)) ThrowRange(key, value, target);
    return static_cast<T>(t);
  }
  // Reached for strings, null, arrays and objects.
  ThrowType(key, "number", value);
}

std::string ToText(const char* key, const json& value) {
  if (!value.is_string()) ThrowType(key, "string", value);
  return value.get<std::string>();
}

bool ToBool(const char* key, const json& value) {
  if (!value.is_boolean()) ThrowType(key, "boolean", value);
  return value.get<bool>();
}

// Throws when the nesting gets deeper than kMaxJsonDepth; keeps every value otherwise.
bool LimitDepth(int depth, json::parse_event_t /*event*/, json& /*parsed*/) {
  // The callback sees each value's depth as the parser reports it. Throwing here aborts the whole
  // parse, and ParseChannelJson passes the exception on to its caller.
  if (depth > kMaxJsonDepth) {
    throw std::runtime_error("JSON nesting is deeper than " + std::to_string(kMaxJsonDepth) +
                             " levels");
  }
  return true;
}

// Applies one key's value to its field, converting by the field's type.
struct StoreValue {
  const char* key;
  const json& value;
  ChannelParams& params;

  // std::visit calls the overload that matches the member pointer's type, so each field's
  // conversion follows its declared type.
  void operator()(uint64_t ChannelParams::*field) const {
    params.*field = ToInteger<uint64_t>(key, value, false, "unsigned 64-bit");
  }
  void operator()(uint32_t ChannelParams::*field) const {
    params.*field = ToInteger<uint32_t>(key, value, false, "unsigned 32-bit");
  }
  void operator()(int32_t ChannelParams::*field) const {
    params.*field = ToInteger<int32_t>(key, value, true, "signed 32-bit");
  }
  void operator()(std::string ChannelParams::*field) const { params.*field = ToText(key, value); }
  void operator()(bool ChannelParams::*field) const { params.*field = ToBool(key, value); }
};

}  // namespace

std::span<const ChannelKey> ChannelKeys() {
  // The order of the table is the order in which values are applied. If one value fails, the keys
  // applied before it keep their new values.
  static const ChannelKey kKeys[] = {
      {"buildid", &ChannelParams::buildid},
      {"supplyid", &ChannelParams::supplyid},
      {"international", &ChannelParams::international},
      {"pkgName", &ChannelParams::pkgName},
      {"area", &ChannelParams::area},
      {"silentMode", &ChannelParams::silentMode},
      {"marketExternParams", &ChannelParams::marketExternParams},
      {"sourceid", &ChannelParams::sourceid},
      {"bkgPngNumber", &ChannelParams::bkgPngNumber},
      {"createMarketIcon", &ChannelParams::createMarketIcon},
      {"installMarket", &ChannelParams::installMarket},
      {"installUI", &ChannelParams::installUI},
      {"installRootfs", &ChannelParams::installRootfs},
      {"installVDI", &ChannelParams::installVDI},
      {"installVDI71", &ChannelParams::installVDI71},
      {"installMarrow", &ChannelParams::installMarrow},
      {"gameName", &ChannelParams::gameName},
      {"title", &ChannelParams::title},
  };
  return kKeys;
}

json ParseChannelJson(std::string_view text) {
  return json::parse(text.begin(), text.end(), LimitDepth);
}

bool ApplyChannelJson(const json& value, ChannelParams& p, std::string* error) {
  // Keys missing from the object leave their fields as they were, so blocks applied one after
  // another add to each other.
  if (!value.is_object()) return true;
  try {
    for (const ChannelKey& row : ChannelKeys()) {
      auto it = value.find(row.key);
      if (it != value.end()) std::visit(StoreValue{row.key, *it, p}, row.member);
    }
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  return true;
}

}  // namespace config
