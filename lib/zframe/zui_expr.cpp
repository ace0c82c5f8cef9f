/*
 * Compiles the text of a view template into a syntax tree and evaluates that tree against a
 * caller's context. compile runs Parser, which works from one current token and builds the nodes
 * owned by a Program; run walks them with Evaluator, which keeps locals in a Scope and hands calls
 * to the table of built-in functions. A function in the text is not run at once but filed in
 * Evaluated as a Closure, for Evaluated::call to run later. Closures point into the Program, so
 * Evaluated shares ownership of it. Errors in the text leave either stage as TemplateError with
 * chunk name and line.
 */
#include "lib/zframe/zui_expr.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "lib/zcore/format.h"
#include "lib/zcore/lexer.h"

namespace zframe::zui_expr {

using zcore::Tok;
using zcore::Value;

namespace {

// Bounds the native recursion of the parser and of the evaluator, each with its own counter. One
// check would not do: a chain of .name suffixes is parsed in a loop, yet its tree grows one level
// deeper per suffix, so 250 of them parse and are then refused during evaluation.
constexpr int kMaxDepth = 200;

enum class Kind {
  Literal,
  Name,
  Index,   // kids[0][kids[1]]
  Call,    // kids[0](kids[1..])
  Method,  // kids[0]:name(kids[1..])
  Unary,
  Binary,
  And,
  Or,
  Table,
  Function,
};

struct Node;
using NodePtr = std::unique_ptr<Node>;

struct Local {
  std::string name;
  NodePtr value;
};

struct Field {
  NodePtr key;  // null for a positional item
  NodePtr value;
};

// One expression of the tree; the members in use depend on kind. A default node is a nil literal,
// which is how the parser makes nil. op matters to Unary and Binary, name to Name and Method,
// fields to Table.
struct Node {
  Kind kind = Kind::Literal;
  int line = 0;
  Value literal;
  std::string name;
  Tok op = Tok::End;
  std::vector<NodePtr> kids;
  std::vector<Field> fields;
  // Functions: the body.
  std::vector<Local> locals;
  NodePtr ret;
};

}  // namespace

// Must outlive each Closure made from it, since closures hold plain pointers to its nodes.
struct Program {
  std::string chunk;
  std::vector<Local> locals;
  NodePtr ret;
};

namespace {

using Scope = std::map<std::string, Value, std::less<>>;

class Parser {
 public:
  // advance() loads the first token. From here on t_ is the token not yet consumed, and each
  // parsing method leaves it on the first token after its own construct.
  Parser(std::string_view text, std::string_view chunk) : lex_(text), chunk_(chunk) { advance(); }

  std::shared_ptr<Program> parse() {
    auto p = std::make_shared<Program>();
    p->chunk = chunk_;
    body(p->locals, p->ret, Tok::End);
    expect(Tok::End, "<eof>");
    return p;
  }

 private:
  [[noreturn]] void fail(const std::string& what, int line = 0) {
    throw TemplateError(fmt::format("{}:{}: {}", chunk_, line ? line : t_.line, what));
  }
  void advance() {
    if (!lex_.next(t_)) fail(lex_.error(), lex_.error_line());
  }
  bool accept(Tok k) {
    if (t_.kind != k) return false;
    advance();
    return true;
  }
  void expect(Tok k, const char* what) {
    if (t_.kind != k) fail(fmt::format("'{}' expected near '{}'", what, std::string(t_.text)));
    advance();
  }
  std::string name() {
    if (t_.kind != Tok::Name) fail(fmt::format("name expected near '{}'", std::string(t_.text)));
    std::string n = std::string(t_.text);
    advance();
    return n;
  }

  // `local` statements, then `return expr`; at the top a bare expression also counts.
  void body(std::vector<Local>& locals, NodePtr& ret, Tok end) {
    while (accept(Tok::Local)) {
      Local l;
      l.name = name();
      expect(Tok::Assign, "=");
      l.value = expr();
      accept(Tok::Semicolon);
      locals.push_back(std::move(l));
    }
    // A return must be the last statement, as whatever follows it fails the end test below. A
    // function body without one leaves ret null, which evaluates to nil.
    if (accept(Tok::Return)) {
      ret = expr();
      accept(Tok::Semicolon);
    } else if (end == Tok::End && locals.empty() && t_.kind != Tok::End) {
      ret = expr();
    }
    if (t_.kind != end)
      fail(fmt::format("'{}' expected near '{}'", end == Tok::End ? "<eof>" : "end",
                       std::string(t_.text)));
  }

  NodePtr make(Kind k) {
    auto n = std::make_unique<Node>();
    n->kind = k;
    n->line = t_.line;
    return n;
  }

  // Binary precedence of the scripting language (left, right); the bitwise operators are not
  // part of the templates' language.
  static std::pair<int, int> priority(Tok k) {
    if (zcore::is_bitwise(k)) return {0, 0};
    const zcore::BinaryPriority p = zcore::binary_priority(k);
    return {p.left, p.right};
  }
  static constexpr int kUnaryPriority = 12;

  // An operator is taken while its left priority is above limit, and its right operand is parsed
  // with its right priority as the new limit. With priorities (10, 10), the second minus of a - b
  // - c is not above 10, so the inner call leaves it to the outer loop, giving (a - b) - c. With
  // (9, 8) the inner call would take it, grouping to the right.
  NodePtr expr(int limit = 0) {
    if (++depth_ > kMaxDepth) fail("expression nested too deeply");
    NodePtr left;
    if (t_.kind == Tok::Not || t_.kind == Tok::Minus || t_.kind == Tok::Hash) {
      auto n = make(Kind::Unary);
      n->op = t_.kind;
      advance();
      n->kids.push_back(expr(kUnaryPriority));
      left = std::move(n);
    } else {
      left = suffixed();
    }
    for (auto [l, r] = priority(t_.kind); l > limit; std::tie(l, r) = priority(t_.kind)) {
      Tok op = t_.kind;
      auto n = make(op == Tok::And ? Kind::And : op == Tok::Or ? Kind::Or : Kind::Binary);
      n->op = op;
      advance();
      n->kids.push_back(std::move(left));
      n->kids.push_back(expr(r));
      left = std::move(n);
    }
    --depth_;
    return left;
  }

  // Each suffix wraps what was read so far, so ctx.list[1]:upper() becomes a Method over an Index
  // over an Index over the name ctx, and is evaluated from the inside out.
  NodePtr suffixed() {
    NodePtr e = primary();
    while (true) {
      if (t_.kind == Tok::Dot) {
        advance();
        auto n = make(Kind::Index);
        n->kids.push_back(std::move(e));
        auto key = make(Kind::Literal);
        key->literal = Value(name());
        n->kids.push_back(std::move(key));
        e = std::move(n);
      } else if (t_.kind == Tok::LBracket) {
        advance();
        auto n = make(Kind::Index);
        n->kids.push_back(std::move(e));
        n->kids.push_back(expr());
        expect(Tok::RBracket, "]");
        e = std::move(n);
      } else if (t_.kind == Tok::Colon) {
        advance();
        auto n = make(Kind::Method);
        n->name = name();
        n->kids.push_back(std::move(e));
        args(*n);
        e = std::move(n);
      } else if (t_.kind == Tok::LParen || t_.kind == Tok::String || t_.kind == Tok::LBrace) {
        auto n = make(Kind::Call);
        n->kids.push_back(std::move(e));
        args(*n);
        e = std::move(n);
      } else {
        return e;
      }
    }
  }

  // Appends to kids, so the caller must already have pushed the callee or receiver as kids[0]. The
  // forms f("x"), f{...} and f(a, b) all end in that one layout.
  void args(Node& call) {
    if (t_.kind == Tok::String) {
      auto s = make(Kind::Literal);
      s->literal = Value(t_.str);
      advance();
      call.kids.push_back(std::move(s));
    } else if (t_.kind == Tok::LBrace) {
      call.kids.push_back(table());
    } else {
      expect(Tok::LParen, "(");
      if (!accept(Tok::RParen)) {
        do call.kids.push_back(expr());
        while (accept(Tok::Comma));
        expect(Tok::RParen, ")");
      }
    }
  }

  NodePtr primary() {
    switch (t_.kind) {
      case Tok::Nil:
      case Tok::True:
      case Tok::False:
      case Tok::Number:
      case Tok::String: {
        auto n = make(Kind::Literal);
        if (t_.kind == Tok::True) n->literal = Value(true);
        if (t_.kind == Tok::False) n->literal = Value(false);
        if (t_.kind == Tok::Number) n->literal = Value(t_.number);
        if (t_.kind == Tok::String) n->literal = Value(t_.str);
        advance();
        return n;
      }
      case Tok::Name: {
        auto n = make(Kind::Name);
        n->name = name();
        return n;
      }
      case Tok::LParen: {
        advance();
        NodePtr e = expr();
        expect(Tok::RParen, ")");
        return e;
      }
      case Tok::LBrace:
        return table();
      case Tok::Function: {
        auto n = make(Kind::Function);
        advance();
        // The parameter list must be empty; a deferred body gets its data from the captured locals
        // and from ctx.
        expect(Tok::LParen, "(");
        expect(Tok::RParen, ")");
        body(n->locals, n->ret, Tok::EndKw);
        expect(Tok::EndKw, "end");
        return n;
      }
      default:
        fail(fmt::format("unexpected symbol near '{}'", std::string(t_.text)));
    }
  }

  NodePtr table() {
    auto n = make(Kind::Table);
    expect(Tok::LBrace, "{");
    while (t_.kind != Tok::RBrace) {
      Field f;
      if (t_.kind == Tok::LBracket) {
        advance();
        f.key = expr();
        expect(Tok::RBracket, "]");
        expect(Tok::Assign, "=");
      } else if (t_.kind == Tok::Name) {
        // A name followed by '=' is a field key; otherwise it starts a positional item.
        zcore::Lexer peek = lex_;
        // The lookahead runs on a copy of the lexer, so the parser's own position does not move.
        // In {x = 1, ctx.w} the name x is followed by = and becomes a key, while ctx is followed
        // by a dot and is parsed as an item. A lexer error met by the copy is passed over here and
        // raised when the real lexer gets there.
        zcore::Token next;
        if (peek.next(next) && next.kind == Tok::Assign) {
          auto key = make(Kind::Literal);
          key->literal = Value(name());
          f.key = std::move(key);
          expect(Tok::Assign, "=");
        }
      }
      f.value = expr();
      n->fields.push_back(std::move(f));
      if (!accept(Tok::Comma) && !accept(Tok::Semicolon)) break;
    }
    expect(Tok::RBrace, "}");
    return n;
  }

  zcore::Lexer lex_;
  std::string chunk_;
  zcore::Token t_;
  int depth_ = 0;
};

}  // namespace

// A function expression with what it needs after run() has returned: its own copies of the locals
// and the environment, and a plain pointer to its node, valid while Evaluated::program holds the
// tree.
struct Evaluated::Closure {
  const Node* node;
  Scope scope;
  Env env;
};

namespace {

// The built-in functions of the environment.
using Builtin = Value (*)(const std::vector<Value>&, const Env&);

// Strict about the type: the text "3" is refused here, whereas str_arg turns numbers into text. i
// counts from 0, the message from 1.
double num_arg(const std::vector<Value>& a, size_t i, const char* fn) {
  if (i < a.size() && a[i].is_number()) return a[i].as_number();
  throw TemplateError(fmt::format("bad argument #{} to '{}' (number expected, got {})", i + 1, fn,
                                  i < a.size() ? a[i].type_name() : "no value"));
}
std::string str_arg(const std::vector<Value>& a, size_t i, const char* fn) {
  if (i < a.size() && a[i].is_string()) return a[i].as_string();
  if (i < a.size() && a[i].is_number()) return zcore::tostring(a[i]);
  throw TemplateError(fmt::format("bad argument #{} to '{}' (string expected, got {})", i + 1, fn,
                                  i < a.size() ? a[i].type_name() : "no value"));
}
Value arg(const std::vector<Value>& a, size_t i) {
  return i < a.size() ? a[i] : Value();
}

Value fn_v(const std::vector<Value>& a, const Env&) {
  Value t = Value::table();
  t.set("x", arg(a, 0));
  t.set("y", arg(a, 1));
  return t;
}
Value fn_r(const std::vector<Value>& a, const Env& e) {
  Value t = Value::table();
  t.set("pos", fn_v({arg(a, 0), arg(a, 1)}, e));
  t.set("size", fn_v({arg(a, 2), arg(a, 3)}, e));
  return t;
}
Value fn_rad(const std::vector<Value>& a, const Env&) {
  return num_arg(a, 0, "rad") * M_PI / 180;
}
Value fn_translate(const std::vector<Value>& a, const Env& e) {
  std::string key = str_arg(a, 0, "_");
  return e.translate ? e.translate(key) : key;
}
Value fn_format(const std::vector<Value>& a, const Env&) {
  std::string f = str_arg(a, 0, "format");
  std::string error;
  // begin() + 1 is valid because str_arg has already thrown for an empty argument list.
  auto s = zcore::try_format_values(f, {a.begin() + 1, a.end()}, &error);
  if (!s) throw TemplateError("bad argument to 'format' (" + error + ")");
  return *s;
}
Value fn_upper(const std::vector<Value>& a, const Env&) {
  std::string s = str_arg(a, 0, "upper");
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
Value fn_lower(const std::vector<Value>& a, const Env&) {
  std::string s = str_arg(a, 0, "lower");
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
Value fn_len(const std::vector<Value>& a, const Env&) {
  return double(str_arg(a, 0, "len").size());
}
Value fn_rep(const std::vector<Value>& a, const Env&) {
  std::string s = str_arg(a, 0, "rep"), out;
  double n = num_arg(a, 1, "rep");
  if (n * double(s.size()) > 1e6) throw TemplateError("resulting string too large");
  for (int i = 0; i < int(n); ++i) out += s;
  return out;
}
// Positions count from 1, negative ones from the end, and both ends are included. For "hello" (n =
// 5), a start of -3 gives i = 3 and j = 5, so "llo"; 2 and 10 cut j to 5, so "ello". As j is at
// most n, a start past the end falls under i > j and gives the empty text before substr could
// throw.
Value fn_sub(const std::vector<Value>& a, const Env&) {
  std::string s = str_arg(a, 0, "sub");
  long n = long(s.size());
  long i = long(num_arg(a, 1, "sub"));
  long j = a.size() > 2 && !a[2].is_nil() ? long(num_arg(a, 2, "sub")) : -1;
  if (i < 0) i = std::max(n + i + 1, 1L);
  if (i == 0) i = 1;
  if (j < 0) j = n + j + 1;
  if (j > n) j = n;
  if (i > j) return std::string();
  return s.substr(size_t(i - 1), size_t(j - i + 1));
}
Value fn_tostring(const std::vector<Value>& a, const Env&) {
  return zcore::tostring(arg(a, 0));
}
// The whole text must be a number, apart from leading white space, which strtod skips, and
// trailing spaces: "12 " gives 12, "12px" gives nil.
Value fn_tonumber(const std::vector<Value>& a, const Env&) {
  Value v = arg(a, 0);
  if (v.is_number()) return v;
  if (!v.is_string()) return Value();
  const std::string& s = v.as_string();
  char* end = nullptr;
  double d = std::strtod(s.c_str(), &end);
  if (s.empty() || end == s.c_str()) return Value();
  while (*end == ' ') ++end;
  return *end ? Value() : Value(d);
}
// Makes a Builtin out of a plain double function at compile time. The small wrappers below give F
// a single address, which the overloaded names std::floor and the like do not.
template <double (*F)(double)>
Value math1(const std::vector<Value>& a, const Env&) {
  return F(num_arg(a, 0, "math"));
}
double d_floor(double x) {
  return std::floor(x);
}
double d_ceil(double x) {
  return std::ceil(x);
}
double d_abs(double x) {
  return std::fabs(x);
}
double d_sqrt(double x) {
  return std::sqrt(x);
}
double d_sin(double x) {
  return std::sin(x);
}
double d_cos(double x) {
  return std::cos(x);
}
Value fn_min(const std::vector<Value>& a, const Env&) {
  double m = num_arg(a, 0, "min");
  for (size_t i = 1; i < a.size(); ++i) m = std::min(m, num_arg(a, i, "min"));
  return m;
}
Value fn_max(const std::vector<Value>& a, const Env&) {
  double m = num_arg(a, 0, "max");
  for (size_t i = 1; i < a.size(); ++i) m = std::max(m, num_arg(a, i, "max"));
  return m;
}
Value fn_pow(const std::vector<Value>& a, const Env&) {
  return std::pow(num_arg(a, 0, "pow"), num_arg(a, 1, "pow"));
}
// The result takes the sign of the first argument, unlike the % operator: fmod(-7, 3) is -1, while
// -7 % 3 is 2.
Value fn_fmod(const std::vector<Value>& a, const Env&) {
  return std::fmod(num_arg(a, 0, "fmod"), num_arg(a, 1, "fmod"));
}

// Dotted entries are reached through Index, which joins library and field, or through Method,
// which puts "string." before the name. A new "string." entry therefore also becomes a method of
// texts, called with the text as its first argument.
const std::map<std::string, Builtin, std::less<>>& builtins() {
  static const std::map<std::string, Builtin, std::less<>> b = {
      {"v", fn_v},
      {"r", fn_r},
      {"rad", fn_rad},
      {"_", fn_translate},
      {"tostring", fn_tostring},
      {"tonumber", fn_tonumber},
      {"string.format", fn_format},
      {"string.upper", fn_upper},
      {"string.lower", fn_lower},
      {"string.len", fn_len},
      {"string.rep", fn_rep},
      {"string.sub", fn_sub},
      {"math.floor", math1<d_floor>},
      {"math.ceil", math1<d_ceil>},
      {"math.abs", math1<d_abs>},
      {"math.sqrt", math1<d_sqrt>},
      {"math.sin", math1<d_sin>},
      {"math.cos", math1<d_cos>},
      {"math.min", fn_min},
      {"math.max", fn_max},
      {"math.pow", fn_pow},
      {"math.fmod", fn_fmod},
  };
  return b;
}

// Library tables and functions are values of their own kind while an expression is evaluated:
// a table of the environment or a function name, never stored into the result.
struct Val {
  // Meaningful just when both flags are false; otherwise lib says which library or function is
  // meant.
  Value v;
  std::string lib;  // "string", "math" (a library) or a built-in's name
  bool is_lib = false;
  bool is_builtin = false;

  Val() = default;
  Val(Value x) : v(std::move(x)) {}
  static Val library(std::string name) {
    Val r;
    r.lib = std::move(name);
    r.is_lib = true;
    return r;
  }
  static Val builtin(std::string name) {
    Val r;
    r.lib = std::move(name);
    r.is_builtin = true;
    return r;
  }
};

// Walks the tree for one run or one deferred call. It holds references to the result record, the
// environment and the chunk name, so these must outlive it. After a throw depth_ is not restored,
// and the evaluator must not be used again.
class Evaluator {
 public:
  Evaluator(Evaluated& out, const Env& env, const std::string& chunk)
      : out_(out), env_(env), chunk_(chunk) {}

  Value run(const std::vector<Local>& locals, const Node* ret, Scope scope) {
    // Locals are evaluated in order, each seeing the earlier ones. The right side is evaluated
    // before scope[l.name] makes its entry, so in local v = v(1, 2) the call still finds the
    // built-in v.
    for (const Local& l : locals) scope[l.name] = value(*l.value, scope);
    return ret ? value(*ret, scope) : Value();
  }

 private:
  [[noreturn]] void fail(const Node& n, const std::string& what) {
    throw TemplateError(fmt::format("{}:{}: {}", chunk_, n.line, what));
  }

  static std::string describe(const Node& n) {
    if (n.kind == Kind::Name) return fmt::format(" (global '{}')", n.name);
    if (n.kind == Kind::Index && n.kids[1]->kind == Kind::Literal && n.kids[1]->literal.is_string())
      return fmt::format(" (field '{}')", n.kids[1]->literal.as_string());
    return "";
  }

  // The gate for operands, arguments and results: a library or built-in stops here with an error,
  // so local f = math.floor fails. Index and Call use eval for their first part, because a library
  // or built-in is allowed there.
  Value value(const Node& n, const Scope& s) {
    Val v = eval(n, s);
    if (v.is_lib || v.is_builtin) fail(n, "a library or function is not a value here");
    return v.v;
  }

  Val eval(const Node& n, const Scope& s) {
    if (++depth_ > kMaxDepth) fail(n, "evaluation nested too deeply");
    Val r = eval_inner(n, s);
    --depth_;
    return r;
  }

  Val eval_inner(const Node& n, const Scope& s) {
    switch (n.kind) {
      case Kind::Literal:
        return Val(n.literal);
      case Kind::Name: {
        // Locals come first and so can hide ctx, the libraries and the built-ins. An unknown name
        // gives nil instead of an error, which lets a template test for it.
        if (auto it = s.find(n.name); it != s.end()) return Val(it->second);
        if (n.name == "ctx") return Val(env_.ctx);
        if (n.name == "string" || n.name == "math") return Val::library(n.name);
        if (n.name == "pi") return Val(Value());
        if (builtins().count(n.name)) return Val::builtin(n.name);
        return Val(Value());
      }
      case Kind::Index: {
        Val base = eval(*n.kids[0], s);
        Value key = value(*n.kids[1], s);
        if (base.is_lib) {
          std::string full = base.lib + "." + (key.is_string() ? key.as_string() : "?");
          if (full == "math.pi") return Val(M_PI);
          if (full == "math.huge") return Val(std::numeric_limits<double>::infinity());
          if (builtins().count(full)) return Val::builtin(full);
          return Val(Value());
        }
        if (!base.v.is_table())
          fail(n, fmt::format("attempt to index a {} value{}", base.v.type_name(),
                              describe(*n.kids[0])));
        return Val(base.v.get(key));
      }
      case Kind::Call: {
        // Only built-ins can be called inside a template. A local that holds a deferred function
        // is an ordinary table here and fails; such bodies are run from outside through
        // Evaluated::call.
        Val fn = eval(*n.kids[0], s);
        std::vector<Value> args;
        for (size_t i = 1; i < n.kids.size(); ++i) args.push_back(value(*n.kids[i], s));
        if (!fn.is_builtin)
          fail(n, fmt::format("attempt to call a {} value{}",
                              fn.is_lib ? "table" : fn.v.type_name(), describe(*n.kids[0])));
        return Val(call_builtin(n, fn.lib, args));
      }
      case Kind::Method: {
        Value self = value(*n.kids[0], s);
        std::string full = "string." + n.name;
        if (!self.is_string() || !builtins().count(full))
          fail(n,
               fmt::format("attempt to call method '{}' of a {} value", n.name, self.type_name()));
        std::vector<Value> args{self};
        for (size_t i = 1; i < n.kids.size(); ++i) args.push_back(value(*n.kids[i], s));
        return Val(call_builtin(n, full, args));
      }
      case Kind::Unary: {
        Value a = value(*n.kids[0], s);
        if (n.op == Tok::Not) return Val(Value(!a.truthy()));
        if (n.op == Tok::Hash) {
          if (a.is_string()) return Val(double(a.as_string().size()));
          if (a.is_table()) return Val(double(a.length()));
          fail(n, fmt::format("attempt to get length of a {} value", a.type_name()));
        }
        return Val(-number(n, a, *n.kids[0]));
      }
      case Kind::And: {
        // The result is one of the operands, not a boolean, and the right side is left alone when
        // the left decides: ctx.a and ctx.a.b does not index an absent ctx.a. Or works the same
        // way, so ctx.w or 100 gives 100 when w is absent.
        Value a = value(*n.kids[0], s);
        return Val(a.truthy() ? value(*n.kids[1], s) : a);
      }
      case Kind::Or: {
        Value a = value(*n.kids[0], s);
        return Val(a.truthy() ? a : value(*n.kids[1], s));
      }
      case Kind::Binary:
        return Val(binary(n, value(*n.kids[0], s), value(*n.kids[1], s)));
      case Kind::Table: {
        Value t = Value::table();
        // Held back until the keyed fields are set, so the order in the text does not matter:
        // {"b", [1] = "a"} and {[1] = "a", "b"} both have "b" at position 1.
        std::vector<Value> items;
        for (const Field& f : n.fields) {
          Value v = value(*f.value, s);
          if (!f.key) {
            items.push_back(v);
            continue;
          }
          Value k = value(*f.key, s);
          if (k.is_nil()) fail(*f.key, "table index is nil");
          t.set(k, v);
        }
        if (!items.empty()) {
          // Positional items win over explicit keys they meet, as in a table constructor.
          for (size_t i = 0; i < items.size(); ++i) t.set(Value(int(i + 1)), Value());
          t.as_table()->assign_list(std::move(items));
        }
        return Val(t);
      }
      case Kind::Function: {
        // An empty table stands for the function in the result, and its address is the key to the
        // closure. It is known by identity, not by content, so it must be passed on as the same
        // table.
        Value marker = Value::table();
        auto c = std::make_shared<Evaluated::Closure>();
        c->node = &n;
        // A copy of the scope as it stands now: a local declared after this function is not seen
        // by its body.
        c->scope = s;
        c->env = env_;
        out_.functions[marker.as_table().get()] = std::move(c);
        return Val(marker);
      }
    }
    return Val(Value());
  }

  // Built-ins throw without a position, so their message is caught and thrown again with chunk and
  // line. The name must be in the table, which both callers have checked.
  Value call_builtin(const Node& n, const std::string& name, const std::vector<Value>& args) {
    try {
      return builtins().at(name)(args, env_);
    } catch (const TemplateError& e) {
      fail(n, e.what());
    }
  }

  double number(const Node& n, const Value& v, const Node& operand) {
    if (!v.is_number())
      fail(n, fmt::format("attempt to perform arithmetic on a {} value{}", v.type_name(),
                          describe(operand)));
    return v.as_number();
  }

  Value binary(const Node& n, const Value& a, const Value& b) {
    switch (n.op) {
      case Tok::Eq:
        return a == b;
      case Tok::Ne:
        return a != b;
      case Tok::Lt:
      case Tok::Le:
      case Tok::Gt:
      case Tok::Ge: {
        int c;
        if (a.is_number() && b.is_number()) {
          double x = a.as_number(), y = b.as_number();
          if (n.op == Tok::Lt) return x < y;
          if (n.op == Tok::Le) return x <= y;
          if (n.op == Tok::Gt) return x > y;
          return x >= y;
        }
        if (!(a.is_string() && b.is_string()))
          fail(n, fmt::format("attempt to compare {} with {}", a.type_name(), b.type_name()));
        // Texts compare byte by byte, so "Z" comes before "a" and "10" before "9".
        c = a.as_string().compare(b.as_string());
        if (n.op == Tok::Lt) return c < 0;
        if (n.op == Tok::Le) return c <= 0;
        if (n.op == Tok::Gt) return c > 0;
        return c >= 0;
      }
      case Tok::Concat: {
        auto text = [&](const Value& v, const Node& o) {
          if (v.is_string() || v.is_number()) return zcore::tostring(v);
          fail(n, fmt::format("attempt to concatenate a {} value{}", v.type_name(), describe(o)));
        };
        return text(a, *n.kids[0]) + text(b, *n.kids[1]);
      }
      default:
        break;
    }
    double x = number(n, a, *n.kids[0]), y = number(n, b, *n.kids[1]);
    switch (n.op) {
      case Tok::Plus:
        return x + y;
      case Tok::Minus:
        return x - y;
      case Tok::Star:
        return x * y;
      case Tok::Slash:
        // Zero is not refused: in IEEE arithmetic 1/0 is infinity and 0/0 is NaN, which is how a
        // NaN written by the template writer is read back.
        return x / y;
      case Tok::DoubleSlash:
        return std::floor(x / y);
      case Tok::Percent:
        // The result takes the sign of the divisor: for -7 % 3 the floor of -2.33 is -3, and -7 +
        // 9 gives 2.
        return x - std::floor(x / y) * y;
      case Tok::Caret:
        return std::pow(x, y);
      default:
        fail(n, "unsupported operator");
    }
  }

  Evaluated& out_;
  const Env& env_;
  const std::string& chunk_;
  int depth_ = 0;
};

}  // namespace

bool Evaluated::is_function(const Value& v) const {
  return v.is_table() && functions.count(v.as_table().get());
}

Value Evaluated::call(const Value& fn) const {
  auto it = fn.is_table() ? functions.find(fn.as_table().get()) : functions.end();
  if (it == functions.end())
    throw TemplateError("attempt to call a " + std::string(fn.type_name()) + " value");
  // The closure is held by pointer, so this reference stays good when the body files further
  // closures in the same record.
  const Closure& c = *it->second;
  // A deferred expression that makes further deferred ones keeps them in this record.
  Evaluator e(const_cast<Evaluated&>(*this), c.env, program->chunk);
  return e.run(c.node->locals, c.node->ret.get(), c.scope);
}

std::shared_ptr<const Program> compile(std::string_view text, std::string_view chunk_name) {
  return Parser(text, chunk_name).parse();
}

Evaluated run(const std::shared_ptr<const Program>& program, const Env& env) {
  Evaluated out;
  // Shares ownership of the tree with the result, so the closures filed in it stay valid after the
  // caller lets go of program.
  out.program = program;
  Evaluator e(out, env, program->chunk);
  out.value = e.run(program->locals, program->ret.get(), {});
  return out;
}

}  // namespace zframe::zui_expr
