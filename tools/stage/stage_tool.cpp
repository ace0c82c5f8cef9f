// stage_tool: authoring and checking of stage files.
//
//   stage_tool paths <curves source> <paths file>
//       samples the curves into the three sub-paths of each path and writes the paths file
//   stage_tool grid <grid source> <paths file> <grid file>
//       fills a grid, opens the corridors of the paths and paints the source's areas
//   stage_tool locations <holders source> <paths file> <grid file> <locations file>
//       writes the locations file: the holders the source places as they stand, the open
//       ones put beside their paths (all/editor/holders_source.h), entrances and exits
//   stage_tool data <data source> <paths file> <grid file> <data file>
//       writes the stage data file of a data-driven stage: the source's records, its build
//       sites (placed as a holders source places them) and its wave flags (at their paths'
//       starts), as the level editor writes a data file (all/editor/data_source.h); fails when
//       the file read back and written again would not give the same text
//   stage_tool lint <stage folder> <stage name> [<wave folder>] [--expect <expectations>]
//       loads a stage and checks it, and against the expectations its design gives when they
//       are named (see all/editor/stage_lint.h), its spawner file with the game's templates
//       when it has one; exits with 1 when it finds errors
//   stage_tool scripts
//       loads the game's templates as `waves` does and prints every script name they may
//       bind, one a line, sorted (the same set as every other tool's)
//   stage_tool waves <wave folder> [<rules file>]
//       checks every wave table of the folder against the format and its stage's rules
//       (tools/stage/wave_rules.tbl by default) and reports what each sends; the creeps
//       without a template are listed as waiting when the game's list of content not built
//       yet (vh2/data/pending.tbl) holds them, else errors; the stages' build sites come from
//       the locations files of the stage folder beside the wave folder (../levels); exits
//       with 1 on errors
//
// The source formats are described in all/editor/stage_authoring.h and
// all/editor/holders_source.h.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include <fmt/printf.h>

#include "all/components/all.h"
#include "all/components/build_site.h"
#include "all/editor/data_source.h"
#include "all/editor/stage_authoring.h"
#include "all/editor/stage_lint.h"
#include "all/entity_db.h"
#include "all/game_module.h"
#include "all/grid_db.h"
#include "all/level_files.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/pending_content.h"
#include "lib/zcore/log.h"
#include "all/editor/holders_source.h"
#include "tools/stage/wave_check.h"
#include "vh2/game_module.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: stage_tool paths <curves source> <paths file>\n"
               "       stage_tool grid <grid source> <paths file> <grid file>\n"
               "       stage_tool locations <holders source> <paths file> <grid file> "
               "<locations file>\n"
               "       stage_tool data <data source> <paths file> <grid file> <data file>\n"
               "       stage_tool lint <stage folder> <stage name> [<wave folder>] "
               "[--expect <expectations>]\n"
               "       stage_tool waves <wave folder> [<rules file>]\n"
               "       stage_tool scripts\n");
  return 2;
}

bool read(const std::string& file, zcore::Value* out) {
  // Sources may use the constants and helpers of stage data files.
  level_files::ReadResult r = level_files::read(file, &level_utils::stage_data_env());
  if (!r.ok()) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", file.c_str(), r.error.c_str());
    return false;
  }
  *out = r.value;
  return true;
}

bool write(const std::string& file, const std::string& text) {
  std::string error;
  if (!level_files::write_file(file, text, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  std::printf("wrote %s\n", file.c_str());
  return true;
}

int paths(const std::string& source, const std::string& out) {
  zcore::Value src;
  if (!read(source, &src)) return 1;
  std::string error;
  auto text = stage_authoring::paths_file_text(src, &error);
  if (!text) {
    std::fprintf(stderr, "%s: %s\n", source.c_str(), error.c_str());
    return 1;
  }
  return write(out, *text) ? 0 : 1;
}

int grid(const std::string& source, const std::string& paths_file, const std::string& out) {
  zcore::Value src, paths;
  if (!read(source, &src) || !read(paths_file, &paths)) return 1;
  std::string error;
  auto spec = stage_authoring::grid_spec_from_value(src, &error);
  if (!spec) {
    std::fprintf(stderr, "%s: %s\n", source.c_str(), error.c_str());
    return 1;
  }
  PathDb db;
  if (!db.load_value(paths, std::nullopt, paths_file)) return 1;
  GridDb g;
  stage_authoring::paint_grid(g, *spec, db);
  return write(out, g.save_text()) ? 0 : 1;
}

// A source placed on a stage's paths and grid: the text a maker gives for it, or nothing with
// the reason said.
using PlacedText = std::optional<std::string> (*)(const zcore::Value&, const PathDb&, const GridDb&,
                                                  std::string*);
std::optional<std::string> placed_text(const std::string& source, const std::string& paths_file,
                                       const std::string& grid_file, PlacedText make) {
  zcore::Value src, paths, grid_value;
  if (!read(source, &src) || !read(paths_file, &paths) || !read(grid_file, &grid_value)) {
    return std::nullopt;
  }
  PathDb db;
  if (!db.load_value(paths, std::nullopt, paths_file)) return std::nullopt;
  GridDb g;
  if (!g.load_value(grid_value, grid_file)) return std::nullopt;
  std::string error;
  auto text = make(src, db, g, &error);
  if (!text) std::fprintf(stderr, "%s: %s\n", source.c_str(), error.c_str());
  return text;
}

int locations(const std::string& source, const std::string& paths_file,
              const std::string& grid_file, const std::string& out) {
  auto text = placed_text(source, paths_file, grid_file, &holders_source::locations_file_text);
  return text && write(out, *text) ? 0 : 1;
}

int data(const std::string& source, const std::string& paths_file, const std::string& grid_file,
         const std::string& out) {
  auto text = placed_text(source, paths_file, grid_file, &data_source::data_file_text);
  if (!text || !write(out, *text)) return 1;
  // The battle and the editor read the file back: what they read writes the same text again.
  level_utils::EvalResult back = level_utils::eval_file(out);
  if (!back.data) {
    std::fprintf(stderr, "%s: %s\n", out.c_str(), back.error.c_str());
    return 1;
  }
  if (level_utils::data_text(*back.data) != *text) {
    std::fprintf(stderr, "%s: read back and written again, it is not the same text\n", out.c_str());
    return 1;
  }
  return 0;
}

int lint(const std::string& levels, const std::string& name, const std::string& waves,
         const std::string& expect_file) {
  zcore::Value expect;
  if (!expect_file.empty() && !read(expect_file, &expect)) return 1;
  level_files::set_dirs(levels, waves.empty() ? levels : waves);
  // A stage with a file of risen dead names templates: the game's say which exist.
  std::error_code ec;
  if (std::filesystem::exists(level_files::level_file(name, "_spawner"), ec)) {
    install_game_module(&vh2_game());
    entity_db.load();
  }
  stage_lint::Report r = stage_lint::lint_stage(name, expect);
  std::fputs(r.text().c_str(), stdout);
  std::printf("%s: %d errors, %d warnings\n", name.c_str(), r.errors(), r.warnings());
  return r.errors() > 0 ? 1 : 0;
}

// The gold that buys the dearest tower a build site can hold, from an empty site: the line's
// three levels, its dearer advanced tower and every level of that tower's powers (a power's
// first level costs its base price, each further one its increment), plus the dearest repair
// a blocked site asks first.
double dearest_site() {
  auto price = [](const std::string& name) {
    EntityPtr t = entity_db.get_template(name);
    if (t) {
      if (const BuildSite* site = t->get<BuildSite>(); site && site->build_name) {
        t = entity_db.get_template(*site->build_name);
      }
    }
    return t && t->tower ? t->tower->price : 0.0;
  };
  auto powers = [](const std::string& name) {
    EntityPtr t = entity_db.get_template(name);
    double sum = 0;
    if (t && t->powers) {
      for (const auto& [key, p] : *t->powers) {
        if (p.max_level > 0) sum += p.price_base + p.price_inc * (p.max_level - 1);
      }
    }
    return sum;
  };
  double dearest = 0;
  for (const TowerLine& l : game_module().tower_lines()) {
    const double line = price(l.build) + price(l.level_2) + price(l.level_3);
    for (const std::string& a : {l.advanced_1, l.advanced_2}) {
      dearest = std::max(dearest, line + price(a) + powers(a));
    }
  }
  double repair = 0;
  for (const auto& [name, t] : entity_db.entities) {
    if (t && t->tower_holder) repair = std::max(repair, t->tower_holder->unblock_price);
  }
  return dearest + repair;
}

// A stage's whole defence: every holder of its locations file a build site holding the dearest
// tower. An upper bound on what the player can turn gold into, simple to read off the data:
// holders a stage gives to a tower of its own, the stage's locked lines and the upgrades'
// discounts would each lower it, so no table is held to less gold than a player could spend.
std::optional<int> stage_defence(const std::string& levels, int stage, double site) {
  const std::string file = fmt::sprintf("%s/level%02d_loc.tbl", levels, stage);
  level_files::ReadResult r = level_files::read(file, &level_utils::stage_data_env());
  if (!r.ok()) return std::nullopt;
  const int sites = r.value["holders"].length();
  if (sites == 0) return std::nullopt;
  return static_cast<int>(std::lround(sites * site));
}

int waves(const std::string& dir, const std::string& rules_file) {
  zcore::Value v;
  if (!read(rules_file, &v)) return 1;
  std::string error;
  std::optional<wave_check::Rules> rules = wave_check::read_rules(v, &error);
  if (!rules) {
    std::fprintf(stderr, "%s: %s\n", rules_file.c_str(), error.c_str());
    return 1;
  }
  // The game's templates say which creeps exist yet and which of them fly.
  install_game_module(&vh2_game());
  entity_db.load();
  wave_check::Templates templates;
  templates.registered = [](const std::string& n) { return entity_db.entities.count(n) > 0; };
  templates.pending = [](const std::string& n) { return pending_content::has("template", n); };
  templates.flies = [](const std::string& n) {
    auto t = entity_db.entities.find(n);
    return t != entity_db.entities.end() && t->second && t->second->vis &&
           (t->second->vis->flags & F_FLYING) != 0;
  };
  // Strengths and bounties at the normal level.
  auto normal = [](const PerDifficulty& v) {
    return v.list().size() >= 2 ? v.list()[1] : v.value_or(0);
  };
  templates.strength = [normal](const std::string& n) {
    auto t = entity_db.entities.find(n);
    if (t == entity_db.entities.end() || !t->second || !t->second->health) return 0.0;
    const Health& h = *t->second->health;
    const double lives = t->second->enemy ? normal(t->second->enemy->lives_cost) : 1;
    return normal(h.hp_max) * (1 + normal(h.armor) + normal(h.magic_armor)) * lives;
  };
  templates.bounty = [](const std::string& n) {
    auto t = entity_db.entities.find(n);
    return t != entity_db.entities.end() && t->second && t->second->enemy ? t->second->enemy->gold
                                                                          : 0;
  };
  const std::string levels =
      (std::filesystem::path(dir) / ".." / "levels").lexically_normal().string();
  const double site = dearest_site();
  templates.defence = [levels, site](int stage) { return stage_defence(levels, stage, site); };
  wave_check::Report r = wave_check::check_folder(dir, *rules, templates);
  std::fputs(r.text().c_str(), stdout);
  return r.error_count() > 0 ? 1 : 0;
}

int scripts() {
  install_game_module(&vh2_game());
  entity_db.load();
  for (const std::string& n : script_names::registered()) std::printf("%s\n", n.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  zcore::log::root().level = zcore::log::WARNING_LEVEL;
  if (argc < 2) return usage();
  const std::string cmd = argv[1];
  if (cmd == "paths" && argc == 4) return paths(argv[2], argv[3]);
  if (cmd == "grid" && argc == 5) return grid(argv[2], argv[3], argv[4]);
  if (cmd == "locations" && argc == 6) return locations(argv[2], argv[3], argv[4], argv[5]);
  if (cmd == "data" && argc == 6) return data(argv[2], argv[3], argv[4], argv[5]);
  if (cmd == "lint" && argc >= 4) {
    std::string waves, expect;
    for (int i = 4; i < argc; ++i) {
      const std::string a = argv[i];
      if (a == "--expect" && i + 1 < argc) {
        expect = argv[++i];
      } else if (waves.empty() && a.rfind("--", 0) != 0) {
        waves = a;
      } else {
        return usage();
      }
    }
    return lint(argv[2], argv[3], waves, expect);
  }
  if (cmd == "scripts" && argc == 2) return scripts();
  if (cmd == "waves" && (argc == 3 || argc == 4)) {
    return waves(argv[2],
                 argc == 4 ? argv[3] : std::string(VH_SOURCE_DIR) + "/tools/stage/wave_rules.tbl");
  }
  return usage();
}
