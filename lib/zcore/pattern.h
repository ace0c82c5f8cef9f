// A bounded matcher for the scripting language's text patterns.
//
// Patterns that can come from outside (remote configuration, data files) are matched here,
// never with std::regex and never as code. The syntax is the scripting language's:
//   .            any byte
//   %a %c %d %g %l %p %s %u %w %x   letters, controls, digits, printables but blank, lower
//                case, punctuation, white space, upper case, alphanumerics, hex digits (the C
//                locale); the upper-case letter is the complement (%A: not a letter)
//   %x (x not alphanumeric)         the byte x itself ("%." is a dot, "%%" a percent)
//   [set] [^set] a set of bytes, with ranges (a-z) and classes (%d); ^ negates
//   * + - ?      greedy zero or more, greedy one or more, lazy zero or more, optional
//   ^ $          anchors at the pattern's start and end
//   ( ) ()       captures; "()" captures the position (1-based, as decimal text)
//   %1 .. %9     the text of an earlier capture again
//   %bxy         a balanced run from x to y;  %f[set]  a frontier
// Every match counts its steps; one that passes `kPatternStepLimit` stops with a logged error
// and gives no match, so no pattern can hang the game. A malformed pattern also logs an error
// and gives no match. Positions are 1-based, as the scripting language counts them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zcore {

// Matching work allowed for one call (each step is one attempt of a pattern item).
inline constexpr long kPatternStepLimit = 1000000;

struct PatternFind {
  int start = 0;  // 1-based position of the first byte of the match
  int end = 0;    // 1-based position of its last byte (start - 1 for an empty match)
  std::vector<std::string> captures;
};

// The first match at or after `init` (negative counts from the end): its captures, or the
// whole match when the pattern has none; nullopt when there is no match.
std::optional<std::vector<std::string>> pattern_match(std::string_view text,
                                                      std::string_view pattern, int init = 1);

// The first match at or after `init`, with its position. With `plain` the pattern is looked
// for as it stands.
std::optional<PatternFind> pattern_find(std::string_view text, std::string_view pattern,
                                        int init = 1, bool plain = false);

// Whether the pattern matches somewhere in the text.
bool pattern_matches(std::string_view text, std::string_view pattern);

// Every match (at most `max_n` of them when max_n >= 0) replaced by `repl`, in which %0 is the
// whole match, %1 .. %9 the captures and %% a percent. A bad pattern or replacement, or the
// step limit, logs an error and gives the text unchanged. `count`, when given, receives the
// number of replacements.
std::string pattern_gsub(std::string_view text, std::string_view pattern, std::string_view repl,
                         int max_n = -1, int* count = nullptr);

// Why the last call on this thread gave no match although one might exist: a malformed
// pattern or the step limit; empty after a clean result.
const std::string& pattern_last_error();

}  // namespace zcore
