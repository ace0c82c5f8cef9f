/*
 * Finds view templates by name, evaluates them into trees of nodes and, in DEBUG builds, writes
 * such trees back as template text. A load goes from get_table through get for the text, is
 * compiled and run, loses nodes in filter_table and has its includes expanded by
 * replace_templates, which calls get_table again for an included name. chain_ holds the names
 * being expanded and bounds that recursion. Saving goes from put_table through extract_templates,
 * which may call put_table for carried templates, to pretty_print and write. The search folders
 * must be set first, normally by init.
 */
#include "lib/zframe/zui_db.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>

#include "globals.h"
#include "lib/zcore/log.h"
#include "lib/zcore/persistence.h"
#include "lib/zframe/asset_files.h"

namespace zframe {

using zcore::Value;

ZuiDb zui_db;

namespace {

zcore::Logger& log() {
  return ZuiDb::logger();
}

std::string id_of(const Value& node) {
  const Value& id = node["id"];
  return id.is_string() ? id.as_string() : id.describe();
}

// The node's keys merged over the included root: nested tables merge, anything else replaces.
void merge_over(const Value& into, const Value& from) {
  // Changes `into` in place. An included root {pos = {x = 1, y = 2}} under a node {pos = {x = 5}}
  // ends with pos {x = 5, y = 2}. Child lists are tables too, so they merge by position: the
  // node's first child goes over the root's first child instead of the whole list being replaced.
  from.as_table()->for_each([&](const Value& k, const Value& v) {
    const Value& cur = into.get(k);
    if (v.is_table() && cur.is_table())
      merge_over(cur, v);
    else
      into.set(k, v);
  });
}

// A condition's value: a deferred expression runs now.
Value condition(const Value& v, const zui_expr::Evaluated* fns, bool& was_function) {
  was_function = fns && fns->is_function(v);
  return was_function ? fns->call(v) : v;
}

// --- The writer's table literals --------------------------------------------------------------

bool is_keyword(const std::string& s) {
  static const std::set<std::string> words = {
      "and",      "break",  "do",   "else", "elseif", "end",  "false", "for",
      "function", "goto",   "if",   "in",   "local",  "nil",  "not",   "or",
      "repeat",   "return", "then", "true", "until",  "while"};
  return words.count(s) > 0;
}

// Decides between a bare key and a bracketed one in the output. A leading digit is refused because
// "2x" would be read as a number, and the keywords because the parser gives them a meaning of
// their own.
bool is_identifier(const std::string& s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return !is_keyword(s);
}

// NaN and infinity have no literal, so they are written as expressions that the template evaluator
// computes back: 0/0 divides to NaN and math.huge is looked up as a library constant.
void write_number(std::string& out, double d) {
  if (std::isnan(d)) {
    out += "0/0";
    return;
  }
  if (std::isinf(d)) {
    out += d > 0 ? "math.huge" : "-math.huge";
    return;
  }
  std::string text = zcore::persistence::number_g14(d);
  // The short form unless it would read back as another number.
  if (std::strtod(text.c_str(), nullptr) != d) text = fmt::sprintf("%.17g", d);
  out += text;
}

void write_string(std::string& out, const std::string& s) {
  out += '"';
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 32 || c == 127) {
      // Three digits are written even for small codes, so a digit that follows is not drawn into
      // the escape: byte 1 and then "2" become \0012, read as \001 and 2. Bytes above 127 pass
      // through unchanged, which keeps UTF-8 text whole.
      out += fmt::sprintf("\\%03d", int(c));
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

// Keys in the written order: class, id, list positions, other numbers, texts, booleans,
// children last. Table keys cannot be written and are left out.
std::vector<Value> ordered_keys(const zcore::Table& t) {
  std::vector<Value> nums, texts, bools;
  bool has_class = false, has_id = false, has_children = false;
  t.for_each([&](const Value& k, const Value&) {
    if (k.is_number()) {
      nums.push_back(k);
    } else if (k.is_string()) {
      const std::string& s = k.as_string();
      if (s == "class")
        has_class = true;
      else if (s == "id")
        has_id = true;
      else if (s == "children")
        has_children = true;
      else if (s != "_template_table")
        texts.push_back(k);
    } else if (k.is_bool()) {
      bools.push_back(k);
    }
  });
  std::sort(nums.begin(), nums.end(),
            [](const Value& a, const Value& b) { return a.as_number() < b.as_number(); });
  std::sort(texts.begin(), texts.end(),
            [](const Value& a, const Value& b) { return a.as_string() < b.as_string(); });
  std::sort(bools.begin(), bools.end(), [](const Value& a, const Value&) { return !a.as_bool(); });
  std::vector<Value> keys;
  if (has_class) keys.emplace_back("class");
  if (has_id) keys.emplace_back("id");
  keys.insert(keys.end(), nums.begin(), nums.end());
  keys.insert(keys.end(), texts.begin(), texts.end());
  keys.insert(keys.end(), bools.begin(), bools.end());
  if (has_children) keys.emplace_back("children");
  return keys;
}

// Appends the text of a value to the caller's string, which must outlive the printer. The level
// passed along is the nesting depth and sets the indent of nodes.
class Printer {
 public:
  explicit Printer(std::string& out) : out_(out) {}

  void value(const Value& v, int level) {
    if (v.is_nil()) {
      out_ += "nil";
    } else if (v.is_bool()) {
      out_ += v.as_bool() ? "true" : "false";
    } else if (v.is_number()) {
      write_number(out_, v.as_number());
    } else if (v.is_string()) {
      write_string(out_, v.as_string());
    } else {
      table(v, level);
    }
  }

 private:
  void table(const Value& v, int level) {
    const zcore::Table* t = v.as_table().get();
    // A table inside itself would be written without end.
    if (!open_.insert(t).second) {
      log().error("pretty_print: a table contains itself; written as nil");
      out_ += "nil";
      return;
    }
    if (level > 0 && starts_line(v)) out_ += "\n" + std::string(4 * level, ' ');
    out_ += '{';
    // List positions 1..n are written without keys, as long as they run unbroken.
    int next_position = 1;
    bool first = true;
    for (const Value& k : ordered_keys(*t)) {
      const Value& item = v.get(k);
      bool positional = k.is_number() && k.as_number() == next_position;
      if (!first) out_ += positional && starts_line(item) ? "," : ", ";
      first = false;
      if (positional) {
        ++next_position;
      } else {
        if (k.is_number()) next_position = 0;
        key(k);
      }
      value(item, level + 1);
    }
    out_ += '}';
    // Taken off again so that open_ holds just the tables around the current one: a table shared
    // by two siblings is written twice, and only one met inside itself becomes nil.
    open_.erase(t);
  }

  // A node (a table written from its `class` key) begins a new line.
  static bool starts_line(const Value& v) { return v.is_table() && v["class"].is_string(); }

  void key(const Value& k) {
    if (k.is_string() && is_identifier(k.as_string())) {
      out_ += k.as_string();
    } else {
      out_ += '[';
      value(k, 0);
      out_ += ']';
    }
    out_ += " = ";
  }

  std::string& out_;
  std::set<const zcore::Table*> open_;
};

}  // namespace

zcore::Logger& ZuiDb::logger() {
  static zcore::Logger& l = zcore::log::root().child("zui_db");
  return l;
}

// Splits the folder list at ';' and drops empty pieces, so "a;;b" gives a and b. The order
// matters, since read and write take the first folder that has the file. The cache is cleared
// because its texts may come from the former folders.
void ZuiDb::init(const std::string& templates_path, bool reload_always) {
  path = templates_path;
  paths.clear();
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) paths.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  reload = reload_always;
  templates.clear();
}

std::string ZuiDb::file_of(const std::string& folder, const std::string& name) {
  return folder + "/" + name + ".tbl";
}

std::optional<std::string> ZuiDb::read(const std::string& name) const {
  for (const auto& folder : paths) {
    std::string file = file_of(folder, name);
    if (!asset_files::is_file(file)) continue;
    log().debug("loading template:%s from file %s", name, file);
    return asset_files::read(file);
  }
  return std::nullopt;
}

std::optional<std::string> ZuiDb::get(const std::string& name) {
  auto it = templates.find(name);
  if (reload || it == templates.end()) {
    auto text = read(name);
    if (!text) {
      log().error("Error finding template %s", name);
      return std::nullopt;
    }
    templates[name] = *text;
    return text;
  }
  return it->second;
}

Value ZuiDb::get_table(const std::string& name, const Value& ctx) {
  auto text = get(name);
  if (!text) return Value();
  std::shared_ptr<const zui_expr::Program> program;
  try {
    program = zui_expr::compile(*text, name);
  } catch (const zui_expr::TemplateError& e) {
    log().error("Error loading template %s. Error: %s", name, e.what());
    return Value();
  }
  Value root;
  try {
    zui_expr::Env env{ctx, translate};
    zui_expr::Evaluated out = zui_expr::run(program, env);
    if (!out.value.is_table()) return Value();
    // Filtering comes before includes are expanded, so the template of a dropped node is not
    // loaded. It must run while `out` lives, which holds the bodies of deferred conditions, and
    // inside the try, since running such a body may throw.
    root = filter_table(out.value, ctx, &out);
  } catch (const zui_expr::TemplateError& e) {
    log().error("Error calling template %s. Error: %s", name, e.what());
    return Value();
  }
  if (root.is_nil()) return Value();
  chain_.push_back(name);
  Value result = replace_templates(root, ctx);
  chain_.pop_back();
  return result;
}

Value ZuiDb::filter_table(const Value& node, const Value& ctx, const zui_expr::Evaluated* fns) {
  if (!node.is_table()) return node;
  bool fn = false;
  Value when = condition(node["WHEN"], fns, fn);
  // A plain WHEN drops the node just for false itself, a deferred one for nil too. With ctx.show
  // absent, WHEN = ctx.show keeps the node, but WHEN = function() return ctx.show end drops it.
  // UNLESS mirrors this: plain true, or any truthy deferred result.
  if (fn ? !when.truthy() : when == Value(false)) {
    log().debug("WHEN failed for %s", id_of(node));
    return Value();
  }
  Value unless = condition(node["UNLESS"], fns, fn);
  if (fn ? unless.truthy() : unless == Value(true)) {
    log().debug("UNLESS failed for %s", id_of(node));
    return Value();
  }
  const Value& children = node["children"];
  if (children.is_table()) {
    // The kept children go into a new list so that positions stay unbroken: when the second of
    // three is dropped, the third moves to position 2.
    Value kept = Value::table();
    for (int i = 1; i <= children.length(); ++i) {
      Value c = filter_table(children[i], ctx, fns);
      if (!c.is_nil()) kept.push(c);
    }
    // A node whose children all went has no child list at all.
    node.set("children", kept.length() > 0 ? kept : Value());
  }
  return node;
}

Value ZuiDb::replace_templates(const Value& node, const Value& ctx) {
  if (!node.is_table()) return node;
  const Value& tn = node["template_name"];
  if (tn.is_string()) {
    // get_table pushes its name before expanding, so a template that includes itself is loaded 16
    // times: during the sixteenth load the chain holds 16 names, and the include found there stays
    // an unexpanded node.
    if (int(chain_.size()) >= kMaxNesting) {
      // Templates that include one another in a cycle would recurse without end.
      std::string chain;
      for (const auto& n : chain_) chain += n + " > ";
      log().error("template %s nested deeper than %d, not included: %s%s", tn.as_string(),
                  kMaxNesting, chain, tn.as_string());
      return node;
    }
    Value included = get_table(tn.as_string(), ctx);
    if (!included.is_table()) return node;
    // The node's own keys win, template_name among them, so the expanded node still tells which
    // template it came from.
    merge_over(included, node);
    return included;
  }
  const Value& children = node["children"];
  for (int i = 1; i <= children.length(); ++i)
    children.set(Value(i), replace_templates(children[i], ctx));
  return node;
}

// --- Writer (development builds) -------------------------------------------------------------

bool ZuiDb::is_safe_name(const std::string& name) {
  if (name.empty() || name.find("..") != std::string::npos) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.' && c != '-')
      return false;
  return true;
}

bool ZuiDb::write(const std::string& name, const std::string& text) {
  if constexpr (!DEBUG) return false;
  // The name comes from data: it must not leave the template folder.
  if (!is_safe_name(name)) {
    log().error("refusing to write template with unsafe name '%s'", name);
    return false;
  }
  if (paths.empty()) {
    log().error("no template folder to write template %s", name);
    return false;
  }
  std::string folder = paths.front();
  for (const auto& f : paths)
    if (asset_files::is_file(file_of(f, name))) {
      folder = f;
      break;
    }
  // Written to the real file, not through the framework's file system.
  std::string file =
      file_of(folder.front() == '/' ? folder : VH_FULLPATH_BASE + "/" + folder, name);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << "return " << text << "\n";
  // Closed before the test, so that buffered data is flushed and a write that fails at that point
  // still shows in the stream state.
  out.close();
  if (!out) {
    log().error("Error writing template %s to %s", name, file);
    return false;
  }
  log().info("wrote template %s to %s", name, file);
  templates.erase(name);
  return true;
}

bool ZuiDb::put(const std::string& name, const std::string& text) {
  return write(name, text);
}

bool ZuiDb::put_table(const std::string& name, const Value& node) {
  if constexpr (!DEBUG) return false;
  bool ok = extract_templates(node);
  // put stands before && ok, so the outer template is written even when an included one failed,
  // and the result still reports that failure.
  return put(name, pretty_print(node)) && ok;
}

bool ZuiDb::extract_templates(const Value& node) {
  if constexpr (!DEBUG) return false;
  if (!node.is_table()) return true;
  bool ok = true;
  const Value& tn = node["template_name"];
  Value stored = node["_template_table"];
  if (tn.is_string() && stored.is_table()) {
    ok = put_table(tn.as_string(), stored);
    // This changes the caller's tree: the carried table is gone from it afterwards, whether or not
    // its write succeeded.
    node.set("_template_table", Value());
  }
  const Value& children = node["children"];
  // The recursive call stands before && ok, so later children are still visited after a failure.
  for (int i = 1; i <= children.length(); ++i) ok = extract_templates(children[i]) && ok;
  return ok;
}

std::string ZuiDb::pretty_print(const Value& node) {
  std::string out;
  Printer(out).value(node, 0);
  return out;
}

}  // namespace zframe
