/*
 * Turns a text into tokens, one for each call, and holds the tables that go with them: operator
 * priorities and the wording of token kinds. Lexer::next skips blanks, deals with comments and
 * picks a reader by the first byte; the reader moves pos_ past the token and fills in the Token.
 * The readers share pos_ and line_, and line breaks go through newline() so that the two stay in
 * step. A reader that can't go on returns fail(), whose false travels up through next() to the
 * caller. Token::text is a view into the input, while Token::str holds decoded bytes.
 */
#include "lib/zcore/lexer.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

namespace zcore {

namespace {

// ASCII ranges are tested by hand instead of with <cctype>, so the answers don't depend on the
// locale and a negative char needs no cast.
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
// The underscore counts as a letter, as names may start with it. Bytes of 128 and up don't count,
// so outside strings and comments they end up as an unexpected symbol in next().
bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_alnum(char c) {
  return is_alpha(c) || is_digit(c);
}
bool is_xdigit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// The caller must have checked the byte with is_xdigit: whatever is no digit and no 'a' to 'f' is
// worked out as if it were 'A' to 'F'.
int xdigit_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Two and eight are the lengths of the shortest keywords ("do", "if", "in", "or") and of the
// longest ("function"), so a keyword outside that range needs wider bounds as well as a case.
// Matching is case-sensitive: "End" is a name.
Tok keyword_or_name(std::string_view w) {
  // Dispatch on the first byte: most names of data files are no keyword and leave at once.
  if (w.size() < 2 || w.size() > 8) return Tok::Name;
  switch (w[0]) {
    case 'a':
      return w == "and" ? Tok::And : Tok::Name;
    case 'b':
      return w == "break" ? Tok::Break : Tok::Name;
    case 'd':
      return w == "do" ? Tok::Do : Tok::Name;
    case 'e':
      if (w == "else") return Tok::Else;
      if (w == "elseif") return Tok::Elseif;
      return w == "end" ? Tok::EndKw : Tok::Name;
    case 'f':
      if (w == "false") return Tok::False;
      if (w == "for") return Tok::For;
      return w == "function" ? Tok::Function : Tok::Name;
    case 'g':
      return w == "goto" ? Tok::Goto : Tok::Name;
    case 'i':
      if (w == "if") return Tok::If;
      return w == "in" ? Tok::In : Tok::Name;
    case 'l':
      return w == "local" ? Tok::Local : Tok::Name;
    case 'n':
      if (w == "nil") return Tok::Nil;
      return w == "not" ? Tok::Not : Tok::Name;
    case 'o':
      return w == "or" ? Tok::Or : Tok::Name;
    case 'r':
      if (w == "repeat") return Tok::Repeat;
      return w == "return" ? Tok::Return : Tok::Name;
    case 't':
      if (w == "then") return Tok::Then;
      return w == "true" ? Tok::True : Tok::Name;
    case 'u':
      return w == "until" ? Tok::Until : Tok::Name;
    case 'w':
      return w == "while" ? Tok::While : Tok::Name;
    default:
      return Tok::Name;
  }
}

// The exponent after its letter ('e' of a decimal numeral, 'p' of a hexadecimal one): an
// optional sign, then digits, from `i` on. Its magnitude stops growing at `cap`, far past any
// exponent a double can use. Nullopt when no digit follows.
std::optional<long> read_exponent(std::string_view s, size_t& i, long cap) {
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  if (i >= s.size() || !is_digit(s[i])) return std::nullopt;
  long e = 0;
  while (i < s.size() && is_digit(s[i])) {
    // Digits past the cap are still stepped over, so i ends after the whole numeral, but they no
    // longer change e, which keeps it from overflowing. The test comes before the multiplication,
    // so e can pass the cap by one digit: with a cap of 100000, 9999999 stops at 999999.
    if (e < cap) e = e * 10 + (s[i] - '0');
    ++i;
  }
  return neg ? -e : e;
}

// A numeral whose value lies outside the range of doubles: infinity when its magnitude is too
// large, zero when too small, as the C library's conversion rounds them.
double out_of_range_value(std::string_view s) {
  // The caller already knows that the value doesn't fit a double, so the sign of its decimal
  // exponent is enough. "123e400" has its first digit at 10^2 and gives 2 + 400, infinity;
  // "0.001e-400" has it at 10^-3 and gives -3 - 400, zero.
  size_t i = 0;
  long mag = 0;  // decimal exponent of the first significant digit, before the written exponent
  bool found = false;
  long int_digits = 0;
  while (i < s.size() && is_digit(s[i])) {
    // Leading zeros don't count, but zeros after the first significant digit do: "0070" has two
    // digits, so mag becomes 1.
    if (found || s[i] != '0') {
      found = true;
      ++int_digits;
    }
    ++i;
  }
  if (found) mag = int_digits - 1;
  if (i < s.size() && s[i] == '.') {
    ++i;
    long zeros = 0;
    while (i < s.size() && is_digit(s[i])) {
      if (!found) {
        if (s[i] == '0') {
          ++zeros;
        } else {
          found = true;
          // Zeros after the point push the first significant digit down: "0.05" has one, so mag is
          // -2.
          mag = -zeros - 1;
        }
      }
      ++i;
    }
  }
  if (!found) return 0.0;
  long exp = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    exp = read_exponent(s, i, 100000000).value_or(0);
  }
  return mag + exp > 0 ? HUGE_VAL : 0.0;
}

// Reads the digits as one whole number and keeps the place of the point in exp, four bits for each
// digit after it. "0x1.8p1" gives mantissa 24 and exponent -4 + 1 = -3, so 24 / 8 = 3. Returns
// false, with `out` untouched, when there is no digit, when 'p' has no digits after it or when
// bytes are left over.
bool convert_hex(std::string_view s, double& out) {
  // s starts with "0x" or "0X".
  size_t i = 2;
  double mantissa = 0;
  long exp = 0;
  bool any = false;
  while (i < s.size() && is_xdigit(s[i])) {
    mantissa = mantissa * 16 + xdigit_value(s[i++]);
    any = true;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_xdigit(s[i])) {
      mantissa = mantissa * 16 + xdigit_value(s[i++]);
      exp -= 4;
      any = true;
    }
  }
  if (!any) return false;
  if (i < s.size() && (s[i] == 'p' || s[i] == 'P')) {
    ++i;
    std::optional<long> e = read_exponent(s, i, 100000);
    if (!e) return false;
    exp += *e;
  }
  if (i != s.size()) return false;
  // Brings the exponent into a range that fits the int ldexp takes.
  if (exp > 100000) exp = 100000;
  if (exp < -100000) exp = -100000;
  out = std::ldexp(mantissa, static_cast<int>(exp));
  return true;
}

// Appends the UTF-8 form of a code point up to 2^31 - 1 (the language's extended form).
void append_utf8(std::string& out, unsigned long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
    return;
  }
  char buf[8];
  int n = 0;
  unsigned long limit = 0x3f;  // largest value that fits in the first byte's free bits
  // Fills buf from its end, six bits at a time, lowest first. The limit loses one bit for each
  // continuation byte, since the first byte then needs one more length bit. For 0x20AC the loop
  // writes AC, then 82, and leaves cp at 2, which fits the limit of 0x0F.
  do {
    buf[7 - n++] = static_cast<char>(0x80 | (cp & 0x3f));
    cp >>= 6;
    limit >>= 1;
  } while (cp > limit);
  // ~limit moved up by one is the length marker of the first byte: 0x0F gives E0, and with the 2
  // left in cp the byte is E2, so the result is E2 82 AC. The longest form takes six bytes, within
  // the eight of buf.
  buf[7 - n] = static_cast<char>((~limit << 1) | cp);
  out.append(buf + 7 - n, n + 1);
}

}  // namespace

// A left priority above the right one makes an operator group to the right in a parser that goes
// on while the next left priority exceeds its limit. With {14, 13}, 2^3^2 reads as 2^(3^2); with
// the equal pair of '-', 5-2-1 reads as (5-2)-1.
BinaryPriority binary_priority(Tok k) {
  switch (k) {
    case Tok::Plus:
    case Tok::Minus:
      return {10, 10};
    case Tok::Star:
    case Tok::Slash:
    case Tok::DoubleSlash:
    case Tok::Percent:
      return {11, 11};
    case Tok::Caret:
      return {14, 13};
    case Tok::Concat:
      return {9, 8};
    case Tok::Eq:
    case Tok::Ne:
    case Tok::Lt:
    case Tok::Le:
    case Tok::Gt:
    case Tok::Ge:
      return {3, 3};
    case Tok::And:
      return {2, 2};
    case Tok::Or:
      return {1, 1};
    case Tok::Amp:
      return {6, 6};
    case Tok::Pipe:
      return {4, 4};
    case Tok::Tilde:
      return {5, 5};
    case Tok::Shl:
    case Tok::Shr:
      return {7, 7};
    default:
      return {0, 0};
  }
}

// Goes by the kind alone, so '~' counts whether it stands between two operands or before one.
bool is_bitwise(Tok k) {
  return k == Tok::Amp || k == Tok::Pipe || k == Tok::Tilde || k == Tok::Shl || k == Tok::Shr;
}

// The switch has no default, so a compiler that checks enum switches can point out a new kind
// without a text. The results are string literals and need no freeing.
const char* token_kind_text(Tok kind) {
  switch (kind) {
    case Tok::End:
      return "<eof>";
    case Tok::Name:
      return "name";
    case Tok::Number:
      return "number";
    case Tok::String:
      return "string";
    case Tok::Comment:
      return "comment";
    case Tok::And:
      return "'and'";
    case Tok::Break:
      return "'break'";
    case Tok::Do:
      return "'do'";
    case Tok::Else:
      return "'else'";
    case Tok::Elseif:
      return "'elseif'";
    case Tok::EndKw:
      return "'end'";
    case Tok::False:
      return "'false'";
    case Tok::For:
      return "'for'";
    case Tok::Function:
      return "'function'";
    case Tok::Goto:
      return "'goto'";
    case Tok::If:
      return "'if'";
    case Tok::In:
      return "'in'";
    case Tok::Local:
      return "'local'";
    case Tok::Nil:
      return "'nil'";
    case Tok::Not:
      return "'not'";
    case Tok::Or:
      return "'or'";
    case Tok::Repeat:
      return "'repeat'";
    case Tok::Return:
      return "'return'";
    case Tok::Then:
      return "'then'";
    case Tok::True:
      return "'true'";
    case Tok::Until:
      return "'until'";
    case Tok::While:
      return "'while'";
    case Tok::Plus:
      return "'+'";
    case Tok::Minus:
      return "'-'";
    case Tok::Star:
      return "'*'";
    case Tok::Slash:
      return "'/'";
    case Tok::DoubleSlash:
      return "'//'";
    case Tok::Percent:
      return "'%'";
    case Tok::Caret:
      return "'^'";
    case Tok::Hash:
      return "'#'";
    case Tok::Amp:
      return "'&'";
    case Tok::Tilde:
      return "'~'";
    case Tok::Pipe:
      return "'|'";
    case Tok::Shl:
      return "'<<'";
    case Tok::Shr:
      return "'>>'";
    case Tok::Eq:
      return "'=='";
    case Tok::Ne:
      return "'~='";
    case Tok::Le:
      return "'<='";
    case Tok::Ge:
      return "'>='";
    case Tok::Lt:
      return "'<'";
    case Tok::Gt:
      return "'>'";
    case Tok::Assign:
      return "'='";
    case Tok::LParen:
      return "'('";
    case Tok::RParen:
      return "')'";
    case Tok::LBrace:
      return "'{'";
    case Tok::RBrace:
      return "'}'";
    case Tok::LBracket:
      return "'['";
    case Tok::RBracket:
      return "']'";
    case Tok::DoubleColon:
      return "'::'";
    case Tok::Semicolon:
      return "';'";
    case Tok::Colon:
      return "':'";
    case Tok::Comma:
      return "','";
    case Tok::Dot:
      return "'.'";
    case Tok::Concat:
      return "'..'";
    case Tok::Dots:
      return "'...'";
  }
  return "?";
}

// The text is not copied: its bytes must outlive the lexer and the Token::text views taken from
// it.
Lexer::Lexer(std::string_view text, LexerOptions options) : text_(text), options_(options) {}

// Returns false so that a reader can record the error and leave in one statement. The line kept is
// the one reached by now, which for a string or comment over several lines may lie below the
// token's first line.
bool Lexer::fail(std::string message) {
  error_ = std::move(message);
  error_line_ = line_;
  return false;
}

// At a line break: consumes it ("\n", "\r", "\r\n" or "\n\r" count as one) and counts it.
void Lexer::newline() {
  char c = text_[pos_++];
  // The second byte belongs to the same break only if it differs from the first: "\r\n" is one
  // line, "\n\n" is two.
  if (pos_ < text_.size() && (text_[pos_] == '\n' || text_[pos_] == '\r') && text_[pos_] != c) {
    ++pos_;
  }
  // Stops at INT_MAX, because a further step would be signed overflow.
  if (line_ < INT_MAX) ++line_;
}

// Looks ahead without moving pos_. The result -2 means '=' signs with no second '[' after them, as
// in "[==x"; next() rejects that where a long string could start, while -1 leaves a plain '['.
int Lexer::long_bracket_level() const {
  size_t i = pos_ + 1;
  int level = 0;
  while (i < text_.size() && text_[i] == '=') {
    ++i;
    ++level;
  }
  if (i < text_.size() && text_[i] == '[') return level;
  return level == 0 ? -1 : -2;
}

// Starts at the first '[' with a level of 0 or more from long_bracket_level. Fills t.str only:
// strings and comments share this reader, so the caller sets kind and text. The `comment` flag
// just picks the error message.
bool Lexer::read_long(Token& t, int level, bool comment) {
  pos_ += level + 2;  // "[" "="* "["
  // A line break right after the opening bracket is not part of the content, but it still has to
  // be counted.
  if (pos_ < text_.size() && (text_[pos_] == '\n' || text_[pos_] == '\r')) newline();
  std::string& out = t.str;
  out.clear();
  while (true) {
    if (pos_ >= text_.size()) {
      return fail(comment ? "unfinished long comment" : "unfinished long string");
    }
    char c = text_[pos_];
    if (c == ']') {
      size_t i = pos_ + 1;
      int n = 0;
      while (i < text_.size() && text_[i] == '=') {
        ++i;
        ++n;
      }
      if (n == level && i < text_.size() && text_[i] == ']') {
        pos_ = i + 1;
        return true;
      }
      // Takes the ']' alone, not the '=' signs looked at after it, because the next ']' may be the
      // real end. At level 1, "]]=]" holds the content "]" and then closes.
      out += c;
      ++pos_;
    } else if (c == '\n' || c == '\r') {
      newline();
      // Whatever form the line break had in the source, the content gets a single "\n".
      out += '\n';
    } else {
      out += c;
      ++pos_;
    }
  }
}

// First takes every letter, digit, underscore and dot in reach, then converts the whole. So "3x"
// and "1..2" are each one malformed number and not a number followed by other tokens.
bool Lexer::read_number(Token& t) {
  size_t start = pos_;
  bool hex = text_[pos_] == '0' && pos_ + 1 < text_.size() &&
             (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X');
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    if (is_alnum(c) || c == '.') {
      ++pos_;
      // A sign belongs to the numeral only right after the exponent letter, and in hexadecimal 'e'
      // is a digit: "1e+2" is one token, while "0xe+1" is a number, a plus and a number.
      bool exp_mark = hex ? (c == 'p' || c == 'P') : (c == 'e' || c == 'E');
      if (exp_mark && pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    } else {
      break;
    }
  }
  std::string_view s = text_.substr(start, pos_ - start);
  t.kind = Tok::Number;
  t.text = s;
  auto malformed = [&] {
    std::string shown(s.substr(0, 40));
    return fail("malformed number near '" + shown + "'");
  };
  if (hex) {
    if (!options_.hex_numbers || !convert_hex(s, t.number)) return malformed();
    return true;
  }
  // Fifteen digits stay below 2^53, so each step of the sum is exact in a double. A text with a
  // point or an exponent drops out of the digit loop early and goes on to from_chars.
  if (s.size() <= 15) {
    // Whole numbers, the bulk of data files, without the general conversion.
    double whole = 0;
    size_t i = 0;
    while (i < s.size() && is_digit(s[i])) whole = whole * 10 + (s[i++] - '0');
    if (i == s.size()) {
      t.number = whole;
      return true;
    }
  }
  double d = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d, std::chars_format::general);
  // from_chars stops at the first byte it can't use, so anything left over, as in "1e" or "1.2.3",
  // makes the numeral malformed. This goes first because the end is also set when the value is out
  // of range.
  if (end != s.data() + s.size()) return malformed();
  // from_chars leaves d unchanged in this case, so the infinity or zero has to be worked out
  // apart.
  if (ec == std::errc::result_out_of_range) {
    d = out_of_range_value(s);
  } else if (ec != std::errc()) {
    return malformed();
  }
  t.number = d;
  return true;
}

// Stops after three digits even if more follow: "\0651" gives the byte 65 and then the character
// '1'. Three digits can reach 999, hence the check before the cast to one byte.
bool Lexer::read_decimal_escape(std::string& out) {
  int v = 0;
  for (int i = 0; i < 3 && pos_ < text_.size() && is_digit(text_[pos_]); ++i) {
    v = v * 10 + (text_[pos_++] - '0');
  }
  if (v > 255) return fail("decimal escape too large");
  out += static_cast<char>(v);
  return true;
}

bool Lexer::read_save_escape(std::string& out) {
  // At the byte after the backslash.
  if (pos_ >= text_.size()) return fail("unfinished string");
  char c = text_[pos_];
  switch (c) {
    case '\n':
    case '\r':
      // newline() has already moved past the break, so this case returns; the step at the end of
      // the function would swallow the first byte of the next line.
      newline();
      out += '\n';
      return true;
    case 'n':
      out += '\n';
      break;
    case 'r':
      out += '\r';
      break;
    case 't':
      out += '\t';
      break;
    default:
      if (is_digit(c)) return read_decimal_escape(out);
      out += c;  // a quote, a backslash, and every other byte stand for themselves
      break;
  }
  ++pos_;
  return true;
}

// Starts at the byte after the backslash. The one-letter cases break to the shared step at the
// end, while those that move pos_ themselves return directly.
bool Lexer::read_data_escape(std::string& out) {
  if (pos_ >= text_.size()) return fail("unfinished string");
  char c = text_[pos_];
  switch (c) {
    case 'a':
      out += '\a';
      break;
    case 'b':
      out += '\b';
      break;
    case 'f':
      out += '\f';
      break;
    case 'n':
      out += '\n';
      break;
    case 'r':
      out += '\r';
      break;
    case 't':
      out += '\t';
      break;
    case 'v':
      out += '\v';
      break;
    case '\\':
    case '"':
    case '\'':
      out += c;
      break;
    case '\n':
    case '\r':
      newline();
      out += '\n';
      return true;
    case 'x': {
      // Exactly two digits are needed, and both must lie inside the text before they are read.
      // "\x41" gives 4 * 16 + 1 = 65.
      if (pos_ + 2 >= text_.size() || !is_xdigit(text_[pos_ + 1]) || !is_xdigit(text_[pos_ + 2])) {
        return fail("hexadecimal digit expected in escape");
      }
      out += static_cast<char>(xdigit_value(text_[pos_ + 1]) * 16 + xdigit_value(text_[pos_ + 2]));
      pos_ += 3;
      return true;
    }
    case 'z': {
      // Adds nothing to the string: it drops the blanks that follow, line breaks included, so that
      // a long string can go on in an indented next line.
      ++pos_;
      while (pos_ < text_.size() && is_space(text_[pos_])) {
        if (text_[pos_] == '\n' || text_[pos_] == '\r') {
          newline();
        } else {
          ++pos_;
        }
      }
      return true;
    }
    case 'u': {
      ++pos_;
      if (pos_ >= text_.size() || text_[pos_] != '{') return fail("missing '{' in \\u{xxxx}");
      ++pos_;
      unsigned long cp = 0;
      bool any = false;
      while (pos_ < text_.size() && is_xdigit(text_[pos_])) {
        cp = cp * 16 + xdigit_value(text_[pos_++]);
        any = true;
        // Tested at each digit and not once at the end, because a long run of digits would wrap cp
        // round.
        if (cp > 0x7FFFFFFFul) return fail("UTF-8 value too large");
      }
      if (!any) return fail("hexadecimal digit expected in escape");
      if (pos_ >= text_.size() || text_[pos_] != '}') return fail("missing '}' in \\u{xxxx}");
      ++pos_;
      append_utf8(out, cp);
      return true;
    }
    default:
      if (is_digit(c)) return read_decimal_escape(out);
      {
        char buf[48];
        // A control or non-ASCII byte is shown by its number. The casts keep a byte such as 200
        // from turning negative where char is signed.
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127) {
          std::snprintf(buf, sizeof buf, "invalid escape sequence '\\<%d>'",
                        static_cast<unsigned char>(c));
        } else {
          std::snprintf(buf, sizeof buf, "invalid escape sequence '\\%c'", c);
        }
        return fail(buf);
      }
  }
  ++pos_;
  return true;
}

bool Lexer::read_string(Token& t, char quote) {
  size_t start = pos_;
  ++pos_;
  std::string& out = t.str;
  out.clear();
  while (true) {
    // Plain bytes are copied a run at a time; the inner loop stops just at bytes that need a
    // decision.
    size_t run = pos_;
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == quote || c == '\\' || c == '\n' || c == '\r') break;
      ++pos_;
    }
    out.append(text_.data() + run, pos_ - run);
    if (pos_ >= text_.size()) return fail("unfinished string");
    char c = text_[pos_];
    if (c == quote) {
      ++pos_;
      break;
    }
    // A bare line break ends the string in error; to be part of it, the break must follow a
    // backslash.
    if (c == '\n' || c == '\r') return fail("unfinished string");
    ++pos_;  // the backslash
    bool ok = options_.save_escapes ? read_save_escape(out) : read_data_escape(out);
    if (!ok) return false;
  }
  t.kind = Tok::String;
  t.text = text_.substr(start, pos_ - start);
  return true;
}

// Which fields of `t` are meaningful depends on its kind. A skipped comment also passes through
// t.str, and number keeps its earlier value, so neither may be read for other kinds.
bool Lexer::next(Token& t) {
  while (true) {
    while (pos_ < text_.size() && is_space(text_[pos_])) {
      if (text_[pos_] == '\n' || text_[pos_] == '\r') {
        newline();
      } else {
        ++pos_;
      }
    }
    // Taken before the token is read, so a string over several lines carries the line it starts
    // on.
    t.line = line_;
    if (pos_ >= text_.size()) {
      // pos_ stays at the end, so further calls give End again.
      t.kind = Tok::End;
      t.text = {};
      return true;
    }
    char c = text_[pos_];
    if (c == '-' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '-') {
      size_t start = pos_;
      pos_ += 2;
      bool is_long = false;
      if (pos_ < text_.size() && text_[pos_] == '[') {
        int level = long_bracket_level();
        if (level >= 0) {
          // An error, since treating it as a line comment would leave the comment's later lines to
          // be read as tokens.
          if (!options_.long_comments) return fail("long comments are not allowed here");
          if (!read_long(t, level, true)) return false;
          is_long = true;
        }
      }
      if (!is_long) {
        // The line break itself is left for the blank-skipping loop above, which counts it.
        size_t s = pos_;
        while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
        t.str.assign(text_.data() + s, pos_ - s);
      }
      if (options_.comments_as_tokens) {
        t.kind = Tok::Comment;
        t.long_comment = is_long;
        t.text = text_.substr(start, pos_ - start);
        return true;
      }
      continue;
    }
    size_t start = pos_;
    auto sym = [&](Tok k, size_t len) {
      pos_ += len;
      t.kind = k;
      t.text = text_.substr(start, len);
      return true;
    };
    // Past the end this gives a zero byte, which matches no symbol, so the look-ahead below needs
    // no bounds checks.
    auto at = [&](size_t i) { return pos_ + i < text_.size() ? text_[pos_ + i] : '\0'; };
    if (is_alpha(c)) {
      while (pos_ < text_.size() && is_alnum(text_[pos_])) ++pos_;
      t.text = text_.substr(start, pos_ - start);
      t.kind = keyword_or_name(t.text);
      return true;
    }
    // Comes before the switch so that ".5" is a number; ".x" and ".." go on to the '.' case.
    if (is_digit(c) || (c == '.' && is_digit(at(1)))) return read_number(t);
    switch (c) {
      case '"':
        return read_string(t, c);
      case '\'':
        if (options_.single_quotes) return read_string(t, c);
        break;
      case '[': {
        // Without long strings "[[" comes out as two LBracket tokens.
        if (options_.long_strings) {
          int level = long_bracket_level();
          if (level == -2) return fail("invalid long string delimiter");
          if (level >= 0) {
            if (!read_long(t, level, false)) return false;
            t.kind = Tok::String;
            t.text = text_.substr(start, pos_ - start);
            return true;
          }
        }
        return sym(Tok::LBracket, 1);
      }
      case '+':
        return sym(Tok::Plus, 1);
      case '-':
        return sym(Tok::Minus, 1);
      case '*':
        return sym(Tok::Star, 1);
      case '/':
        return at(1) == '/' ? sym(Tok::DoubleSlash, 2) : sym(Tok::Slash, 1);
      case '%':
        return sym(Tok::Percent, 1);
      case '^':
        return sym(Tok::Caret, 1);
      case '#':
        return sym(Tok::Hash, 1);
      case '&':
        return sym(Tok::Amp, 1);
      case '|':
        return sym(Tok::Pipe, 1);
      case '~':
        return at(1) == '=' ? sym(Tok::Ne, 2) : sym(Tok::Tilde, 1);
      case '=':
        return at(1) == '=' ? sym(Tok::Eq, 2) : sym(Tok::Assign, 1);
      case '<':
        if (at(1) == '=') return sym(Tok::Le, 2);
        if (at(1) == '<') return sym(Tok::Shl, 2);
        return sym(Tok::Lt, 1);
      case '>':
        if (at(1) == '=') return sym(Tok::Ge, 2);
        if (at(1) == '>') return sym(Tok::Shr, 2);
        return sym(Tok::Gt, 1);
      case '(':
        return sym(Tok::LParen, 1);
      case ')':
        return sym(Tok::RParen, 1);
      case '{':
        return sym(Tok::LBrace, 1);
      case '}':
        return sym(Tok::RBrace, 1);
      case ']':
        return sym(Tok::RBracket, 1);
      case ';':
        return sym(Tok::Semicolon, 1);
      case ',':
        return sym(Tok::Comma, 1);
      case ':':
        return at(1) == ':' ? sym(Tok::DoubleColon, 2) : sym(Tok::Colon, 1);
      case '.':
        // The longest match wins: "..." is tried before "..", and "." is what remains.
        if (at(1) == '.') return at(2) == '.' ? sym(Tok::Dots, 3) : sym(Tok::Concat, 2);
        return sym(Tok::Dot, 1);
      default:
        break;
    }
    // Reached by a byte that starts no token, or by a single quote when the options rule it out.
    // pos_ stays on that byte, so another call fails there again.
    char buf[48];
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u >= 127) {
      std::snprintf(buf, sizeof buf, "unexpected symbol near '<\\%d>'", u);
    } else {
      std::snprintf(buf, sizeof buf, "unexpected symbol near '%c'", c);
    }
    return fail(buf);
  }
}

}  // namespace zcore
