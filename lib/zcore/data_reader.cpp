/*
 * Reads data texts written in a small subset of a scripting language and evaluates them while
 * parsing, with no syntax tree in between. A DataParser pulls tokens from the lexer, resolves
 * names against its locals and the DataEnv's helpers and constants, and builds the resulting Value
 * directly. Limits on depth, list length and total bytes built stop a text before it can exhaust
 * the stack or memory. After a successful read the tables' source lines move from the parser into
 * a process-wide registry behind a mutex, which data_origin() searches later.
 */
#include "lib/zcore/data_reader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "lib/zcore/file_read.h"
#include "lib/zcore/lexer.h"
#include "lib/zcore/log.h"
#include "lib/zcore/math.h"
#include "lib/zcore/persistence.h"
#include "lib/zcore/vector.h"

namespace zcore {

namespace {

Logger& reader_log() {
  static Logger& l = log::root().child("data_reader");
  return l;
}

// ---------------------------------------------------------------------------------------------
// Origins of tables read from text, kept beside the tables so that Table stays small. One block
// per text read, its records in table id order (ids are never reused, so a record can only
// answer for its own table). A record's weak pointer tells when its table has died; dead records
// are swept out whenever the number of records has doubled since the last sweep, which also
// bounds the memory that weak pointers keep from being returned.

struct OriginRecord {
  uint64_t id;
  int line;
  std::weak_ptr<Table> table;
};

struct OriginBlock {
  uint32_t chunk;
  std::vector<OriginRecord> records;  // ascending id, never empty
};

struct OriginRegistry {
  // Guards every field below; commit_origins() and data_origin() take it for their whole work on
  // the registry.
  std::mutex mutex;
  std::vector<OriginBlock> blocks;
  // Names are only ever appended, so the index a block holds stays valid after sweeps.
  std::vector<std::string> chunks;
  std::unordered_map<std::string, uint32_t> chunk_ids;
  // Counts dead records too until the next sweep recounts them.
  size_t records = 0;
  size_t sweep_at = 4096;
};

OriginRegistry& origins() {
  static OriginRegistry* r = new OriginRegistry;  // outlives static destructors
  return *r;
}

// Takes the records out of the caller's vector and files them as one block. An empty vector is
// dropped at once, which keeps the rule that no block is empty.
void commit_origins(std::vector<OriginRecord>& records, std::string_view chunk) {
  if (records.empty()) return;
  OriginRegistry& r = origins();
  std::lock_guard<std::mutex> lock(r.mutex);
  // The 0 is a placeholder: a new name gets its real index, the present size of `chunks`, before
  // it is appended. A file read again finds its old index and adds no second name.
  auto [id_it, added] = r.chunk_ids.try_emplace(std::string(chunk), 0);
  if (added) {
    id_it->second = static_cast<uint32_t>(r.chunks.size());
    r.chunks.emplace_back(chunk);
  }
  r.records += records.size();
  r.blocks.push_back(OriginBlock{id_it->second, std::move(records)});
  // A worked case: 5000 records pass the first mark of 4096, so a sweep runs. If 4000 tables still
  // live, the next sweep waits for 8000 records; if 1000 live, the mark falls back to 4096.
  if (r.records < r.sweep_at) return;
  r.records = 0;
  for (OriginBlock& block : r.blocks) {
    std::erase_if(block.records, [](const OriginRecord& rec) { return rec.table.expired(); });
    r.records += block.records.size();
  }
  // data_origin() calls front() and back() on each block without a test, so blocks emptied by the
  // sweep have to go.
  std::erase_if(r.blocks, [](const OriginBlock& block) { return block.records.empty(); });
  r.sweep_at = std::max<size_t>(4096, r.records * 2);
}

// ---------------------------------------------------------------------------------------------
bool is_arith(Tok k) {
  switch (k) {
    case Tok::Plus:
    case Tok::Minus:
    case Tok::Star:
    case Tok::Slash:
    case Tok::DoubleSlash:
    case Tok::Percent:
    case Tok::Caret:
    case Tok::Concat:
      return true;
    default:
      return false;
  }
}

constexpr int kUnaryPriority = 12;
constexpr size_t kFieldsPerFlush = 50;  // positional items are stored in batches of this size

// ---------------------------------------------------------------------------------------------

class DataParser {
 public:
  DataParser(std::string_view text, const DataEnv& env)
      : lex_(text), env_(env), lex_text_size_(text.size()) {}

  // Chooses between the two forms of a text: a list of statements, or one bare expression such as
  // `{a = 1}`. A text with no tokens succeeds with nil, so callers must tell nil from a failed
  // read.
  bool run(Value& out) {
    // The text's own length counts first. A text of exactly the limit passes here but fails at its
    // first table or non-empty string.
    if (!charge(lex_text_size_, 1)) return false;
    if (!advance()) return false;
    if (cur_.kind == Tok::Local || cur_.kind == Tok::Return || cur_.kind == Tok::Semicolon) {
      return statements(out);
    }
    if (cur_.kind == Tok::End) {
      out = Value();
      return true;
    }
    // Without this look ahead, `a = 1` would be reported as an unknown name `a`, which hides the
    // real mistake. Any other name may begin an expression, such as a helper call.
    if (cur_.kind == Tok::Name) {
      if (!peek()) return false;
      if (ahead_.kind == Tok::Assign || ahead_.kind == Tok::Comma) {
        return fail("assignments to globals are not allowed in data files; use 'local'", cur_.line);
      }
    }
    if (!expr(out)) return false;
    if (cur_.kind == Tok::Semicolon && !advance()) return false;
    if (cur_.kind != Tok::End) return fail_near("end of file expected");
    return true;
  }

  const std::string& error() const { return error_; }
  int error_line() const { return error_line_; }
  std::vector<OriginRecord>& pending_origins() { return origins_; }

 private:
  // -- tokens --

  bool fail(std::string message, int line) {
    if (error_.empty()) {
      error_ = std::move(message);
      error_line_ = line;
    }
    return false;
  }

  bool fail_near(const std::string& message) {
    std::string near = cur_.kind == Tok::End ? "<eof>" : std::string(cur_.text.substr(0, 40));
    return fail(message + " near '" + near + "'", cur_.line);
  }

  // Moves to the next token, taking the one peek() has already read if there is one. The swap
  // leaves the old token in `ahead_`, where it counts for nothing once `has_ahead_` is false.
  bool advance() {
    if (has_ahead_) {
      std::swap(cur_, ahead_);
      has_ahead_ = false;
      return true;
    }
    if (!lex_.next(cur_)) return fail(lex_.error(), lex_.error_line());
    return true;
  }

  // Reads one token beyond the current one without consuming anything; a second call before
  // advance() changes nothing.
  bool peek() {
    if (has_ahead_) return true;
    if (!lex_.next(ahead_)) return fail(lex_.error(), lex_.error_line());
    has_ahead_ = true;
    return true;
  }

  bool expect(Tok kind, const char* what = nullptr) {
    if (cur_.kind != kind) {
      return fail_near(std::string(what ? what : token_kind_text(kind)) + " expected");
    }
    return advance();
  }

  // Counts nesting of expressions and constructors against kMaxDataDepth.
  struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
  };

  // Asked after the DepthGuard is made, so the level being entered is already counted. A table
  // inside an expression costs two levels, one in subexpr() and one in constructor(): reading the
  // 1 in `{{1}}` happens at depth 5.
  bool too_deep() {
    if (depth_ <= kMaxDataDepth) return false;
    fail("data nested too deeply", cur_.line);
    return true;
  }

  // Counts what the text builds against kMaxDataTotal.
  bool charge(size_t bytes, int line) {
    built_ += bytes;
    if (built_ <= kMaxDataTotal) return true;
    return fail(fmt::sprintf("data builds more than %d MB", static_cast<int>(kMaxDataTotal >> 20)),
                line);
  }

  // A value just made or copied: its string's bytes are built anew (tables are shared).
  bool charge(const Value& v, int line) {
    return !v.is_string() || charge(v.as_string().size(), line);
  }

  // What a field of a table under construction costs: a positional item is one value in the
  // list, a keyed field a node of the map.
  static constexpr size_t kItemCost = sizeof(Value);
  static constexpr size_t kKeyedFieldCost = 2 * sizeof(Value) + 32;
  // A table with its shared pointer's block.
  static constexpr size_t kTableCost = sizeof(Table) + 32;

  // -- statements --

  bool statements(Value& out) {
    while (true) {
      if (cur_.kind == Tok::Semicolon) {
        if (!advance()) return false;
        continue;
      }
      if (cur_.kind != Tok::Local) break;
      if (!advance()) return false;
      if (cur_.kind == Tok::Function)
        return fail("functions are not allowed in data files", cur_.line);
      std::vector<std::string> names;
      while (true) {
        if (cur_.kind != Tok::Name) return fail_near("name expected");
        names.emplace_back(cur_.text);
        if (!advance()) return false;
        if (cur_.kind != Tok::Comma) break;
        if (!advance()) return false;
      }
      std::vector<Value> values;
      if (cur_.kind == Tok::Assign) {
        if (!advance()) return false;
        while (true) {
          Value v;
          if (!expr(v)) return false;
          values.push_back(std::move(v));
          if (cur_.kind != Tok::Comma) break;
          if (!advance()) return false;
        }
      }
      // Matches values to names as the language does: in `local a, b = 1` b becomes nil, and in
      // `local a = 1, 2` the 2 is dropped.
      values.resize(names.size());
      for (size_t i = 0; i < names.size(); ++i) {
        // Names are added only after all the values have been read, so in `local x = x` the
        // right-hand x is the earlier one.
        locals_.emplace_back(std::move(names[i]), std::move(values[i]));
      }
    }
    out = Value();
    if (cur_.kind == Tok::Return) {
      if (!advance()) return false;
      if (cur_.kind != Tok::End && cur_.kind != Tok::Semicolon) {
        if (!expr(out)) return false;
        if (cur_.kind == Tok::Comma) return fail("a data file returns one value", cur_.line);
      }
      if (cur_.kind == Tok::Semicolon && !advance()) return false;
      if (cur_.kind != Tok::End) return fail_near("end of file expected after 'return'");
      return true;
    }
    if (cur_.kind != Tok::End) {
      if (cur_.kind == Tok::Name) {
        // The message ends in a semicolon because fail_near() goes on with the offending token.
        return fail_near("only 'local' and 'return' statements are allowed in data files;");
      }
      return fail_near("unexpected symbol");
    }
    return true;
  }

  // -- expressions --

  bool expr(Value& out) { return subexpr(out, 0); }

  // Precedence climbing: reads one operand, then takes in operators as long as their left priority
  // is above `limit`. The right operand is read with the operator's right priority as its limit,
  // so an operator whose right priority is the lower of the two groups to the right, and the
  // others group to the left.
  bool subexpr(Value& out, int limit) {
    DepthGuard guard(depth_);
    if (too_deep()) return false;
    if (cur_.kind == Tok::Minus) {
      int line = cur_.line;
      if (!advance()) return false;
      Value v;
      // The minus covers only operators that bind tighter than kUnaryPriority; the rest are
      // applied to the negated value by the loop below.
      if (!subexpr(v, kUnaryPriority)) return false;
      // Texts are not converted to numbers, so `-"5"` is an error. The same holds for both sides
      // of the operators in apply().
      if (!v.is_number()) return fail(arith_error(v), line);
      out = Value(-v.as_number());
    } else if (cur_.kind == Tok::Not || cur_.kind == Tok::Hash || cur_.kind == Tok::Tilde) {
      return fail_near("this operator is not allowed in data files:");
    } else if (!simpleexp(out)) {
      return false;
    }
    while (true) {
      Tok op = cur_.kind;
      BinaryPriority p = binary_priority(op);
      // A left priority of 0 means the token is no binary operator, which is how an expression
      // ends at a comma or a closing bracket.
      if (p.left == 0 || p.left <= limit) break;
      // An operator that has a priority but is not arithmetic is refused by name here; ending the
      // expression instead would give a misleading error about what follows.
      if (!is_arith(op)) return fail_near("this operator is not allowed in data files:");
      int line = cur_.line;
      if (!advance()) return false;
      Value rhs;
      if (!subexpr(rhs, p.right)) return false;
      if (!apply(op, out, rhs, line)) return false;
    }
    return true;
  }

  static std::string arith_error(const Value& v) {
    return std::string("attempt to perform arithmetic on a ") + v.type_name() + " value";
  }

  // Combines `a` and `b` and leaves the result in `a`, so the loop in subexpr() can go on with the
  // next operator. `line` is the operator's own, as the current token has moved on by now.
  bool apply(Tok op, Value& a, const Value& b, int line) {
    if (op == Tok::Concat) {
      if ((!a.is_string() && !a.is_number()) || (!b.is_string() && !b.is_number())) {
        const Value& bad = (!a.is_string() && !a.is_number()) ? a : b;
        return fail(std::string("attempt to concatenate a ") + bad.type_name() + " value", line);
      }
      const size_t length =
          (a.is_string() ? a.as_string().size() : 0) + (b.is_string() ? b.as_string().size() : 0);
      // Tested before joining, so an overlong text is refused without being built first.
      if (length > kMaxDataText) {
        return fail(fmt::sprintf("string longer than %d bytes", static_cast<int>(kMaxDataText)),
                    line);
      }
      std::string s = a.is_string() ? a.as_string() : persistence::number_g14(a.as_number());
      if (b.is_string()) {
        s += b.as_string();
      } else {
        persistence::append_number_g14(s, b.as_number());
      }
      a = Value(std::move(s));
      // Each step of a chain such as `a .. b .. c` is charged with its full result, because every
      // step builds a new string.
      return charge(a, line);
    }
    if (!a.is_number()) return fail(arith_error(a), line);
    if (!b.is_number()) return fail(arith_error(b), line);
    double x = a.as_number(), y = b.as_number();
    double r = 0;
    switch (op) {
      case Tok::Plus:
        r = x + y;
        break;
      case Tok::Minus:
        r = x - y;
        break;
      case Tok::Star:
        r = x * y;
        break;
      case Tok::Slash:
        // Division by zero is no error: 1/0 gives infinity and 0/0 gives NaN, as doubles do. A NaN
        // is stopped only where it is used as a table key.
        r = x / y;
        break;
      case Tok::DoubleSlash:
        r = km::floor_div(x, y);
        break;
      case Tok::Percent:
        r = km::mod(x, y);
        break;
      case Tok::Caret:
        r = std::pow(x, y);
        break;
      default:
        return fail("unsupported operator", line);
    }
    a = Value(r);
    return true;
  }

  bool simpleexp(Value& out) {
    switch (cur_.kind) {
      case Tok::Number:
        out = Value(cur_.number);
        return advance();
      case Tok::String:
        // Moves the text out of the token, so nothing may read `cur_.str` again before the next
        // advance().
        out = Value(std::move(cur_.str));
        if (!charge(out, cur_.line)) return false;
        return advance();
      case Tok::Nil:
        out = Value();
        return advance();
      case Tok::True:
        out = Value(true);
        return advance();
      case Tok::False:
        out = Value(false);
        return advance();
      case Tok::LBrace:
        // The brace is left as the current token, since constructor() consumes it and takes its
        // line as the table's origin.
        return constructor(out);
      case Tok::Function:
        return fail("functions are not allowed in data files", cur_.line);
      case Tok::Dots:
        return fail_near("unexpected symbol");
      default:
        return primaryexp(out);
    }
  }

  const Value* find_local(std::string_view name) const {
    // Searches from the newest, so a later `local` of the same name hides the earlier one: after
    // `local a = 1 local a = 2`, a is 2. The pointer is good only until `locals_` grows, so
    // callers copy the value at once.
    for (auto it = locals_.rbegin(); it != locals_.rend(); ++it) {
      if (it->first == name) return &it->second;
    }
    return nullptr;
  }

  static bool is_call_start(Tok k) {
    return k == Tok::LParen || k == Tok::String || k == Tok::LBrace;
  }

  // Reads a parenthesised expression or a name, then whatever dots and brackets follow. Only these
  // two can be indexed; a bare `{...}` or string needs parentheses first.
  bool primaryexp(Value& out) {
    if (cur_.kind == Tok::LParen) {
      if (!advance() || !expr(out)) return false;
      if (!expect(Tok::RParen)) return false;
      return suffixes(out);
    }
    if (cur_.kind != Tok::Name) return fail_near("unexpected symbol");
    int line = cur_.line;
    // Locals hide the environment. After `local v = 5`, writing `v(1, 2)` fails as a call of a
    // value and never reaches the helper `v`.
    if (const Value* local = find_local(cur_.text)) {
      out = *local;
      if (!charge(out, line) || !advance()) return false;
      return suffixes(out);
    }
    // A name of the environment, possibly dotted ("math.floor", "zm.pi").
    std::string name(cur_.text);
    std::vector<std::string> parts{name};
    if (!advance()) return false;
    // The environment keys its entries by the full dotted text, so the whole name is gathered
    // before anything is looked up.
    while (cur_.kind == Tok::Dot) {
      if (!peek()) return false;
      if (ahead_.kind != Tok::Name) break;
      if (!advance()) return false;
      parts.emplace_back(cur_.text);
      name += '.';
      name += cur_.text;
      if (!advance()) return false;
    }
    if (is_call_start(cur_.kind)) {
      // A call needs an exact match of the whole dotted name; shorter prefixes are tried for
      // constants only.
      auto fn = env_.functions.find(name);
      if (fn == env_.functions.end()) return fail("unknown function '" + name + "'", line);
      if (!call(fn->first, fn->second, out, line)) return false;
      return suffixes(out);
    }
    // The longest dotted prefix that is a constant, indexed by the rest.
    for (size_t n = parts.size(); n > 0; --n) {
      std::string prefix = parts[0];
      for (size_t i = 1; i < n; ++i) prefix += "." + parts[i];
      auto c = env_.constants.find(prefix);
      if (c == env_.constants.end()) continue;
      out = c->second;
      if (!charge(out, line)) return false;
      for (size_t i = n; i < parts.size(); ++i) {
        if (!index(out, Value(parts[i]), line)) return false;
      }
      return suffixes(out);
    }
    // The name exists but stands without arguments, as in `x = math.floor`, which deserves a
    // clearer message than an unknown name.
    if (env_.functions.count(name)) {
      return fail("helper function '" + name + "' can only be called", line);
    }
    return fail("unknown name '" + name + "'", line);
  }

  bool index(Value& v, const Value& key, int line) {
    if (!v.is_table()) {
      return fail(std::string("attempt to index a ") + v.type_name() + " value", line);
    }
    // The result is held in its own value before `v` is overwritten, because `v` may be the last
    // owner of the table the result comes from.
    Value r = v.get(key);
    v = std::move(r);
    return charge(v, line);
  }

  // Applies `.name` and `[key]` one after another until some other token comes. Calls on values
  // are refused here, which also catches a forgotten comma: with a local a, `{a "b"}` is reported
  // as an attempt to call a.
  bool suffixes(Value& v) {
    while (true) {
      int line = cur_.line;
      switch (cur_.kind) {
        case Tok::Dot: {
          if (!advance()) return false;
          if (cur_.kind != Tok::Name) return fail_near("name expected");
          Value key(std::string(cur_.text));
          if (!advance() || !index(v, key, line)) return false;
          break;
        }
        case Tok::LBracket: {
          Value key;
          if (!advance() || !expr(key) || !expect(Tok::RBracket)) return false;
          if (!index(v, key, line)) return false;
          break;
        }
        case Tok::Colon:
          return fail("method calls are not allowed in data files", line);
        case Tok::LParen:
        case Tok::String:
        case Tok::LBrace:
          return fail(std::string("attempt to call a ") + v.type_name() +
                          " value (data files call helper functions only)",
                      line);
        default:
          return true;
      }
    }
  }

  // Accepts the three call forms `f"text"`, `f{...}` and `f(...)`. Arguments are fully evaluated
  // before the helper runs, and a helper gives back exactly one value.
  bool call(const std::string& name, const DataEnv::Function& fn, Value& out, int line) {
    std::vector<Value> args;
    if (cur_.kind == Tok::String) {
      args.emplace_back(std::move(cur_.str));
      if (!advance()) return false;
    } else if (cur_.kind == Tok::LBrace) {
      Value t;
      if (!constructor(t)) return false;
      args.push_back(std::move(t));
    } else {
      if (!advance()) return false;  // '('
      if (cur_.kind != Tok::RParen) {
        while (true) {
          Value v;
          if (!expr(v)) return false;
          args.push_back(std::move(v));
          if (cur_.kind != Tok::Comma) break;
          if (!advance()) return false;
        }
      }
      if (!expect(Tok::RParen)) return false;
    }
    // A helper reports bad input by throwing, and that becomes an ordinary read error with its
    // name and line: `fts()` gives "fts: bad argument #1 (number expected, got no value)".
    // Exceptions not derived from std::exception are not caught here.
    try {
      out = fn(args);
    } catch (const std::exception& e) {
      return fail(name + ": " + e.what(), line);
    }
    if (!charge(out, line)) return false;
    if (out.is_table()) note_origin(out, line);
    return true;
  }

  void note_origin(const Value& t, int line) {
    if (!env_.record_origins) return;
    uint64_t id = t.as_table()->id();
    // Records stay in id order; a helper handing back a table made earlier adds nothing.
    if (!origins_.empty() && origins_.back().id >= id) return;
    origins_.push_back({id, line, std::weak_ptr<Table>(t.as_table())});
  }

  // Nil names no field, and NaN equals nothing, itself included, so a value stored under it could
  // never be found again.
  bool check_key(const Value& key, int line) {
    if (key.is_nil()) return fail("table index is nil", line);
    if (key.is_number() && std::isnan(key.as_number())) return fail("table index is NaN", line);
    return true;
  }

  // A whole number >= 1 that can stand for a list position.
  static bool is_position(const Value& key) {
    if (!key.is_number()) return false;
    double d = key.as_number();
    // The upper bound is 2^53, up to which a double holds every whole number exactly. Thus 3 is a
    // position, while 0, -1 and 2.5 are ordinary keys.
    return d >= 1 && d <= 9007199254740992.0 && d == std::floor(d);
  }

  // Reads a table with its positional, named and bracketed fields in any mix. Positional values
  // gather in `items` and positions given explicitly wait aside, and both enter the table only at
  // the closing brace; the other keys are set as they are met.
  bool constructor(Value& out) {
    DepthGuard guard(depth_);
    if (too_deep()) return false;
    int line = cur_.line;
    if (!charge(kTableCost, line) || !advance()) return false;  // '{'
    Value t = Value::table();
    // Noted before the fields are read: the inner tables get higher ids, so an outer table noted
    // after them would be turned away by the order test in note_origin().
    note_origin(t, line);
    // Positional items; those at [0, flushed) are stored, the rest wait for the next batch,
    // as the language stores them. Explicit position keys met before their batch wait in
    // `explicit_positions` and lose to the positional item when the batch comes.
    std::vector<Value> items;
    size_t flushed = 0;
    std::map<double, Value> explicit_positions;
    // Drops each waiting explicit position that the new items now fill. List positions count from
    // 1, hence i + 1, and starting at `flushed` means each item is checked once.
    auto flush = [&] {
      for (size_t i = flushed; i < items.size(); ++i) {
        if (!explicit_positions.empty()) explicit_positions.erase(static_cast<double>(i + 1));
      }
      flushed = items.size();
    };
    size_t fields = 0;
    while (cur_.kind != Tok::RBrace) {
      int field_line = cur_.line;
      // Counts every kind of field together, and does so before the field is read.
      if (++fields > kMaxDataList) {
        return fail(fmt::sprintf("table of more than %d fields (opened at line %d)",
                                 static_cast<int>(kMaxDataList), line),
                    field_line);
      }
      if (cur_.kind == Tok::LBracket) {
        Value key, value;
        if (!advance() || !expr(key) || !expect(Tok::RBracket) || !expect(Tok::Assign) ||
            !expr(value)) {
          return false;
        }
        if (!check_key(key, field_line) || !charge(kKeyedFieldCost, field_line)) return false;
        if (is_position(key)) {
          double k = key.as_number();
          // Decides who wins a clash. In `{[1] = "a", "b"}` nothing is flushed yet, so "a" waits
          // and loses to "b". After 50 positional items the batch is stored, and a later `[3] =
          // "x"` replaces the third item.
          if (k <= static_cast<double>(flushed)) {
            items[static_cast<size_t>(k) - 1] = std::move(value);
          } else {
            explicit_positions[k] = std::move(value);
          }
        } else {
          t.set(key, std::move(value));
        }
      } else {
        bool named = false;
        if (cur_.kind == Tok::Name) {
          if (!peek()) return false;
          // Only the token after the name tells a field `x = 1` from a positional item that starts
          // with the name x.
          named = ahead_.kind == Tok::Assign;
        }
        if (named) {
          Value key(std::string(cur_.text));
          Value value;
          if (!charge(kKeyedFieldCost + key.as_string().size(), field_line)) return false;
          // The first advance() steps past the name, the second past the '='. The key was copied
          // and charged above, while the name was still the current token.
          if (!advance() || !advance() || !expr(value)) return false;
          t.set(key, std::move(value));
        } else {
          Value value;
          if (!charge(kItemCost, field_line) || !expr(value)) return false;
          items.push_back(std::move(value));
          if (items.size() - flushed >= kFieldsPerFlush) flush();
        }
      }
      // One separator may trail the last field, but two in a row fail, as no field can start with
      // one.
      if (cur_.kind == Tok::Comma || cur_.kind == Tok::Semicolon) {
        if (!advance()) return false;
      } else if (cur_.kind != Tok::RBrace) {
        return fail_near("'}' expected (to close '{' at line " + std::to_string(line) + ")");
      }
    }
    if (!advance()) return false;  // '}'
    // The last batch is usually shorter than 50, so it is closed here; otherwise its items would
    // not override the explicit positions they clash with.
    flush();
    Table& table = *t.as_table();
    if (!items.empty()) table.assign_list(std::move(items));
    // What is left lies beyond the end of the list, since every flush removed the positions it
    // covered. The map yields them in rising order, so `[4]` written before `[3]` is still stored
    // after it.
    for (auto& [k, v] : explicit_positions) table.set(Value(k), std::move(v));
    out = std::move(t);
    return true;
  }

  Lexer lex_;
  // Held by reference, so the environment has to outlive the parser.
  const DataEnv& env_;
  Token cur_, ahead_;
  // `ahead_` means something only while this is true.
  bool has_ahead_ = false;
  int depth_ = 0;
  size_t lex_text_size_ = 0;
  size_t built_ = 0;
  // All locals of the text in order of declaration; there are no inner scopes, so nothing is ever
  // removed.
  std::vector<std::pair<std::string, Value>> locals_;
  // Kept here during the read and handed to the registry only if it succeeds.
  std::vector<OriginRecord> origins_;
  std::string error_;
  int error_line_ = 0;
};

// -- helpers of the default environment -------------------------------------------------------

[[noreturn]] void bad_argument(int i, const char* what, const Value& got) {
  throw std::runtime_error("bad argument #" + std::to_string(i) + " (" + what + " expected, got " +
                           (got.is_nil() ? std::string("no value") : got.type_name()) + ")");
}

const Value& arg(const std::vector<Value>& args, size_t i) {
  static const Value kNil;
  return i < args.size() ? args[i] : kNil;
}

double num(const std::vector<Value>& args, size_t i) {
  const Value& v = arg(args, i);
  if (!v.is_number()) bad_argument(static_cast<int>(i + 1), "number", v);
  return v.as_number();
}

// The default stands in for a missing or nil argument only; a value of another type is still an
// error.
double num_or(const std::vector<Value>& args, size_t i, double def) {
  const Value& v = arg(args, i);
  if (v.is_nil()) return def;
  if (!v.is_number()) bad_argument(static_cast<int>(i + 1), "number", v);
  return v.as_number();
}

const Value& table_arg(const std::vector<Value>& args, size_t i) {
  const Value& v = arg(args, i);
  if (!v.is_table()) bad_argument(static_cast<int>(i + 1), "table", v);
  return v;
}

Value point_value(const Point& p) {
  Value v = Value::table();
  v.set("x", p.x);
  v.set("y", p.y);
  return v;
}

Value rect_value(const Rect& r) {
  Value v = Value::table();
  v.set("pos", point_value(r.pos));
  v.set("size", point_value(r.size));
  return v;
}

// The x and y of a point record (0 where missing, as the point operations read them).
Point point_of(const Value& p) {
  return {p["x"].number_or(0), p["y"].number_or(0)};
}
Rect rect_of(const Value& r) {
  return {point_of(r["pos"]), point_of(r["size"])};
}

}  // namespace

// Builds a fresh environment on each call, so a caller can add helpers of its own, by name,
// without touching the default one. The map keys are the full names as data texts write them, dots
// included.
DataEnv DataEnv::with_helpers() {
  DataEnv env;
  auto& f = env.functions;
  auto& c = env.constants;
  using Args = const std::vector<Value>&;

  // Points and rectangles.
  auto v = [](Args a) { return point_value(zcore::v(num_or(a, 0, 0), num_or(a, 1, 0))); };
  auto vv = [](Args a) { return point_value(zcore::vv(num_or(a, 0, 0))); };
  auto r = [](Args a) {
    return rect_value(zcore::r(num_or(a, 0, 0), num_or(a, 1, 0), num_or(a, 2, 0), num_or(a, 3, 0)));
  };
  // Each of these three is stored under two names, plain and with "V.", and both behave alike.
  // Missing numbers count as 0, so `v(3)` gives x = 3 and y = 0.
  f["v"] = v;
  f["vv"] = vv;
  f["r"] = r;
  f["V.v"] = v;
  f["V.vv"] = vv;
  f["V.r"] = r;
  f["V.vclone"] = [](Args a) { return point_value(zcore::vclone(point_of(table_arg(a, 0)))); };
  f["V.vsnap"] = [](Args a) { return point_value(zcore::vsnap(point_of(table_arg(a, 0)))); };
  f["V.veq"] = [](Args a) {
    return Value(zcore::veq(point_of(table_arg(a, 0)), point_of(table_arg(a, 1))));
  };
  f["V.rclone"] = [](Args a) { return rect_value(zcore::rclone(rect_of(table_arg(a, 0)))); };
  f["V.is_inside"] = [](Args a) {
    // The point comes first and the rectangle second.
    return Value(zcore::is_inside(point_of(table_arg(a, 0)), rect_of(table_arg(a, 1))));
  };
  f["V.overlap"] = [](Args a) {
    return Value(zcore::overlap(rect_of(table_arg(a, 0)), rect_of(table_arg(a, 1))));
  };

  // Frames at 30 per second to seconds.
  f["fts"] = [](Args a) { return Value(num(a, 0) / 30.0); };

  // Angle constants and small numeric functions.
  c["zm.pi"] = km::pi;
  c["zm.twopi"] = km::twopi;
  c["zm.pi_2"] = km::pi_2;
  c["zm.pi_4"] = km::pi_4;
  f["zm.unroll"] = [](Args a) { return Value(km::unroll(num(a, 0))); };
  f["zm.unroll_deg"] = [](Args a) { return Value(km::unroll_deg(num(a, 0))); };
  f["zm.signed_unroll"] = [](Args a) { return Value(km::signed_unroll(num(a, 0))); };
  f["zm.signed_unroll_deg"] = [](Args a) { return Value(km::signed_unroll_deg(num(a, 0))); };
  f["zm.short_angle"] = [](Args a) { return Value(km::short_angle(num(a, 0), num(a, 1))); };
  f["zm.short_angle_deg"] = [](Args a) { return Value(km::short_angle_deg(num(a, 0), num(a, 1))); };
  f["zm.clamp_signed"] = [](Args a) {
    return Value(km::clamp_signed(num(a, 0), num(a, 1), num(a, 2)));
  };
  f["zm.clamp"] = [](Args a) { return Value(km::clamp(num(a, 0), num(a, 1), num(a, 2))); };
  f["zm.zmod"] = [](Args a) { return Value(km::zmod(num(a, 0), num(a, 1))); };
  f["zm.round"] = [](Args a) { return Value(km::round(num(a, 0))); };
  f["zm.sign"] = [](Args a) { return Value(km::sign(num(a, 0))); };
  f["zm.deg2rad"] = [](Args a) { return Value(km::deg2rad(num(a, 0))); };
  f["zm.rad2deg"] = [](Args a) { return Value(km::rad2deg(num(a, 0))); };

  // The standard mathematical functions (no random numbers: data reads the same every time).
  c["math.pi"] = km::pi;
  c["math.huge"] = HUGE_VAL;
  auto unary = [&](const char* name, double (*fn)(double)) {
    // Captures the function pointer by value, so the stored helper stays usable after this
    // function returns.
    f[name] = [fn](Args a) { return Value(fn(num(a, 0))); };
  };
  unary("math.abs", [](double x) { return std::fabs(x); });
  unary("math.ceil", [](double x) { return std::ceil(x); });
  unary("math.floor", [](double x) { return std::floor(x); });
  unary("math.sqrt", [](double x) { return std::sqrt(x); });
  unary("math.sin", [](double x) { return std::sin(x); });
  unary("math.cos", [](double x) { return std::cos(x); });
  unary("math.tan", [](double x) { return std::tan(x); });
  unary("math.asin", [](double x) { return std::asin(x); });
  unary("math.acos", [](double x) { return std::acos(x); });
  unary("math.exp", [](double x) { return std::exp(x); });
  unary("math.log10", [](double x) { return std::log10(x); });
  unary("math.rad", [](double x) { return km::deg2rad(x); });
  unary("math.deg", [](double x) { return km::rad2deg(x); });
  // With one argument the second defaults to 1, which makes atan2 the plain arctangent.
  f["math.atan"] = [](Args a) { return Value(std::atan2(num(a, 0), num_or(a, 1, 1))); };
  f["math.atan2"] = [](Args a) { return Value(std::atan2(num(a, 0), num(a, 1))); };
  f["math.log"] = [](Args a) {
    double x = num(a, 0);
    if (arg(a, 1).is_nil()) return Value(std::log(x));
    // A second argument is the base: `math.log(8, 2)` divides the two natural logarithms and gives
    // 3, within rounding.
    return Value(std::log(x) / std::log(num(a, 1)));
  };
  f["math.pow"] = [](Args a) { return Value(std::pow(num(a, 0), num(a, 1))); };
  f["math.fmod"] = [](Args a) { return Value(std::fmod(num(a, 0), num(a, 1))); };
  f["math.min"] = [](Args a) {
    // At least one argument is required; calling with none is reported as a bad first argument.
    double m = num(a, 0);
    for (size_t i = 1; i < a.size(); ++i) m = std::min(m, num(a, i));
    return Value(m);
  };
  f["math.max"] = [](Args a) {
    double m = num(a, 0);
    for (size_t i = 1; i < a.size(); ++i) m = std::max(m, num(a, i));
    return Value(m);
  };
  return env;
}

// The environment used by reads that pass none. It is shared and can be changed, so a helper added
// through this reference is seen by every later read of that kind; there is no lock around it. It
// is never destroyed, so static destructors may still use it.
DataEnv& default_data_env() {
  static DataEnv* env = new DataEnv(DataEnv::with_helpers());
  return *env;
}

std::optional<Value> read_data_text(std::string_view text, std::string_view chunk_name,
                                    const DataEnv* env, std::string* error) {
  // Skips a UTF-8 byte order mark, which some editors put before the first character and which is
  // no part of the data.
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const DataEnv& e = env ? *env : default_data_env();
  DataParser parser(text, e);
  Value out;
  bool ok = false;
  std::string failure;
  try {
    ok = parser.run(out);
  } catch (const std::bad_alloc&) {
    // The bounds above should make this unreachable; a helper of another layer may still ask.
    failure = "out of memory";
  }
  if (!ok) {
    std::string message = failure.empty()
                              ? fmt::sprintf("%s:%d: %s", std::string(chunk_name),
                                             parser.error_line(), parser.error())
                              : fmt::sprintf("%s: %s", std::string(chunk_name), failure);
    reader_log().error("%s", message);
    if (error) *error = std::move(message);
    // Tables made so far cannot hold cycles: data text has no way to make one.
    return std::nullopt;
  }
  // Runs only after success, so a failed read leaves nothing in the registry.
  if (e.record_origins) commit_origins(parser.pending_origins(), chunk_name);
  return out;
}

// Reads the file and passes its bytes on with the path as chunk name, so errors and origins point
// to the file. The size limit is the parser's own total, so a longer file is refused before
// parsing.
std::optional<Value> read_data_file(const std::string& path, const DataEnv* env,
                                    std::string* error) {
  FileRead file = read_file(path, kMaxDataTotal);
  if (file.ok()) return read_data_text(file.bytes, path, env, error);
  std::string message;
  switch (file.status) {
    case FileReadStatus::missing:
    case FileReadStatus::unreadable:
      // Whether a file that is not there is a fault is the caller's to say.
      message = fmt::sprintf("cannot open %s: %s", path, std::strerror(file.error));
      // Returns here, past the error log below: a file that cannot be opened is logged as
      // information, the other failures as errors.
      reader_log().info("%s", message);
      if (error) *error = std::move(message);
      return std::nullopt;
    case FileReadStatus::not_a_file:
      message = fmt::sprintf("cannot read %s: not a regular file", path);
      break;
    case FileReadStatus::too_long:
      message =
          fmt::sprintf("%s: file longer than %d MB", path, static_cast<int>(kMaxDataTotal >> 20));
      break;
    case FileReadStatus::ok:
      break;
  }
  reader_log().error("%s", message);
  if (error) *error = std::move(message);
  return std::nullopt;
}

std::optional<DataOrigin> data_origin(const Table* table) {
  if (!table) return std::nullopt;
  uint64_t id = table->id();
  OriginRegistry& r = origins();
  std::lock_guard<std::mutex> lock(r.mutex);
  // Goes from the newest block back. The id ranges of blocks can overlap, for instance when two
  // threads read at once, so a miss inside a fitting range moves on to the next block instead of
  // ending the search.
  for (auto b = r.blocks.rbegin(); b != r.blocks.rend(); ++b) {
    const std::vector<OriginRecord>& recs = b->records;
    if (id < recs.front().id || id > recs.back().id) continue;
    auto it = std::lower_bound(recs.begin(), recs.end(), id,
                               [](const OriginRecord& rec, uint64_t v) { return rec.id < v; });
    // The chunk name is copied into the result while the lock is held, so the caller keeps no tie
    // to the registry.
    if (it != recs.end() && it->id == id) return DataOrigin{r.chunks[b->chunk], it->line};
  }
  return std::nullopt;
}

std::optional<DataOrigin> data_origin(const Value& value) {
  return value.is_table() ? data_origin(value.as_table().get()) : std::nullopt;
}

// Meant for messages: gives "chunk:line", or "?" for a value that is no table or has no recorded
// origin.
std::string describe_origin(const Value& value) {
  auto o = data_origin(value);
  if (!o) return "?";
  return o->chunk + ":" + std::to_string(o->line);
}

}  // namespace zcore
