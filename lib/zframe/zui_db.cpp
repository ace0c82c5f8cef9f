#include "lib/zframe/zui_db.h"

#include "lib/zcore/log.h"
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

}  // namespace

zcore::Logger& ZuiDb::logger() {
  static zcore::Logger& l = zcore::log::root().child("zui_db");
  return l;
}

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
    merge_over(included, node);
    return included;
  }
  const Value& children = node["children"];
  for (int i = 1; i <= children.length(); ++i)
    children.set(Value(i), replace_templates(children[i], ctx));
  return node;
}

}  // namespace zframe
