// PEM texts of the component list's keys: base64 (standard alphabet, padded) between
// "-----BEGIN <label>-----" and "-----END <label>-----" lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace utils {

// Blanks and line ends anywhere are skipped. nullopt for any other character, a misplaced
// '=', a length that is no multiple of four, or pad bits set.
std::optional<std::string> DecodeBase64(std::string_view text);

// Padded, in lines of 64 digits each ending in "\n" (the PEM form).
std::string EncodeBase64Lines(std::string_view bytes);

// The bytes of exactly one block with this label (text around it allowed); nullopt when
// there is none, more than one, no end line, or damaged base64.
std::optional<std::string> PemBlockBytes(std::string_view pem, std::string_view label);

// One block with this label, ending in a line end.
std::string PemText(std::string_view label, std::string_view bytes);

}  // namespace utils
