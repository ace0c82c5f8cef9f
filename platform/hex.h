// Hexadecimal text of bytes, two digits per byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::hex {

// Lower-case digits unless `upper`.
std::string encode(std::string_view bytes, bool upper = false);

// The bytes of a text of hexadecimal digits (either case); nullopt for an odd number of
// digits or any other character (white space included: callers that allow it drop it first).
std::optional<std::string> decode(std::string_view text);

// The value of one hexadecimal digit, or -1.
int digit_value(char c);

}  // namespace platform::hex
