/*
 * Matches text against patterns by backtracking over byte positions. Searches go through find_aux,
 * which tries one Matcher at successive starts; pattern_gsub runs its own loop that copies
 * unmatched bytes and expands the replacement. Inside the Matcher, do_match walks the pattern and
 * re-enters itself through match for captures and quantifiers, so a failed branch returns kFail
 * and its caller can try another. Malformed patterns and exhausted limits are thrown as
 * PatternError, caught in those two loops, and turned by report into a log line and a per-thread
 * message.
 */
#include "lib/zcore/pattern.h"

#include <cctype>
#include <cstring>

#include "lib/zcore/log.h"

namespace zcore {

namespace {

Logger& plog() {
  static Logger& l = log::root().child("pattern");
  return l;
}

// Cleared when a search or substitution starts and set by report, so it describes the latest such
// call on this thread.
thread_local std::string t_last_error;

constexpr int kMaxCaptures = 32;
// Nesting of pattern items the matcher recurses into; deeper patterns are refused.
constexpr int kMaxDepth = 200;
// Marks stored in Capture::len in place of a length; both are negative so that no real length
// equals them.
constexpr long kCapUnfinished = -1;
constexpr long kCapPosition = -2;
constexpr size_t kFail = std::string_view::npos;

struct PatternError {
  std::string message;
};

// Keeps views only, so the text and the pattern must outlive it. The captures mean something only
// after match has succeeded and before the next prepare.
class Matcher {
 public:
  Matcher(std::string_view src, std::string_view pat) : src_(src), pat_(pat) {}

  // Resets the captures before a match attempt at a new position; steps keep counting.
  void prepare() {
    level_ = 0;
    depth_ = kMaxDepth;
  }

  size_t match(size_t s, size_t p) {
    // depth_ holds the levels left: from 200, the 201st nested call throws. The throw skips the
    // restore below, which does not matter because it ends the whole search.
    if (depth_-- == 0) throw PatternError{"pattern too complex"};
    size_t r = do_match(s, p);
    ++depth_;
    return r;
  }

  int level() const { return level_; }

  // Capture i of a match from s to e: the text, or the 1-based position as decimal text.
  std::string capture(int i, size_t s, size_t e) const {
    if (i >= level_) {
      // Without captures, index 0 stands for the whole match, so %1 in a replacement works with a
      // pattern such as "a+".
      if (i != 0) throw PatternError{"invalid capture index %" + std::to_string(i + 1)};
      return std::string(src_.substr(s, e - s));
    }
    long len = cap_[i].len;
    // A pattern such as "(a" can match to its end with the capture still open; that shows only
    // here.
    if (len == kCapUnfinished) throw PatternError{"unfinished capture"};
    if (len == kCapPosition) return std::to_string(cap_[i].init + 1);
    return std::string(src_.substr(cap_[i].init, static_cast<size_t>(len)));
  }

  std::vector<std::string> captures(size_t s, size_t e, bool whole_if_none) const {
    std::vector<std::string> out;
    int n = (level_ == 0 && whole_if_none) ? 1 : level_;
    for (int i = 0; i < n; ++i) out.push_back(capture(i, s, e));
    return out;
  }

 private:
  struct Capture {
    size_t init = 0;
    long len = 0;
  };

  void step() {
    if (++steps_ > kPatternStepLimit) {
      throw PatternError{"pattern gave up after " + std::to_string(kPatternStepLimit) + " steps"};
    }
  }

  char pat_at(size_t p) const { return p < pat_.size() ? pat_[p] : '\0'; }

  // Returns the index just past the single item at p, where a quantifier would stand: for "%a+" at
  // 0 it gives 2. p must lie inside the pattern.
  size_t class_end(size_t p) const {
    char c = pat_[p++];
    if (c == '%') {
      if (p >= pat_.size()) throw PatternError{"malformed pattern (ends with '%')"};
      return p + 1;
    }
    if (c == '[') {
      if (pat_at(p) == '^') ++p;
      // The first byte of the set is consumed before ']' is looked for, so "[]]" is a set holding
      // just ']'.
      do {
        if (p >= pat_.size()) throw PatternError{"malformed pattern (missing ']')"};
        if (pat_[p++] == '%' && p < pat_.size()) ++p;  // skip escapes such as "%]"
      } while (p >= pat_.size() || pat_[p] != ']');
      return p + 1;
    }
    return p;
  }

  static bool match_class(unsigned char c, unsigned char cl) {
    bool res;
    switch (std::tolower(cl)) {
      case 'a':
        res = std::isalpha(c);
        break;
      case 'c':
        res = std::iscntrl(c);
        break;
      case 'd':
        res = std::isdigit(c);
        break;
      case 'g':
        res = std::isgraph(c);
        break;
      case 'l':
        res = std::islower(c);
        break;
      case 'p':
        res = std::ispunct(c);
        break;
      case 's':
        res = std::isspace(c);
        break;
      case 'u':
        res = std::isupper(c);
        break;
      case 'w':
        res = std::isalnum(c);
        break;
      case 'x':
        res = std::isxdigit(c);
        break;
      default:
        return cl == c;
    }
    // Only real class letters get here; other escaped bytes have already been compared as
    // themselves.
    return std::isupper(cl) ? !res : res;
  }

  // p is at '[', ec at the closing ']'.
  bool match_bracket_class(unsigned char c, size_t p, size_t ec) const {
    bool sig = true;
    if (pat_[p + 1] == '^') {
      sig = false;
      ++p;
    }
    while (++p < ec) {
      auto pc = static_cast<unsigned char>(pat_[p]);
      if (pc == '%') {
        ++p;
        if (match_class(c, static_cast<unsigned char>(pat_[p]))) return sig;
      } else if (pat_[p + 1] == '-' && p + 2 < ec) {
        // A range needs an end before the closing bracket. In "[a-]" p + 2 equals ec, so this
        // branch is not taken and 'a' and '-' each count as themselves.
        p += 2;
        if (pc <= c && c <= static_cast<unsigned char>(pat_[p])) return sig;
      } else if (pc == c) {
        return sig;
      }
    }
    return !sig;
  }

  bool single_match(size_t s, size_t p, size_t ep) const {
    // The end of the text matches no item, not even '.'. That also ends the loops of max_expand
    // and min_expand.
    if (s >= src_.size()) return false;
    auto c = static_cast<unsigned char>(src_[s]);
    switch (pat_[p]) {
      case '.':
        return true;
      case '%':
        return match_class(c, static_cast<unsigned char>(pat_[p + 1]));
      case '[':
        return match_bracket_class(c, p, ep - 1);
      default:
        return static_cast<unsigned char>(pat_[p]) == c;
    }
  }

  // p is at the two delimiters after "%b". For "%b()" on "(a(b))" the count goes 1, 2, 1, 0 and
  // the result is 6, one past the last ')'.
  size_t match_balance(size_t s, size_t p) const {
    if (p + 1 >= pat_.size()) throw PatternError{"malformed pattern (missing arguments to '%b')"};
    if (s >= src_.size() || src_[s] != pat_[p]) return kFail;
    char b = pat_[p], e = pat_[p + 1];
    int cont = 1;
    while (++s < src_.size()) {
      // The closer is tested first, so when both delimiters are the same byte the next one ends
      // the run instead of nesting.
      if (src_[s] == e) {
        if (--cont == 0) return s + 1;
      } else if (src_[s] == b) {
        ++cont;
      }
    }
    return kFail;
  }

  // Takes as many bytes as it can, then gives them back one at a time until the rest matches. For
  // "a*ab" on "aab" it takes two, fails, keeps one, and the rest matches up to 3.
  size_t max_expand(size_t s, size_t p, size_t ep) {
    size_t i = 0;
    while (single_match(s + i, p, ep)) {
      // This scan does not pass through do_match, so it counts its own steps.
      step();
      ++i;
    }
    for (;;) {
      size_t r = match(s + i, ep + 1);
      if (r != kFail) return r;
      if (i == 0) return kFail;
      --i;
    }
  }

  // Tries the rest of the pattern first and takes one more byte only when that fails. Each try
  // enters do_match, which counts the step.
  size_t min_expand(size_t s, size_t p, size_t ep) {
    for (;;) {
      size_t r = match(s, ep + 1);
      if (r != kFail) return r;
      if (!single_match(s, p, ep)) return kFail;
      ++s;
    }
  }

  size_t start_capture(size_t s, size_t p, long what) {
    if (level_ >= kMaxCaptures) throw PatternError{"too many captures"};
    cap_[level_] = {s, what};
    ++level_;
    size_t r = match(s, p);
    // Frees the slot again, so an alternative tried by a caller sees the captures as they were.
    if (r == kFail) --level_;
    return r;
  }

  // Closes the innermost capture still open, so nested parentheses pair up. If the rest fails, it
  // is marked open again for the next alternative.
  size_t end_capture(size_t s, size_t p) {
    int l = -1;
    for (int i = level_ - 1; i >= 0; --i) {
      if (cap_[i].len == kCapUnfinished) {
        l = i;
        break;
      }
    }
    if (l < 0) throw PatternError{"invalid pattern capture"};
    cap_[l].len = static_cast<long>(s - cap_[l].init);
    size_t r = match(s, p);
    if (r == kFail) cap_[l].len = kCapUnfinished;
    return r;
  }

  size_t match_capture(size_t s, char digit) const {
    int l = digit - '1';
    if (l < 0 || l >= level_ || cap_[l].len == kCapUnfinished) {
      throw PatternError{"invalid capture index %" + std::to_string(l + 1)};
    }
    if (cap_[l].len == kCapPosition) return kFail;
    auto len = static_cast<size_t>(cap_[l].len);
    if (src_.size() - s >= len && src_.compare(s, len, src_.substr(cap_[l].init, len)) == 0) {
      return s + len;
    }
    return kFail;
  }

  // Returns the end of the match, or kFail. Plain items advance in this loop and use no depth;
  // captures and quantifiers recurse because they may have to undo their choice.
  size_t do_match(size_t s, size_t p) {
    for (;;) {
      step();
      if (p >= pat_.size()) return s;
      switch (pat_[p]) {
        case '(':
          if (pat_at(p + 1) == ')') return start_capture(s, p + 2, kCapPosition);
          return start_capture(s, p + 1, kCapUnfinished);
        case ')':
          return end_capture(s, p + 1);
        case '$':
          // '$' is an anchor only as the last byte of the pattern; elsewhere it falls through and
          // matches itself.
          if (p + 1 == pat_.size()) return s == src_.size() ? s : kFail;
          break;
        case '%': {
          char next = pat_at(p + 1);
          if (next == 'b') {
            s = match_balance(s, p + 2);
            if (s == kFail) return kFail;
            p += 4;
            continue;
          }
          if (next == 'f') {
            p += 2;
            if (pat_at(p) != '[') throw PatternError{"missing '[' after '%f' in pattern"};
            size_t ep = class_end(p);
            // Both ends of the text count as a zero byte, so "%f[%a]" matches at the start of
            // "cat": the byte before is outside the set and 'c' is inside. s does not move.
            auto prev = static_cast<unsigned char>(s == 0 ? '\0' : src_[s - 1]);
            auto cur = static_cast<unsigned char>(s < src_.size() ? src_[s] : '\0');
            if (!match_bracket_class(prev, p, ep - 1) && match_bracket_class(cur, p, ep - 1)) {
              p = ep;
              continue;
            }
            return kFail;
          }
          if (next >= '0' && next <= '9') {
            s = match_capture(s, next);
            if (s == kFail) return kFail;
            p += 2;
            continue;
          }
          break;
        }
        default:
          break;
      }
      // A single item, maybe with a quantifier.
      size_t ep = class_end(p);
      char q = pat_at(ep);
      if (!single_match(s, p, ep)) {
        if (q == '*' || q == '?' || q == '-') {
          // These quantifiers accept zero repetitions, so the item is skipped together with its
          // quantifier.
          p = ep + 1;
          continue;
        }
        return kFail;
      }
      switch (q) {
        case '?': {
          size_t r = match(s + 1, ep + 1);
          if (r != kFail) return r;
          p = ep + 1;
          continue;
        }
        // The first repetition has already matched, so only the further ones are left to
        // max_expand.
        case '+':
          return max_expand(s + 1, p, ep);
        case '*':
          return max_expand(s, p, ep);
        case '-':
          return min_expand(s, p, ep);
        default:
          ++s;
          p = ep;
          continue;
      }
    }
  }

  std::string_view src_;
  std::string_view pat_;
  Capture cap_[kMaxCaptures];
  int level_ = 0;
  int depth_ = kMaxDepth;
  long steps_ = 0;
};

bool has_specials(std::string_view p) {
  return p.find_first_of("^$*+?.([%-") != p.npos;
}

// 0-based start for a 1-based `init`, or npos when it lies beyond the end.
size_t start_of(int init, size_t len) {
  long n = static_cast<long>(len);
  // Zero, and negatives reaching before the start, become 1. For a text of 5 bytes, -2 gives 5 - 2
  // + 1 = 4, returned as 3. One past the end is allowed, so an empty match can be found there.
  long i = init > 0 ? init : (init == 0 ? 1 : (-init > n ? 1 : n + init + 1));
  if (i > n + 1) return std::string_view::npos;
  return static_cast<size_t>(i - 1);
}

void report(std::string_view pattern, const PatternError& e) {
  t_last_error = e.message;
  // The pattern goes in as an argument, so its own percent signs are not read as directives.
  plog().error("pattern \"%s\": %s", std::string(pattern), e.message);
}

std::optional<PatternFind> find_aux(std::string_view text, std::string_view pattern, int init,
                                    bool plain, bool want_positions) {
  t_last_error.clear();
  size_t s = start_of(init, text.size());
  if (s == std::string_view::npos) return std::nullopt;
  // Without special bytes a substring search gives the same positions and needs no Matcher.
  if (want_positions && (plain || !has_specials(pattern))) {
    size_t at = text.find(pattern, s);
    if (at == std::string_view::npos) return std::nullopt;
    return PatternFind{static_cast<int>(at) + 1, static_cast<int>(at + pattern.size()), {}};
  }
  try {
    Matcher m(text, pattern);
    bool anchor = !pattern.empty() && pattern[0] == '^';
    size_t p = anchor ? 1 : 0;
    // The body also runs with s at text.size(), so "x*" matches an empty text. An anchored pattern
    // is tried once, at the position init gives.
    do {
      m.prepare();
      size_t e = m.match(s, p);
      if (e != kFail) {
        return PatternFind{static_cast<int>(s) + 1, static_cast<int>(e),
                           m.captures(s, e, !want_positions)};
      }
    } while (s++ < text.size() && !anchor);
  } catch (const PatternError& e) {
    report(pattern, e);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> pattern_match(std::string_view text,
                                                      std::string_view pattern, int init) {
  auto f = find_aux(text, pattern, init, false, false);
  if (!f) return std::nullopt;
  return std::move(f->captures);
}

std::optional<PatternFind> pattern_find(std::string_view text, std::string_view pattern, int init,
                                        bool plain) {
  return find_aux(text, pattern, init, plain, true);
}

bool pattern_matches(std::string_view text, std::string_view pattern) {
  return find_aux(text, pattern, 1, false, true).has_value();
}

std::string pattern_gsub(std::string_view text, std::string_view pattern, std::string_view repl,
                         int max_n, int* count) {
  t_last_error.clear();
  if (count) *count = 0;
  std::string out;
  int n = 0;
  try {
    // One Matcher serves the whole call, so the step limit covers all replacements together.
    Matcher m(text, pattern);
    bool anchor = !pattern.empty() && pattern[0] == '^';
    size_t p = anchor ? 1 : 0;
    size_t s = 0;
    while (max_n < 0 || n < max_n) {
      m.prepare();
      size_t e = m.match(s, p);
      if (e != kFail) {
        ++n;
        for (size_t i = 0; i < repl.size(); ++i) {
          char c = repl[i];
          if (c != '%') {
            out += c;
            continue;
          }
          ++i;
          char d = i < repl.size() ? repl[i] : '\0';
          if (d == '%') {
            out += '%';
          } else if (d >= '0' && d <= '9') {
            out += d == '0' ? std::string(text.substr(s, e - s)) : m.capture(d - '1', s, e);
          } else {
            throw PatternError{"invalid use of '%' in replacement string"};
          }
        }
      }
      // An empty match copies one byte and moves on, or the loop would stay in place. "x*"
      // replaced by "-" in "ab" gives "-a-b-" with 3 replacements.
      if (e != kFail && e > s) {
        s = e;
      } else if (s < text.size()) {
        out += text[s++];
      } else {
        break;
      }
      if (anchor) break;
    }
    out.append(text.substr(s));
  } catch (const PatternError& e) {
    report(pattern, e);
    if (count) *count = 0;
    // The partial output is dropped, so callers get all the replacements or none.
    return std::string(text);
  }
  if (count) *count = n;
  return out;
}

const std::string& pattern_last_error() {
  // The reference follows later calls on this thread; copy the text to keep it.
  return t_last_error;
}

}  // namespace zcore
