// zframe::zui_db: view templates by name, evaluated into template nodes.
//
// A template is a `.tbl` file of the view-template notation (zui_expr.h) that returns one node;
// it is found along the search paths (the first folder that has it wins), its text is cached
// unless `reload` is set, and every load evaluates the text anew with the caller's context, so
// each load gives fresh tables. Nodes are dropped by `WHEN` and `UNLESS`, and a node with
// `template_name` is replaced by that template with its own keys merged over it. Main loop only.
//
// Development builds (DEBUG) also write templates back: `put_table` stores a serialised view
// tree as a template file (and each included template it carries as its own file), in the form
// `get_table` reads again. In release builds the writer does nothing.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/zcore/log.h"
#include "lib/zcore/value.h"
#include "lib/zframe/zui_expr.h"

namespace zframe {

class ZuiDb {
 public:
  // Templates that include one another deeper than this are taken for a cycle.
  static constexpr int kMaxNesting = 16;

  std::string path;
  std::vector<std::string> paths;
  bool reload = false;
  std::map<std::string, std::string> templates;
  // The translation lookup of `_` in templates; without one a key stands for itself.
  std::function<std::string(const std::string&)> translate;

  void init(const std::string& templates_path, bool reload_always);
  std::optional<std::string> read(const std::string& name) const;
  std::optional<std::string> get(const std::string& name);
  zcore::Value get_table(const std::string& name, const zcore::Value& ctx = {});
  // Drops the nodes whose conditions fail; nil when the node itself is dropped. Deferred
  // conditions are those of `fns` (the evaluation that made the node).
  zcore::Value filter_table(const zcore::Value& node, const zcore::Value& ctx = {},
                            const zui_expr::Evaluated* fns = nullptr);
  zcore::Value replace_templates(const zcore::Value& node, const zcore::Value& ctx = {});

  // The writer (development builds; otherwise each gives false and writes nothing). A name is
  // refused, logged, unless it is made of letters, digits, '_', '.' and '-' without "..".
  // The folder is the first search folder that already has the template, else the first one;
  // a relative folder lies under the source tree (VH_FULLPATH_BASE). Gives whether the file was
  // written; the cached text of the name is dropped, so the next load reads the new file.
  bool write(const std::string& name, const std::string& text);
  bool put(const std::string& name, const std::string& text);
  // Writes the node's included templates first (extract_templates), then the node.
  bool put_table(const std::string& name, const zcore::Value& node);
  // Each node with `template_name` and `_template_table` has that table written as the template
  // of that name and `_template_table` taken off; gives false when a write failed.
  bool extract_templates(const zcore::Value& node);
  // The node as a table literal: keys `class`, `id`, the others ascending (list positions
  // first, then texts), `children` last; `_template_table` left out; each table that starts
  // with its `class` key begins a new line indented four spaces per nesting level (the root
  // excepted, which starts the text).
  static std::string pretty_print(const zcore::Value& node);
  // Whether a template name may become a file name.
  static bool is_safe_name(const std::string& name);

  // The database's logger ("zui_db").
  static zcore::Logger& logger();
  // The file a template of that name would be read from in a search folder.
  static std::string file_of(const std::string& folder, const std::string& name);

 private:
  std::vector<std::string> chain_;
};

extern ZuiDb zui_db;

}  // namespace zframe
