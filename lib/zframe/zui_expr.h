// The notation of view templates: a small expression language over a context record,
// evaluated by our own code (nothing read from a file is run as code).
//
// A template text is `local name = expr` statements followed by `return expr`, or one bare
// expression. Expressions are the content tables' literals (nil, true, false, numbers, strings,
// table constructors) with names, field paths (`ctx.hud.scale`, `t[1]`), arithmetic
// (+ - * / // % ^, unary minus), joining (..), the length operator (#), comparisons
// (== ~= < <= > >=) and `and` / `or` / `not` with the scripting language's precedence and
// truth. The only globals are `ctx`, `v`, `r`, `rad`, `_`, `string.*` (format, upper, lower,
// len, rep, sub), `math.*` (floor, ceil, abs, min, max, sqrt, sin, cos, pow, fmod, pi, huge),
// `tostring` and `tonumber`; other names read as nil. `s:upper()` calls the string functions.
//
// `function() return expr end` (locals allowed before the return) is a deferred expression:
// its value is a marker table that `Evaluated::call` runs later, with the locals it saw. The
// template database runs the deferred `WHEN` and `UNLESS` of a node this way.
//
// Errors (a syntax error, indexing nil, arithmetic on a non-number, calling a non-function)
// are thrown as TemplateError with the chunk name and line.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "lib/zcore/value.h"

namespace zframe::zui_expr {

class TemplateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Program;

// The environment of one evaluation.
struct Env {
  zcore::Value ctx;
  // The translation lookup; without one a key stands for itself.
  std::function<std::string(const std::string&)> translate;
};

// What a text evaluated to, and the deferred expressions inside it.
class Evaluated {
 public:
  zcore::Value value;

  // Whether `v` is a deferred expression made by this evaluation.
  bool is_function(const zcore::Value& v) const;
  // Runs a deferred expression (throws TemplateError on an error in it).
  zcore::Value call(const zcore::Value& fn) const;

  struct Closure;
  std::map<const zcore::Table*, std::shared_ptr<Closure>> functions;
  std::shared_ptr<const Program> program;
};

// Parses a text; throws TemplateError on a syntax error.
std::shared_ptr<const Program> compile(std::string_view text, std::string_view chunk_name);
// Evaluates a compiled text; throws TemplateError on an error.
Evaluated run(const std::shared_ptr<const Program>& program, const Env& env);

}  // namespace zframe::zui_expr
