// The lexer of the table-literal text, shared by the strict reader of save files and the data
// reader of content files.
//
// It follows the scripting language's lexical rules (names, keywords, numerals, quoted and long
// strings, comments, operators), with options for the narrower save text: no long brackets, no
// hexadecimal numerals, only double quotes and the save text's own escape rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zcore {

enum class Tok : uint8_t {
  End,
  Name,
  Number,
  String,
  Comment,  // only with LexerOptions::comments_as_tokens
  // Keywords.
  And,
  Break,
  Do,
  Else,
  Elseif,
  EndKw,
  False,
  For,
  Function,
  Goto,
  If,
  In,
  Local,
  Nil,
  Not,
  Or,
  Repeat,
  Return,
  Then,
  True,
  Until,
  While,
  // Symbols.
  Plus,
  Minus,
  Star,
  Slash,
  DoubleSlash,
  Percent,
  Caret,
  Hash,
  Amp,
  Tilde,
  Pipe,
  Shl,
  Shr,
  Eq,
  Ne,
  Le,
  Ge,
  Lt,
  Gt,
  Assign,
  LParen,
  RParen,
  LBrace,
  RBrace,
  LBracket,
  RBracket,
  DoubleColon,
  Semicolon,
  Colon,
  Comma,
  Dot,
  Concat,
  Dots,
};

// How a token kind reads in messages: "'='", "name", "<eof>".
const char* token_kind_text(Tok kind);

// A binary operator's left and right priorities as the language gives them (the data reader and
// the view templates' expressions parse by them); {0, 0} for a token that is no binary operator.
struct BinaryPriority {
  int left = 0, right = 0;
};
BinaryPriority binary_priority(Tok kind);
// The bitwise operators (&, |, ~, <<, >>).
bool is_bitwise(Tok kind);

struct Token {
  Tok kind = Tok::End;
  int line = 1;
  // The source bytes of the token (for a string: with its quotes).
  std::string_view text;
  // Number: its value.
  double number = 0;
  // String: the decoded bytes; Comment: the comment's text after "--".
  std::string str;
  // Comment: it was a long comment (--[[ ... ]]).
  bool long_comment = false;
};

struct LexerOptions {
  // The save text's escapes: after a backslash a line break, n, r, t, a quote, a backslash or
  // one to three digits; every other byte stands for itself. Otherwise the scripting
  // language's full set, where an unknown escape is an error.
  bool save_escapes = false;
  bool single_quotes = true;
  bool long_strings = true;   // [[long strings]]
  bool long_comments = true;  // --[[long comments]]
  bool hex_numbers = true;
  // Comments come out as Tok::Comment instead of being skipped.
  bool comments_as_tokens = false;
};

class Lexer {
 public:
  explicit Lexer(std::string_view text, LexerOptions options = {});

  // Reads the next token into `t`. On a lexical error returns false; error() then holds the
  // message (without the line, which is error_line()).
  bool next(Token& t);

  const std::string& error() const { return error_; }
  int error_line() const { return error_line_; }
  int line() const { return line_; }

 private:
  bool fail(std::string message);
  void newline();
  bool read_number(Token& t);
  bool read_string(Token& t, char quote);
  bool read_save_escape(std::string& out);
  bool read_data_escape(std::string& out);
  // At the first digit of \ddd (one to three digits, at most 255), in both escape sets.
  bool read_decimal_escape(std::string& out);
  // At '[': the level of a long bracket "[==[" (number of '='), or -1 when it is none.
  int long_bracket_level() const;
  bool read_long(Token& t, int level, bool comment);

  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 1;
  LexerOptions options_;
  std::string error_;
  int error_line_ = 0;
};

}  // namespace zcore
