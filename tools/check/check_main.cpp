// vh_check: lists every name the game's content uses and nothing defines.
//
//   vh_check [--assets DIR] [--stages DIR]... [--pending FILE]
//   vh_check --scripts
//
// Loads every template, script binding, sound table, string table, atlas catalogue, the
// animation table, the stage files and wave tables of the stage folders, the screen table and
// the battle HUD's views and data (with the tower menu's tooltips and the info bar's titles);
// prints one line per miss ("missing KIND NAME used at WHERE"), one per requirement of the tower
// menu table that a template it serves does not meet ("tower menu: ..."), one per new-enemy
// notification row that does not show its enemy's portrait ("notification: ..."), one per text
// a translation breaks ("translation LOCALE KEY: ...": a copy of the English text in a written
// locale, other placeholders or line breaks than the English text's), the uses of names
// not built yet and the menu types still waiting for their templates as warning lines, and exits 1
// on any miss or menu problem. By default it reads the source tree, the
// build's generated assets and the game's list of content not built yet (vh2/data/pending.tbl,
// which the game reads too). --scripts loads the templates as the check does and prints every
// script name they may bind instead, one a line, sorted.
#include <cstdio>
#include <string>

#include "all/components/script_fn.h"
#include "all/entity_db.h"
#include "all/game_module.h"
#include "all/pending_content.h"
#include "app/screen_registry.h"
#include "tools/check/content_check.h"
#include "vh2/game_module.h"

int main(int argc, char** argv) {
  // The game's own content is checked with the family's, as the game loads them.
  install_game_module(&vh2_game());
  content_check::Sources src = content_check::default_sources();
  std::string pending = pending_content::file();
  bool stages_given = false;
  if (argc == 2 && std::string(argv[1]) == "--scripts") {
    EntityDb db;
    content_check::load_every_template(db);
    for (const std::string& n : script_names::registered()) std::printf("%s\n", n.c_str());
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr,
                   "usage: vh_check [--assets DIR] [--stages DIR]... [--pending FILE]\n"
                   "       vh_check --scripts\n");
      return 2;
    }
    const std::string v = argv[++i];
    if (a == "--assets") {
      src.assets_dir = v;
    } else if (a == "--stages") {
      if (!stages_given) src.stage_dirs.clear();
      stages_given = true;
      src.stage_dirs.push_back(v);
    } else if (a == "--pending") {
      pending = v;
    } else {
      std::fprintf(stderr, "vh_check: unknown option %s\n", a.c_str());
      return 2;
    }
  }

  // The game's own templates and tables are what is checked.
  install_game_module(&vh2_game());
  content_check::Checker c;
  std::string error;
  if (!c.load_pending(pending, &error)) {
    std::fprintf(stderr, "vh_check: %s\n", error.c_str());
    return 2;
  }
  // The game's own templates load with the family's.
  install_game_module(&vh2_game());
  EntityDb db;
  // The screens the screen table may name.
  screen_registry::register_all();
  content_check::MenuReport menus;
  std::vector<std::string> notifications;
  content_check::check_all(c, db, src, &menus, &notifications);
  const content_check::Checker::Result r = c.resolve();
  for (const content_check::Use& u : r.misses) {
    std::printf("%s\n", content_check::miss_line(u).c_str());
  }
  const std::string line = content_check::pending_line(r);
  if (!line.empty()) std::printf("%s\n", line.c_str());
  for (const auto& [k, name] : r.stale) {
    std::printf("warning: pending %s %s is defined now: drop it from the pending list\n",
                std::string(content_check::kind_word(k)).c_str(), name.c_str());
  }
  for (const std::string& p : menus.problems) std::printf("tower menu: %s\n", p.c_str());
  if (!menus.waiting.empty()) {
    std::string types;
    for (const std::string& t : menus.waiting) types += (types.empty() ? "" : ", ") + t;
    std::printf("warning: %zu tower menu types wait for their templates: %s\n",
                menus.waiting.size(), types.c_str());
  }
  for (const std::string& p : notifications) std::printf("notification: %s\n", p.c_str());
  for (const std::string& p : c.problems()) std::printf("%s\n", p.c_str());
  const size_t problems = menus.problems.size() + notifications.size() + c.problems().size();
  std::printf("%zu misses\n", r.misses.size() + problems);
  return r.misses.empty() && problems == 0 ? 0 : 1;
}
