// The checked formatter for formats that come from data, translations or remote
// configuration, where the directives and the arguments may not agree.
//
// It reads printf directives the way the scripting language's string.format does:
// flags "-+ #0", a width and a precision of at most two digits each, and the conversions
// d i u c o x X e E f F g G a A s q %. Arguments are Values: numeric directives take numbers
// or numeric texts, the integer ones (d i u c o x X) only whole numbers; %s writes any value
// (a number as %.14g, nil and booleans by name, a table as "table: #id"). Length modifiers
// (l, ll, h, z) are skipped. It never hands outside text to the C library's formatter.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/zcore/value.h"

namespace zcore {

// The formatted text, or nullopt when the format does not match its arguments (then `error`,
// when given, says why). Extra arguments are ignored, as string.format does. Logs nothing.
std::optional<std::string> try_format_values(std::string_view fmt, const std::vector<Value>& args,
                                             std::string* error = nullptr);

// The formatted text; a mismatch logs an error naming the format and gives the format text
// itself, so a bad translation shows up as its raw text instead of ending the game.
std::string format_values(std::string_view fmt, const std::vector<Value>& args);

// The scripting language's tostring of a value: numbers as %.14g (whole numbers without a
// fraction), texts as they are, nil, true, false, and "table: #id".
std::string tostring(const Value& v);

// Whether every '%' of a printf format is followed by a whole directive before the end (flags,
// width, precision and length, then a conversion character). fmt's printf reads past the end
// of a format that stops inside a directive, so such formats never reach it.
bool printf_directives_complete(std::string_view fmt);

// Percent-encodes every byte except the unreserved characters A-Z a-z 0-9 - . _ ~.
std::string url_encode(std::string_view text);

// A URL from a remote format: the format must hold exactly one "%s", which receives the
// percent-encoded value; "%%" gives "%" and a percent-encoding already in the format ("%2F")
// stays as it is. Any other directive, or a count of "%s" other than one, logs an error and
// gives nullopt, so the caller falls back to its default format.
std::optional<std::string> format_url(std::string_view fmt, std::string_view value);

}  // namespace zcore
