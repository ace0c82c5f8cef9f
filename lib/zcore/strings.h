// String extensions: split, trim, starts and a few helpers the C++ code wants beside them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zcore {

// The maximal runs of bytes of `s` that are not in `sepchars`, in order. Every byte of
// `sepchars` is a separator (none is special); empty pieces are dropped, so a text of
// separators only gives an empty list.
std::vector<std::string> split(std::string_view s, std::string_view sepchars);

// `s` without leading and trailing white space (blank, \t, \n, \v, \f, \r).
std::string trim(std::string_view s);

// True when `s` and `a` are equal (also when both are missing); otherwise false when either is
// missing, `a` is empty or `s` is shorter than `a`; otherwise whether `s` begins with `a`.
bool starts(std::optional<std::string_view> s, std::optional<std::string_view> a);
// The same test at the end of `s`.
bool ends(std::optional<std::string_view> s, std::optional<std::string_view> a);

// The pieces joined with `sep` between them.
std::string join(const std::vector<std::string>& pieces, std::string_view sep);

// Every occurrence of `from` (not empty) replaced by `to`.
std::string replace_all(std::string_view s, std::string_view from, std::string_view to);

}  // namespace zcore
