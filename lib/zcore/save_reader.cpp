/*
 * Reads save text by recursive descent with one token of lookahead, and measures how deeply tables
 * chain. run() starts parse_chunk, which fills the shared tables and the named values while
 * parse_value and parse_table call each other for nested data. A syntax error stops the parse at
 * once; a build error is only remembered, and the parse goes on to the end. Since shared tables
 * can refer to one another in cycles, run() deals with them on every way out. table_depth works on
 * finished values and uses nothing of the parser.
 */
#include "lib/zcore/save_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "lib/zcore/lexer.h"

namespace zcore {

namespace {

using Env = std::map<std::string, Value, std::less<>>;

constexpr std::string_view kShared = "multiRefObjects";

// One parser for both forms: the save text (`full_` false: one value, obj1 only, the block's
// closing comment only) and the writer's whole form read by the persistence `load` (`full_`
// true: any number of values, comments anywhere, names from an environment).
class SaveParser {
 public:
  SaveParser(std::string_view text, bool full, const Env* env)
      : lex_(text, lexer_options(full)), full_(full), env_(env) {}

  // A syntax error outranks a build error, even one that was found earlier in the text, because
  // build_error_ is looked at only after the whole text has parsed. It moves the errors out and
  // empties shared_ on failure, so a parser object serves for one run.
  PersistenceReadResult run() {
    PersistenceReadResult r;
    if (!parse_chunk(r.values)) {
      r.values.clear();
      r.error = std::move(error_);
      break_cycles_of_shared();
      return r;
    }
    if (!build_error_.empty()) {
      r.values.clear();
      r.error = std::move(build_error_);
      r.build_failed = true;
      break_cycles_of_shared();
      return r;
    }
    release_unreachable_shared(r.values);
    r.ok = true;
    return r;
  }

 private:
  // In the strict form comments arrive as tokens, so that advance() can refuse them everywhere
  // except right after the shared block.
  static LexerOptions lexer_options(bool full) {
    LexerOptions o;
    o.save_escapes = true;
    o.single_quotes = false;
    o.long_strings = false;
    o.long_comments = full;
    o.hex_numbers = false;
    o.comments_as_tokens = !full;
    return o;
  }

  // Shared tables of a refused text may hold cycles; release them.
  void break_cycles_of_shared() {
    for (const Value& t : shared_) break_cycles(t);
    shared_.clear();
  }

  // A shared table that the returned values do not reach may still sit in a cycle; clearing it
  // breaks that cycle without touching anything the values reach (every cycle in save text runs
  // through a shared table).
  void release_unreachable_shared(const std::vector<Value>& values) {
    // Walks from the returned values through keys and values with its own stack; the seen set ends
    // the walk on cycles. For example, if shared table 1 holds itself and obj1 is an empty table,
    // table 1 is not reached and is cleared.
    if (shared_.empty()) return;
    std::unordered_set<const Table*> seen;
    std::vector<const Table*> stack;
    for (const Value& v : values) {
      if (v.is_table()) stack.push_back(v.as_table().get());
    }
    while (!stack.empty()) {
      const Table* t = stack.back();
      stack.pop_back();
      if (!seen.insert(t).second) continue;
      t->for_each([&](const Value& k, const Value& v) {
        if (k.is_table()) stack.push_back(k.as_table().get());
        if (v.is_table()) stack.push_back(v.as_table().get());
      });
    }
    for (const Value& t : shared_) {
      if (!seen.count(t.as_table().get())) t.as_table()->clear();
    }
  }

  // Keeps the first message only and returns false, so a caller can report and leave in one
  // statement.
  bool fail(std::string message, int line) {
    if (error_.empty()) error_ = "line " + std::to_string(line) + ": " + std::move(message);
    return false;
  }

  bool fail_near(const std::string& message) {
    std::string near;
    if (cur_.kind == Tok::End) {
      near = "<eof>";
    } else {
      near = std::string(cur_.text.substr(0, 40));
    }
    return fail(message + " near '" + near + "'", cur_.line);
  }

  // Unlike fail(), this does not stop the parse: the rest of the text is still checked for syntax
  // errors.
  void build_fail(std::string message, int line) {
    if (build_error_.empty()) {
      build_error_ = "line " + std::to_string(line) + ": " + std::move(message);
    }
  }

  // Replaces cur_, so anything needed from the current token must be taken before the call.
  bool advance(bool allow_comment = false) {
    if (!lex_.next(cur_)) return fail(lex_.error(), lex_.error_line());
    if (cur_.kind == Tok::Comment && !allow_comment) {
      return fail("comments are only allowed after the shared block", cur_.line);
    }
    return true;
  }

  // Checks the current token and steps past it; on success cur_ is already the token after it.
  bool expect(Tok kind) {
    if (cur_.kind != kind) return fail_near(std::string(token_kind_text(kind)) + " expected");
    return advance();
  }

  bool is_name(std::string_view name) const { return cur_.kind == Tok::Name && cur_.text == name; }

  // Names must count up from obj1 without gaps: with one value read, only "local obj2" is accepted
  // next. The shared block may come once, before the first value; a second one fails the name
  // check like any other wrong name.
  bool parse_chunk(std::vector<Value>& values) {
    if (!advance()) return false;
    bool block_seen = false;
    while (cur_.kind == Tok::Local) {
      if (!advance()) return false;
      if (is_name(kShared) && !block_seen && values.empty()) {
        block_seen = true;
        if (!advance() || !parse_block()) return false;
        continue;
      }
      std::string expected = "obj" + std::to_string(values.size() + 1);
      if (cur_.kind != Tok::Name || cur_.text != expected || (!full_ && !values.empty())) {
        return fail_near(full_ ? "'" + expected + "' expected"
                               : "save text names only multiRefObjects and obj1;");
      }
      if (!advance() || !expect(Tok::Assign)) return false;
      Value v;
      if (!parse_value(v, 0)) return false;
      // Kept by name as well, so that in the whole form a later value can refer to an earlier one,
      // as in "local obj2 = obj1".
      locals_.emplace_back(expected, v);
      values.push_back(std::move(v));
    }
    if (cur_.kind != Tok::Return) return fail_near("'return' expected");
    if (!advance()) return false;
    std::vector<Value> returned;
    if (cur_.kind != Tok::End) {
      while (true) {
        if (cur_.kind != Tok::Name) return fail_near("name expected");
        if (full_) {
          returned.push_back(lookup_name(cur_.text));
        } else {
          if (cur_.text != "obj1" || values.empty()) {
            return fail_near("save text returns only obj1;");
          }
          returned.push_back(values[0]);
        }
        if (!advance()) return false;
        // In the strict form a comma is left unread, and the end-of-text check below then refuses
        // it.
        if (cur_.kind != Tok::Comma || !full_) break;
        if (!advance()) return false;
      }
    } else if (!full_ && !values.empty()) {
      return fail_near("'obj1' expected");
    }
    if (cur_.kind != Tok::End) return fail_near("end of text expected");
    // The result is what "return" names, in that order, not what was declared: "return obj2 ,obj1"
    // gives the two swapped, and in the whole form a lone "return" gives none.
    values = std::move(returned);
    return true;
  }

  // After "local multiRefObjects": "= { {};{}; }", the closing comment, then the assignments.
  bool parse_block() {
    if (!expect(Tok::Assign)) return false;
    if (cur_.kind != Tok::LBrace) return fail_near("'{' expected");
    if (!advance()) return false;
    while (cur_.kind == Tok::LBrace) {
      if (!advance()) return false;
      if (cur_.kind != Tok::RBrace) return fail_near("'}' expected");
      if (!advance()) return false;
      if (cur_.kind != Tok::Semicolon) return fail_near("';' expected");
      if (!advance()) return false;
      // All shared tables exist, empty, before the first assignment is read. That lets an entry of
      // table 1 refer to table 2 or to table 1 itself.
      shared_.push_back(Value::table());
    }
    if (cur_.kind != Tok::RBrace) return fail_near("'}' expected");
    if (!advance(/*allow_comment=*/true)) return false;
    if (cur_.kind == Tok::Comment) {
      if (cur_.long_comment) return fail("long comments are not allowed", cur_.line);
      if (!advance()) return false;
    }
    while (is_name(kShared)) {
      int line = cur_.line;
      if (!advance() || !expect(Tok::LBracket)) return false;
      if (cur_.kind != Tok::Number) return fail_near("shared table number expected");
      double index = cur_.number;
      if (!advance() || !expect(Tok::RBracket) || !expect(Tok::LBracket)) return false;
      Value key, value;
      // Taken before the key is parsed, because cur_ has moved past the key by the time check_key
      // reports.
      int key_line = cur_.line;
      if (!parse_value(key, 0) || !expect(Tok::RBracket) || !expect(Tok::Assign) ||
          !parse_value(value, 0)) {
        return false;
      }
      if (cur_.kind != Tok::Semicolon) return fail_near("';' expected");
      if (!advance()) return false;
      // Looked up only after the whole statement has parsed, so a wrong number is a build error
      // and never hides a syntax error in the same statement.
      const Value* target = shared_table(index);
      if (!target) {
        build_fail("assignment into undeclared shared table " + describe_index(index), line);
      } else if (check_key(key, key_line)) {
        target->set(key, std::move(value));
      }
    }
    return true;
  }

  static std::string describe_index(double index) { return Value(index).describe(); }

  // Numbers start at 1: with two tables, 2 gives shared_[1], while 0, 1.5 and 3 give null. The
  // negated comparison also turns NaN away, and the range is checked before the cast because
  // converting an out-of-range double to size_t is undefined.
  const Value* shared_table(double index) const {
    if (!(index >= 1) || index > static_cast<double>(shared_.size()) ||
        index != std::floor(index)) {
      return nullptr;
    }
    return &shared_[static_cast<size_t>(index) - 1];
  }

  // On false the caller leaves the entry out and parses on; the build error already makes the
  // whole read fail.
  bool check_key(const Value& key, int line) {
    if (key.is_nil()) {
      build_fail("table index is nil", line);
      return false;
    }
    if (key.is_number() && std::isnan(key.as_number())) {
      build_fail("table index is NaN", line);
      return false;
    }
    return true;
  }

  // Names declared in the text win over the same names in the environment.
  Value lookup_name(std::string_view name) const {
    for (size_t i = 0; i < locals_.size(); ++i) {
      if (locals_[i].first == name) return locals_[i].second;
    }
    if (env_) {
      auto it = env_->find(name);
      if (it != env_->end()) return it->second;
    }
    return Value();
  }

  // On entry cur_ is the first token of the value, on success the token after it. `depth` is the
  // number of braces open around the value.
  bool parse_value(Value& out, int depth) {
    switch (cur_.kind) {
      case Tok::Nil:
        out = Value();
        return advance();
      case Tok::True:
        out = Value(true);
        return advance();
      case Tok::False:
        out = Value(false);
        return advance();
      case Tok::String:
        out = Value(std::move(cur_.str));
        return advance();
      // Takes a number literal and nothing after it: "-0/0" is refused, since the caller finds the
      // slash where it wants something else.
      case Tok::Minus:
        if (!advance()) return false;
        if (cur_.kind != Tok::Number) return fail_near("number expected after '-'");
        out = Value(-cur_.number);
        return advance();
      case Tok::Number: {
        // Compares the spelling, not the value, so "0.0/0" is refused. It is read before advance()
        // overwrites the token.
        bool zero = cur_.text == "0";
        out = Value(cur_.number);
        if (!advance()) return false;
        // The writer's form of NaN, and no other division.
        if (zero && cur_.kind == Tok::Slash) {
          if (!advance()) return false;
          if (cur_.kind != Tok::Number || cur_.text != "0") return fail_near("'0' expected");
          out = Value(std::numeric_limits<double>::quiet_NaN());
          return advance();
        }
        return true;
      }
      case Tok::LBrace:
        return parse_table(out, depth + 1);
      case Tok::Name: {
        if (cur_.text == kShared) {
          if (!advance() || !expect(Tok::LBracket)) return false;
          if (cur_.kind != Tok::Number) return fail_near("shared table number expected");
          // An undeclared number gives nil without a build error here. Used as a key, that nil
          // then fails in check_key.
          const Value* t = shared_table(cur_.number);
          out = t ? *t : Value();
          return advance() && expect(Tok::RBracket);
        }
        if (!full_) return fail_near("save text names only multiRefObjects and obj1;");
        out = lookup_name(cur_.text);
        return advance();
      }
      default:
        return fail_near("unexpected symbol");
    }
  }

  // The outermost table has depth 1, so 200 nested braces are read and the 201st is refused, which
  // bounds the recursion. The count starts again at 0 for each shared assignment, so chains
  // through shared tables can be longer; table_depth measures those.
  bool parse_table(Value& out, int depth) {
    if (depth > kMaxSaveDepth) return fail("tables nested too deeply", cur_.line);
    if (!advance()) return false;
    Value t = Value::table();
    while (cur_.kind != Tok::RBrace) {
      if (cur_.kind != Tok::LBracket) return fail_near("'[' or '}' expected");
      if (!advance()) return false;
      Value key, value;
      int key_line = cur_.line;
      // Only shared tables can close a cycle, and those are released by run() on failure.
      if (!parse_value(key, depth) || !expect(Tok::RBracket) || !expect(Tok::Assign) ||
          !parse_value(value, depth)) {
        return false;
      }
      // Every entry needs its semicolon, the last one before '}' included.
      if (cur_.kind != Tok::Semicolon) return fail_near("';' expected");
      if (!advance()) return false;
      if (check_key(key, key_line)) t.set(key, std::move(value));
    }
    out = std::move(t);
    return advance();
  }

  Lexer lex_;
  Token cur_;
  bool full_;
  // Borrowed, and may be null; it must outlive the run.
  const Env* env_;
  // Shared table i sits at position i - 1. The list grows only while the block's braces are read,
  // so pointers from shared_table() stay good during the assignments.
  std::vector<Value> shared_;
  std::vector<std::pair<std::string, Value>> locals_;
  std::string error_;
  std::string build_error_;
};

}  // namespace

// A lone "return" is a success with a nil value. The null environment is never consulted, because
// the strict form refuses bare names before any lookup.
SaveReadResult read_save_text(std::string_view text) {
  PersistenceReadResult r = SaveParser(text, false, nullptr).run();
  SaveReadResult out;
  out.ok = r.ok;
  out.error = std::move(r.error);
  out.build_failed = r.build_failed;
  if (r.ok && !r.values.empty()) out.value = std::move(r.values[0]);
  return out;
}

PersistenceReadResult read_persistence_text(std::string_view text, const Env* env) {
  return SaveParser(text, true, env).run();
}

namespace {

// Lists direct children only; a table held twice appears twice, which changes no result in
// table_depth.
std::vector<const Table*> tables_in(const Table* t) {
  std::vector<const Table*> out;
  t->for_each([&](const Value& k, const Value& v) {
    if (k.is_table()) out.push_back(k.as_table().get());
    if (v.is_table()) out.push_back(v.as_table().get());
  });
  return out;
}

}  // namespace

int table_depth(const Value& v) {
  if (!v.is_table()) return 0;
  // Groups of tables that reach one another (strongly connected components, found by Tarjan's
  // walk with an explicit stack so deep data cannot overflow the call stack) weigh their number
  // of tables; the depth is the heaviest chain of groups. A group is complete only after every
  // group it reaches, so its depth is known when it is closed.
  struct Node {
    // `index` is the order of entry, `low` the smallest index found reachable through open tables,
    // `group` stays -1 until the group is closed, and `open` means the table is still on
    // open_tables.
    int index = 0;
    int low = 0;
    int group = -1;
    bool open = false;
  };
  struct Frame {
    const Table* t;
    std::vector<const Table*> children;
    size_t next = 0;
  };
  std::unordered_map<const Table*, Node> nodes;
  std::vector<int> group_depth;
  std::vector<const Table*> open_tables;
  std::vector<Frame> frames;
  int counter = 0;
  auto enter = [&](const Table* t) {
    Node& n = nodes[t];
    n.index = n.low = counter++;
    n.open = true;
    open_tables.push_back(t);
    frames.push_back({t, tables_in(t), 0});
  };
  const Table* root = v.as_table().get();
  enter(root);
  while (!frames.empty()) {
    Frame& f = frames.back();
    if (f.next < f.children.size()) {
      // enter() may reallocate `frames` and leave `f` dangling, so the child is copied out first
      // and `f` is not touched after the call.
      const Table* c = f.children[f.next++];
      auto it = nodes.find(c);
      if (it == nodes.end()) {
        enter(c);
      } else if (it->second.open) {
        // Only open children count. A closed child belongs to a finished group that cannot lead
        // back here, and taking its index would merge separate groups.
        Node& n = nodes[f.t];
        n.low = std::min(n.low, it->second.index);
      }
      continue;
    }
    const Table* t = f.t;
    frames.pop_back();
    Node& n = nodes[t];
    if (!frames.empty()) {
      Node& parent = nodes[frames.back().t];
      parent.low = std::min(parent.low, n.low);
    }
    // A lower `low` means the table belongs to a group whose first table is still being walked; it
    // stays on open_tables until that one closes the group.
    if (n.low != n.index) continue;
    const int group = static_cast<int>(group_depth.size());
    std::vector<const Table*> members;
    const Table* m = nullptr;
    do {
      m = open_tables.back();
      open_tables.pop_back();
      Node& mn = nodes[m];
      mn.open = false;
      mn.group = group;
      members.push_back(m);
    } while (m != t);
    // Example: R holds A, A and B hold each other, B holds C. C closes first with depth 1, then A
    // and B together with 2 + 1 = 3, then R with 1 + 3 = 4.
    int below = 0;
    for (const Table* member : members) {
      for (const Table* c : tables_in(member)) {
        const int g = nodes[c].group;
        if (g >= 0 && g != group) below = std::max(below, group_depth[static_cast<size_t>(g)]);
      }
    }
    group_depth.push_back(static_cast<int>(members.size()) + below);
  }
  return group_depth[static_cast<size_t>(nodes[root].group)];
}

bool nests_deeper_than(const Value& v, int limit) {
  return table_depth(v) > limit;
}

}  // namespace zcore
