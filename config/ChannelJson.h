// The JSON side of the channel parameters: parsing a block's text and applying its keys
// to a plain record, with the conversions and the order the program relies on.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "config/ChannelParams.h"

namespace config {


// Deeper nesting than this is refused by the parser (a hostile block could otherwise
// make the program build millions of nested values).
inline constexpr int kMaxJsonDepth = 512;

// Parses a block's JSON text; throws (nlohmann::json::exception or std::runtime_error)
// with a readable text when it does not parse.
nlohmann::json ParseChannelJson(std::string_view text);

// One key of a block and the field it sets. The field's type decides the conversion:
// unsigned numbers take JSON numbers, signed ones numbers or booleans (true is 1), texts
// strings, switches booleans.
using ChannelMember = std::variant<uint64_t ChannelParams::*, uint32_t ChannelParams::*, int32_t ChannelParams::*,
                                   std::string ChannelParams::*, bool ChannelParams::*>;
struct ChannelKey {
  const char* key;
  ChannelMember member;
};

// Every key, in the order a block's values are applied.
std::span<const ChannelKey> ChannelKeys();

// Applies one parsed block to `params` in the fixed key order. A value that is not an
// object changes nothing. On a conversion failure returns false with the reason in
// `error`; keys applied before it keep their new values.
bool ApplyChannelJson(const nlohmann::json& value, ChannelParams& params, std::string* error);

}  // namespace config
