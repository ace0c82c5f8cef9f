#include "all/scripts_tower.h"
#include "all/game_debug.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>

#include "all/components/all.h"
#include "all/custom_script.h"
#include "all/entity_db.h"
#include "all/game.h"
#include "all/game_module.h"
#include "all/grid_db.h"
#include "all/level_files.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/pending_content.h"
#include "all/signals.h"
#include "all/stage.h"
#include "all/storage.h"
#include "all/systems_level.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "lib/zframe/font_db.h"
#include "platform/event.h"
#include "platform/frame_rate.h"

bool DEBUG_KEYS_ON = true;
std::vector<grid_a_star::Cell> DEBUG_POINTS;

namespace game_debug {

namespace {

zcore::Logger& log_ = zcore::log::root().child("game_debug");
zcore::Logger& log() {
  return log_;
}

// A number as the panel prints it: 5 as "5", 0.95 as "0.95".
std::string num_text(double v) {
  return fmt::sprintf("%.14g", v);
}

std::string& data_path_override() {
  static std::string p;
  return p;
}

std::function<void(Game&)>& local_game_init() {
  static std::function<void(Game&)> hook;
  return hook;
}

bool shift(const GameDebug& d) {
  if (d.shift_held) return *d.shift_held;
  return platform::event::is_key_down("lshift") || platform::event::is_key_down("rshift");
}
bool ctrl(const GameDebug& d) {
  if (d.ctrl_held) return *d.ctrl_held;
  return platform::event::is_key_down("lctrl") || platform::event::is_key_down("rctrl");
}

// Puts a fresh enemy at the start of the active path.
void place_on_path(GameDebug& d, Entity& e) {
  if (!e.nav_path) return;
  e.nav_path->pi = d.dbg_active_pi;
  e.nav_path->spi = d.dbg_use_random_subpath ? zcore::random(1, 3) : 1;
  if (d.dbg_active_pi >= 1 && d.dbg_active_pi <= path_db.count()) {
    e.nav_path->ni = path_db.get_start_node(d.dbg_active_pi);
    if (e.pos) *e.pos = path_db.node_pos(e.nav_path->pi, e.nav_path->spi, e.nav_path->ni);
  }
}

// A name of content still to come spawns nothing; the battle says so once per name.
bool pending_name(GameDebug& d, const std::string& name) {
  if (!pending_content::has("template", name)) return false;
  if (d.pending_logged.insert(name).second)
    log().warning("debug spawn: %s is content this build does not have yet", name);
  return true;
}

void spawn_enemy(Game& g, const std::string& name) {
  game_debug::spawn_on_active_path(g, name);
}

void spawn_from_page(Game& g, const std::string& name, bool isrepeat) {
  GameDebug& d = *g.debug;
  Store& s = *g.battle_store;
  if (pending_name(d, name)) return;
  EntityPtr tpl = entity_db.get_template(name);
  if (!tpl) return;
  if (tpl->enemy) {
    if (d.DBG_AUTO_SEND) {
      if (d.auto_send_list.erase(name) == 0) d.auto_send_list[name] = 0;
    } else {
      spawn_enemy(g, name);
    }
  } else if (tpl->modifier) {
    if (isrepeat) return;
    if (d.DBG_REMOVE_EXISTING_MODS) {
      log().error("remove_all_modifiers");
      for_each_entity(&s, [&](const EntityPtr& e) {
        if (e->modifier) g.sim->queue_remove_entity(e);
      });
    }
    auto apply_to = [&](const EntityPtr& target) {
      EntityPtr m = entity_db.create_entity(name);
      if (!m || !m->modifier) return;
      m->modifier->target_id = target->id;
      if (m->pos && target->pos) *m->pos = Point(*target->pos);
      g.sim->queue_insert_entity(m);
    };
    EntityPtr selected = g.game_gui ? g.game_gui->selected_entity() : nullptr;
    if (selected) {
      apply_to(selected);
    } else {
      for_each_entity(&s, [&](const EntityPtr& e) {
        if (e->enemy) apply_to(e);
      });
    }
  }
}

void set_lives(Store& s, int lives) {
  s.lives = lives;
  if (s.lives > 200) {
    s.lives = 1000;
    s.game_outcome = GameOutcome{};  // an outcome stops the lives check
  } else if (s.lives <= 20) {
    s.game_outcome.reset();
  }
}

// Every item of the bag at 9999: the HUD's item views, and the counts in the active slot,
// which is saved (the only thing of the debug tools that is).
void fill_bag(Game& g) {
  std::vector<std::string> items;
  if (g.game_gui) items = g.game_gui->debug_fill_bag();
  zcore::Value slot = storage.load_slot();
  if (!slot.is_table()) {
    log().error("bag fill: no save slot is active");
    return;
  }
  if (!slot["bag"].is_table()) slot.set("bag", zcore::Value::table());
  const zcore::Value& bag = slot["bag"];
  for (const zcore::Value& k : bag.as_table()->keys()) {
    if (k.is_string()) bag.set(k, 9999);
  }
  for (const std::string& name : items) bag.set(name, 9999);
  if (!storage.save_slot(slot)) log().error("bag fill: the slot could not be saved");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Spawn pages

std::string data_path() {
  if (!data_path_override().empty()) return data_path_override();
  const std::string rel = VH_PATH_GAME + "/data/game_debug_data.tbl";
  if (!rel.empty() && rel[0] == '/') return rel;
  std::string base = VH_FULLPATH_BASE;
  if (!base.empty() && base.back() != '/') base += "/";
  return base + rel;
}

void set_data_path(std::string path) {
  data_path_override() = std::move(path);
}

EntityPtr spawn_on_active_path(Game& g, const std::string& name) {
  if (!g.debug || !g.sim) return nullptr;
  if (pending_name(*g.debug, name)) return nullptr;
  EntityPtr e = entity_db.create_entity(name);
  if (!e) return nullptr;
  place_on_path(*g.debug, *e);
  g.sim->queue_insert_entity(e);
  return e;
}

void force_victory(Store& s) {
  // The stop of the lives check (an outcome without a victory, from "l") gives way.
  if (s.lives == 1000 && s.game_outcome && !s.game_outcome->victory) s.game_outcome.reset();
  win_battle(&s);
}

std::optional<SpawnPages> read_spawn_pages(const zcore::Value& data, const std::string& what) {
  if (!data.is_table() || !data["enemy_pages"].is_table()) {
    log().error("%s: no list enemy_pages", what);
    return std::nullopt;
  }
  SpawnPages out;
  const zcore::Value& pages = data["enemy_pages"];
  for (int i = 1; i <= pages.length(); ++i) {
    const zcore::Value& page = pages[i];
    std::vector<std::string>& names = out.enemy_pages.emplace_back();
    // A bad page stays as an empty one, so the numbers of the pages after it hold.
    if (!page.is_table()) {
      log().error("%s: enemy page %d is not a list", what, i);
      continue;
    }
    for (int k = 1; k <= page.length(); ++k) {
      if (page[k].is_string()) {
        names.push_back(page[k].as_string());
      } else {
        log().error("%s: entry %d of enemy page %d is not a template name", what, k, i);
      }
    }
  }
  auto read_map = [&](const char* field, std::map<int, int>& to) {
    const zcore::Value& m = data[field];
    if (m.is_nil()) return;
    if (!m.is_table()) {
      log().error("%s: %s is not a table", what, field);
      return;
    }
    m.as_table()->for_each([&](const zcore::Value& k, const zcore::Value& v) {
      if (k.is_integer() && v.is_integer()) {
        to[int(k.as_number())] = int(v.as_number());
      } else {
        log().error("%s: %s[%s] = %s is not a page number", what, field, k.describe(),
                    v.describe());
      }
    });
  };
  read_map("default_page_for_terrain", out.default_page_for_terrain);
  read_map("default_page_for_level", out.default_page_for_level);
  return out;
}

SpawnPages load_spawn_pages() {
  const std::string path = data_path();
  level_files::ReadResult r = level_files::read(path, &level_utils::stage_data_env());
  std::optional<SpawnPages> pages;
  if (r.ok()) {
    pages = read_spawn_pages(r.value, path);
  } else {
    log().error("debug spawn pages %s could not be read: %s", path, r.error);
  }
  if (!pages || pages->enemy_pages.empty()) {
    if (pages) log().error("debug spawn pages %s: no pages", path);
    pages = SpawnPages{};
    pages->enemy_pages.emplace_back();
  }
  return *pages;
}

void set_local_game_init(std::function<void(Game&)> hook) {
  local_game_init() = std::move(hook);
}

// ---------------------------------------------------------------------------------------------
// Set-up, update and keys

void init_debug(Game& g) {
  if constexpr (!DEBUG) return;
  g.debug = std::make_unique<GameDebug>();
  DEBUG_KEYS_ON = true;
  GameDebug& d = *g.debug;
  SpawnPages p = load_spawn_pages();
  d.enemy_pages = std::move(p.enemy_pages);
  int page = 1;
  const Store& s = *g.battle_store;
  if (auto it = p.default_page_for_level.find(s.level_idx); it != p.default_page_for_level.end()) {
    page = it->second;
  } else if (auto t = p.default_page_for_terrain.find(s.level_terrain_type);
             t != p.default_page_for_terrain.end()) {
    page = t->second;
  }
  d.current_enemy_page = std::clamp(page, 1, int(d.enemy_pages.size()));

  // A developer's hook or script that fails must not take the battle with it.
  auto guarded = [](const char* what, auto&& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      log().error("%s failed: %s", what, e.what());
    }
  };
  if (local_game_init()) guarded("local game init", [&] { local_game_init()(g); });
  if (custom_script::Script* script = custom_script::loaded())
    guarded("custom script game_init", [&] { script->game_init(); });
}

int time_mult(Game& g) {
  return DEBUG && g.debug ? g.debug->DBG_TIME_MULT : 1;
}

void update_debug(Game& g, double) {
  if constexpr (!DEBUG) return;
  if (!g.debug || !g.debug->DBG_AUTO_SEND || !g.battle_store || !g.sim) return;
  GameDebug& d = *g.debug;
  const double now = g.battle_store->tick_ts;
  for (auto& [name, last] : d.auto_send_list) {
    if (now - last > d.auto_send_interval) {
      last = now;
      spawn_enemy(g, name);
    }
  }
}

bool on_input(Game& g, const platform::Event& e) {
  if constexpr (!DEBUG) return false;
  if (!g.debug || e.type != platform::EventType::keypressed) return false;
  if (e.key == "/") {
    DEBUG_KEYS_ON = !DEBUG_KEYS_ON;
    return true;
  }
  return DEBUG_KEYS_ON && debug_keypressed(g, e.key, e.isrepeat);
}

int press_keys(Game& g, const std::vector<std::string>& keys) {
  if constexpr (!DEBUG) return 0;
  int used = 0;
  for (const std::string& spec : keys) {
    if (!g.debug) break;
    bool sh = false, ct = false;
    std::string key = spec;
    while (true) {
      if (key.rfind("shift+", 0) == 0 && key.size() > 6) {
        sh = true;
        key = key.substr(6);
      } else if (key.rfind("ctrl+", 0) == 0 && key.size() > 5) {
        ct = true;
        key = key.substr(5);
      } else {
        break;
      }
    }
    static const std::map<std::string, std::string> NAMED = {
        {"comma", ","}, {"backquote", "`"}, {"lbracket", "["}, {"rbracket", "]"}};
    if (auto it = NAMED.find(key); it != NAMED.end()) key = it->second;
    const std::optional<bool> was_shift = g.debug->shift_held, was_ctrl = g.debug->ctrl_held;
    g.debug->shift_held = sh;
    g.debug->ctrl_held = ct;
    platform::Event press;
    press.type = platform::EventType::keypressed;
    press.key = key;
    if (on_input(g, press)) ++used;
    if (g.debug) {
      g.debug->shift_held = was_shift;
      g.debug->ctrl_held = was_ctrl;
    }
  }
  return used;
}

bool debug_keypressed(Game& g, const std::string& key, bool isrepeat) {
  if constexpr (!DEBUG) return false;
  if (!g.debug || !g.battle_store || !g.sim) return false;
  GameDebug& d = *g.debug;
  Store& s = *g.battle_store;
  const bool sh = shift(d), ct = ctrl(d);

  if (d.DBG_ENEMY_PAGES) {
    auto k = std::find(d.enemy_keys.begin(), d.enemy_keys.end(), key);
    if (k != d.enemy_keys.end()) {
      const auto& page = d.enemy_pages[size_t(d.current_enemy_page - 1)];
      const size_t pos = size_t(k - d.enemy_keys.begin());
      if (pos < page.size()) {
        spawn_from_page(g, page[pos], isrepeat);
        return true;
      }
    }
  }

  EntityPtr selected = g.game_gui ? g.game_gui->selected_entity() : nullptr;
  if (key == "-") {
    d.auto_send_interval = std::clamp(d.auto_send_interval - 1, 1.0, 1000.0);
  } else if (key == "=") {
    if (sh) {
      d.auto_send_interval = std::clamp(d.auto_send_interval + 1, 1.0, 1000.0);
    } else {
      d.DBG_AUTO_SEND = !d.DBG_AUTO_SEND;
      d.auto_send_list.clear();
    }
  } else if (key == "`") {
    d.DBG_ENEMY_PAGES = !d.DBG_ENEMY_PAGES;
  } else if (key == "[") {
    d.current_enemy_page = std::max(1, d.current_enemy_page - 1);
  } else if (key == "]") {
    d.current_enemy_page = std::min(int(d.enemy_pages.size()), d.current_enemy_page + 1);
  } else if (key == "a") {
    s.paused = !s.paused;
  } else if (key == "s") {
    s.step = true;
  } else if (key == "d") {
    if (selected && selected->health) {
      Health& h = *selected->health;
      const double hp = h.hp.value_or(0);
      if (ct && !sh) {
        h.hp = h.hp_max.value();
      } else {
        EntityPtr dmg = entity_db.create_entity("damage");
        if (dmg && dmg->damage) {
          dmg->damage->target_id = selected->id;
          if (ct && sh) {
            dmg->damage->value = hp;
            dmg->damage->damage_type = DAMAGE_EAT;
          } else if (sh) {
            dmg->damage->value = std::floor(0.9 * hp - 1);
          } else {
            dmg->damage->value = hp;
            dmg->damage->damage_type = DAMAGE_TRUE;
          }
          s.damage_queue.push_back(dmg);
        }
      }
    }
  } else if (key == "f") {
  } else if (key == "g") {
    d.DBG_DRAW_GRID = !d.DBG_DRAW_GRID;
    d.grid_canvas.reset();
  } else if (key == "h") {
    if (!d.DBG_DRAW_PATHS) {
      d.DBG_DRAW_PATHS = 1;
    } else if (*d.DBG_DRAW_PATHS == 1) {
      d.DBG_DRAW_PATHS = 2;
    } else {
      d.DBG_DRAW_PATHS.reset();
    }
    d.path_canvas.reset();
  } else if (key == "j") {
    const int n = std::max(1, path_db.count());
    d.dbg_active_pi = d.dbg_active_pi % n + 1;
    d.path_canvas.reset();
  } else if (key == "l") {
    if (ct) {
      force_victory(s);
    } else if (sh) {
      set_lives(s, s.lives > 1 ? std::clamp(s.lives - 100, 1, 20) : 0);
    } else {
      set_lives(s, s.lives + 100);
    }
  } else if (key == ";") {
    if (sh) {
      d.DBG_REMOVE_EXISTING_MODS = !d.DBG_REMOVE_EXISTING_MODS;
    } else {
      d.dbg_use_random_subpath = !d.dbg_use_random_subpath;
    }
  } else if (key == "z") {
    d.DBG_TIME_MULT = std::clamp(sh ? d.DBG_TIME_MULT / 2 : d.DBG_TIME_MULT * 2, 1, 64);
  } else if (key == "x") {
    for (const auto& [id, e] : s.entities) {
      if (e->hero && !e->hero->stage_hero) {
        e->hero->xp_queued = 500;
        break;
      }
    }
  } else if (key == "c") {
    if (sh) {
      d.DBG_DRAW_BULLET_TRAILS = !d.DBG_DRAW_BULLET_TRAILS;
      d.dbg_bullet_canvas.reset();
    } else {
      d.DBG_DRAW_CENTERS = !d.DBG_DRAW_CENTERS;
      d.DBG_DRAW_CLICKABLE = !d.DBG_DRAW_CLICKABLE;
    }
  } else if (key == "v") {
    if (sh) {
      fill_bag(g);
    } else {
      signals::emit(SGN_DEBUG_READY_USER_POWERS);
      signals::emit(SGN_DEBUG_READY_PLANTS_CRYSTALS);
    }
  } else if (key == "b") {
    d.DBG_DRAW_TOWER_RANGE = !d.DBG_DRAW_TOWER_RANGE;
    d.DBG_DRAW_UNIT_RANGE = !d.DBG_DRAW_UNIT_RANGE;
    d.DBG_DRAW_RALLY_RANGES = !d.DBG_DRAW_RALLY_RANGES;
    d.DBG_DRAW_SPECIAL_RANGES = !d.DBG_DRAW_SPECIAL_RANGES;
  } else if (key == "m") {
    s.player_gold += sh ? -1000 : 1000;
  } else if (key == "n") {
    if (sh) {
      d.DBG_DRAW_NAV_MESH = !d.DBG_DRAW_NAV_MESH;
    } else {
      s.force_next_wave = true;
    }
  } else if (key == ",") {
    d.lap_start = s.tick_ts;
    d.lap_stop.reset();
  } else if (key == ".") {
    d.lap_stop = s.tick_ts;
  } else if (key == "f8") {
    if (g.game_gui && g.game_gui->manual_gui_hide())
      signals::emit(SGN_SHOW_GUI);
    else
      signals::emit(SGN_HIDE_GUI, false);
  } else if (key == "f9" || key == "f10") {
    const int di = std::clamp(s.level_difficulty, 1, 3) - 1;
    double& f = game_module().numbers().difficulty_enemy_speed_factor[size_t(di)];
    f += key == "f9" ? -0.01 : 0.01;
    log().debug("enemy speed factor %s", num_text(f));
  } else {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Overlays. World overlays run under the world transform and turn y over like the sprites;
// ranges are ellipses of the game's range shape (vertical radius × ASPECT).

namespace {

namespace gfx = platform::graphics;
using platform::DrawMode;

double sy(double y) {
  return REF_H - y;
}

void range_ellipse(DrawMode mode, Point c, double r) {
  if (!(r > 0)) return;
  gfx::ellipse(mode, c.x, sy(c.y), r, r * ASPECT);
}

void disc(Point p, double r) {
  gfx::circle(DrawMode::fill, p.x, sy(p.y), r);
}

void world_line(Point a, Point b) {
  gfx::line(a.x, sy(a.y), b.x, sy(b.y));
}

// A number field that only some templates give their entity (read by name, so that an entity
// without it, or a build whose components lack it, simply has none).
std::optional<double> number_field(Entity& e, std::string_view path) {
  std::optional<zcore::Value> v = refl::get(refl::cursor(&e), path);
  if (!v || !v->is_number()) return std::nullopt;
  return v->as_number();
}

bool is_decal(const Entity& e) {
  return e.template_name.rfind("decal", 0) == 0;
}

// A screen-sized canvas, cleared; nullptr (logged once) without a context to draw in.
platform::CanvasPtr new_overlay_canvas(const Game& g) {
  int w = int(std::lround(g.screen_w)), h = int(std::lround(g.screen_h));
  if (w <= 0 || h <= 0) std::tie(w, h) = gfx::get_dimensions();
  std::string err;
  platform::CanvasPtr c = w > 0 && h > 0 ? gfx::new_canvas(w, h, 0, &err) : nullptr;
  static bool warned = false;
  if (!c && !warned) {
    warned = true;
    log().warning("no canvas for the debug overlays: %s", err);
  }
  if (!c) return nullptr;
  const platform::CanvasPtr prev = gfx::get_canvas();
  gfx::set_canvas(c);
  gfx::clear(platform::Color{0, 0, 0, 0});
  gfx::set_canvas(prev);
  return c;
}

// Draws into a canvas with the current transform (the camera of this moment).
template <class Fn>
void draw_into(const platform::CanvasPtr& c, Fn&& fn) {
  const platform::CanvasPtr prev = gfx::get_canvas();
  const platform::Color col = gfx::get_color();
  gfx::set_canvas(c);
  fn();
  gfx::set_canvas(prev);
  gfx::set_color(col);
}

// Shows a canvas over the screen at an alpha (its colours were blended in as they were drawn,
// so it is drawn premultiplied).
void show_canvas(const platform::Canvas& c, double alpha) {
  const auto [mode, alpha_mode] = gfx::get_blend_mode();
  const platform::Color col = gfx::get_color();
  gfx::push();
  gfx::origin();
  gfx::set_blend_mode(platform::BlendMode::alpha, platform::BlendAlphaMode::premultiplied);
  gfx::set_color(alpha, alpha, alpha, alpha);
  gfx::draw(c, 0, 0);
  gfx::set_blend_mode(mode, alpha_mode);
  gfx::set_color(col);
  gfx::pop();
}

// The developer face of the font table; the framework's default face where the table lacks it
// (a battle run without the game's assets).
platform::FontPtr debug_font(GameDebug& d, int size) {
  const std::string face = "DroidSansMono";
  const zframe::FontDb& fdb = zframe::font_db;
  if (fdb.font_files.count(face) || fdb.font_subst.count(face)) {
    if (std::optional<zframe::FontRef> f = zframe::font_db.f(face, size); f && f->font)
      return f->font;
  }
  platform::FontPtr& font = d.fallback_fonts[size];
  if (!font) font = gfx::new_default_font(size);
  return font;
}

void draw_grid_cells() {
  const double c = grid_db.cell_size;
  for (int i = 1; i <= grid_db.grid_w; ++i) {
    for (int j = 1; j <= grid_db.grid_h; ++j) {
      const std::array<int, 3> col = GridDb::grid_color(grid_db.get_cell(i, j));
      gfx::set_color(col[0], col[1], col[2], 255);
      gfx::rectangle(DrawMode::fill, grid_db.ox + c * (i - 1), sy(grid_db.oy + c * j), c, c);
    }
  }
  const auto& pc = GridDb::PATH_COLOR;
  gfx::set_color(pc[0], pc[1], pc[2], 255);
  auto mark = [&](const grid_a_star::Cell& cell) {
    const Point p = grid_db.cell_pos(cell.x, cell.y);
    gfx::rectangle(DrawMode::fill, p.x - c / 4, sy(p.y) - c / 4, c / 2, c / 2);
  };
  if (grid_db.waypoints_cache) {
    for (const grid_a_star::Cell& cell : grid_db.waypoints_cache->path_c) mark(cell);
  }
  for (const grid_a_star::Cell& cell : DEBUG_POINTS) mark(cell);
}

// The unit range of an entity: its first ranged attack's, else its melee range, else the first
// attack of its attack list. {max, min}.
std::pair<std::optional<double>, std::optional<double>> unit_range(const Entity& e) {
  if (e.ranged && !e.ranged->attacks.empty()) {
    const Attack& a = e.ranged->attacks.front();
    return {a.max_range, a.min_range};
  }
  if (e.melee && e.melee->range) return {e.melee->range, std::nullopt};
  if (e.attacks && !e.attacks->list.empty()) {
    const Attack& a = e.attacks->list.front();
    return {a.max_range, a.min_range};
  }
  return {};
}

void draw_selected_ranges(GameDebug& d, Entity& sel) {
  if (!sel.pos) return;
  const Point pos = *sel.pos;
  if (d.DBG_DRAW_TOWER_RANGE && sel.attacks) {
    const Point c = scripts::tower_parts::range_centre(&sel);
    const double range = sel.attacks->range;
    const double f = number_field(sel, "attacks.prediction_range_factor").value_or(1);
    gfx::set_color(255, 255, 0, 220);
    range_ellipse(DrawMode::line, c, range * f);
    if (std::optional<double> check = number_field(sel, "attacks.range_check_factor")) {
      gfx::set_color(255, 255, 0, 90);
      range_ellipse(DrawMode::line, c, range * *check);
    }
  }
  if (d.DBG_DRAW_UNIT_RANGE) {
    const auto [max_r, min_r] = unit_range(sel);
    gfx::set_color(0, 255, 255, 220);
    if (max_r) range_ellipse(DrawMode::line, pos, *max_r);
    gfx::set_color(255, 140, 0, 220);
    if (min_r) range_ellipse(DrawMode::line, pos, *min_r);
  }
}

// The spots of a path's nodes: a line across the path at node ni (of sub-path 1).
void cross_line(int pi, int ni) {
  const int n = path_db.node_count(pi, 1);
  if (ni < 1 || ni > n) return;
  const Point p = path_db.node_pos(pi, 1, ni);
  const Point a = path_db.node_pos(pi, 1, std::max(1, ni - 1));
  const Point b = path_db.node_pos(pi, 1, std::min(n, ni + 1));
  double dx = b.x - a.x, dy = b.y - a.y;
  const double len = std::hypot(dx, dy);
  if (len <= 0) return;
  const double half = path_db.path_width(pi) / 2;
  dx = dx / len * half;
  dy = dy / len * half;
  world_line({p.x - dy, p.y + dx}, {p.x + dy, p.y - dx});
}

void draw_paths(const Game& g, int mode, int active) {
  for (int pi = 1; pi <= path_db.count(); ++pi) {
    for (int spi = 1; spi <= 3; ++spi) {
      const int n = path_db.node_count(pi, spi);
      for (int ni = 1; ni <= n; ++ni) {
        const Point p = path_db.node_pos(pi, spi, ni);
        if (path_db.is_node_valid(pi, ni)) {
          gfx::set_color(255, 255, 255, 255);
          disc(p, 1.5);
        } else {
          gfx::set_color(255, 255, 0, 255);
          gfx::rectangle(DrawMode::fill, p.x - 1.5, sy(p.y) - 1.5, 3, 3);
        }
      }
    }
  }
  if (active >= 1 && active <= path_db.count()) {
    const int pi = active;
    const int n = path_db.node_count(pi, 1);
    if (mode == 2) {
      gfx::set_color(0, 0, 255, 40);
      for (int ni = 1; ni <= n; ++ni) {
        if (path_db.is_node_valid(pi, ni))
          disc(path_db.node_pos(pi, 1, ni), path_db.path_width(pi) / 2);
      }
    }
    if (std::optional<int> dp = path_db.get_defend_point_node(pi); dp && *dp >= 1 && *dp <= n) {
      gfx::set_color(0, 0, 0, 255);
      disc(path_db.node_pos(pi, 1, *dp), 6);
    }
    gfx::set_line_width(2);
    const int vs = path_db.get_visible_start_node(pi), ve = path_db.get_visible_end_node(pi);
    gfx::set_color(255, 255, 255, 255);
    cross_line(pi, path_db.get_start_node(pi));
    cross_line(pi, path_db.get_end_node(pi));
    gfx::set_color(255, 0, 0, 255);
    cross_line(pi, vs);
    cross_line(pi, ve);
    gfx::set_color(0, 0, 255, 255);
    cross_line(pi, vs + 10);
    cross_line(pi, ve - 10);
    gfx::set_color(0, 255, 0, 255);
    cross_line(pi, vs + 20);
    cross_line(pi, ve - 20);
    gfx::set_line_width(1);
    gfx::set_color(255, 0, 255, 255);
    for (int spi = 1; spi <= 3; ++spi) {
      for (int ni = 1; ni <= path_db.node_count(pi, spi); ++ni) {
        const Point p = path_db.node_pos(pi, spi, ni);
        gfx::rectangle(DrawMode::line, p.x - 2.5, sy(p.y) - 2.5, 5, 5);
      }
    }
  }
  // Where the stage raises enemies off the paths: its spawner points and graveyards.
  const Store& s = *g.battle_store;
  if (s.level) {
    for (const StageSpawner& sp : s.level->locations.spawners) {
      gfx::set_color(255, 128, 0, 255);
      disc(sp.pos, 5);
      world_line(sp.pos, sp.dest_pos);
    }
  }
  gfx::set_color(160, 0, 255, 255);
  for (const auto& [id, e] : s.entities) {
    if (!e->graveyard || !e->graveyard->spawn_pos) continue;
    for (const Point& p : *e->graveyard->spawn_pos) disc(p, 4);
  }
}

// Screen position of a world point under a transform.
Point to_screen(const Game::Transform& t, Point p) {
  return {t.tx + p.x * t.scale, t.ty + sy(p.y) * t.scale};
}

int nav_id(const zcore::Value& v) {
  if (v.is_number()) return int(v.as_number());
  if (v.is_string()) {
    const std::string& s = v.as_string();
    char* end = nullptr;
    const long n = std::strtol(s.c_str(), &end, 10);
    if (!s.empty() && end && *end == 0) return int(n);
  }
  return -1;
}

void draw_nav_mesh(Game& g, const Game::Transform& t) {
  const Store& s = *g.battle_store;
  std::map<int, Point> holders;  // nav id -> screen position
  for (const auto& [id, e] : s.entities) {
    if (!e->ui || !e->pos || e->ui->nav_mesh_id.is_nil()) continue;
    const int nid = nav_id(e->ui->nav_mesh_id);
    if (nid >= 0) holders[nid] = to_screen(t, *e->pos);
  }
  if (s.level && s.level->nav_mesh) {
    // Right, above, left, below: one colour each, each arrow a little to its own right side
    // so that the two ways of a link are both seen.
    static constexpr std::array<std::array<int, 3>, 4> colours = {
        {{255, 80, 80}, {80, 255, 80}, {80, 160, 255}, {255, 255, 80}}};
    gfx::set_line_width(2);
    for (const auto& [from, row] : *s.level->nav_mesh) {
      auto a = holders.find(from);
      if (a == holders.end()) continue;
      for (size_t k = 0; k < row.size(); ++k) {
        if (!row[k]) continue;
        auto b = holders.find(*row[k]);
        if (b == holders.end()) continue;
        double dx = b->second.x - a->second.x, dy = b->second.y - a->second.y;
        const double len = std::hypot(dx, dy);
        if (len < 1) continue;
        dx /= len;
        dy /= len;
        const double side = 4;
        const Point p0{a->second.x + dx * 16 - dy * side, a->second.y + dy * 16 + dx * side};
        const Point p1{b->second.x - dx * 16 - dy * side, b->second.y - dy * 16 + dx * side};
        gfx::set_color(colours[k][0], colours[k][1], colours[k][2], 230);
        gfx::line(p0.x, p0.y, p1.x, p1.y);
        const double head = 8;
        gfx::line(p1.x, p1.y, p1.x - dx * head - dy * head / 2, p1.y - dy * head + dx * head / 2);
        gfx::line(p1.x, p1.y, p1.x - dx * head + dy * head / 2, p1.y - dy * head - dx * head / 2);
      }
    }
    gfx::set_line_width(1);
  }
  const platform::FontPtr font = debug_font(*g.debug, 18);
  for (const auto& [nid, p] : holders) {
    const std::string text = std::to_string(nid);
    const double w = font->get_width(text), h = font->get_height();
    gfx::set_color(0, 0, 0, 255);
    gfx::print(*font, text, p.x - w / 2 + 1, p.y - h / 2 + 1);
    gfx::set_color(255, 255, 255, 255);
    gfx::print(*font, text, p.x - w / 2, p.y - h / 2);
  }
}

void draw_bullet_trails(Game& g, GameDebug& d, const Game::Transform& t) {
  if (!d.dbg_bullet_canvas) d.dbg_bullet_canvas = new_overlay_canvas(g);
  if (!d.dbg_bullet_canvas) return;
  // In screen pixels, so the marks keep their size at any zoom.
  auto mark = [&](Point world, double r) {
    const Point p = to_screen(t, world);
    gfx::circle(DrawMode::fill, p.x, p.y, r);
  };
  draw_into(d.dbg_bullet_canvas, [&] {
    gfx::push();
    gfx::origin();
    for (const auto& [id, e] : g.battle_store->entities) {
      if (!e->bullet || !e->bullet->from || !e->bullet->to) continue;
      if (d.DBG_DRAW_BULLET_TRAILS_SOURCE &&
          e->bullet->source_id != d.DBG_DRAW_BULLET_TRAILS_SOURCE)
        continue;
      gfx::set_color(255, 60, 60, 255);
      mark(*e->bullet->from, 3);
      gfx::set_color(60, 60, 255, 255);
      mark(*e->bullet->to, 3);
      if (e->pos) {
        gfx::set_color(255, 255, 255, 255);
        mark(*e->pos, 1.5);
      }
    }
    gfx::pop();
  });
  show_canvas(*d.dbg_bullet_canvas, 200);
}

void draw_enemy_pages(Game& g, GameDebug& d) {
  const double w = std::min(g.screen_w, MAX_SCREEN_ASPECT * g.screen_h);
  const double left = (g.screen_w - w) / 2, top = g.screen_h / 2;
  gfx::set_color(0, 0, 0, 150);
  gfx::rectangle(DrawMode::fill, left, top, 270, g.screen_h / 3);
  const platform::FontPtr font = debug_font(d, 13);
  const auto& page = d.enemy_pages[size_t(d.current_enemy_page - 1)];
  const std::vector<std::string> lines = enemy_page_lines(g);
  double y = top;
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool red = i < page.size() && d.auto_send_list.count(page[i]);
    gfx::set_color(0, 0, 0, 255);
    gfx::print(*font, lines[i], left + 5 + 1, y + 1);
    gfx::set_color(255, red ? 0 : 255, red ? 0 : 255, 255);
    gfx::print(*font, lines[i], left + 5, y);
    y += 12;
  }
}

}  // namespace

void draw_ground_overlays(Game& g) {
  if constexpr (!DEBUG) return;
  if (!g.debug || !g.battle_store) return;
  GameDebug& d = *g.debug;
  const platform::Color col = gfx::get_color();
  if (d.DBG_DRAW_GRID && grid_db.has_grid()) {
    if (!d.grid_canvas) {
      d.grid_canvas = new_overlay_canvas(g);
      if (d.grid_canvas) draw_into(d.grid_canvas, draw_grid_cells);
    }
    if (d.grid_canvas) show_canvas(*d.grid_canvas, 100);
  }
  Store& s = *g.battle_store;
  for (const auto& [id, e] : s.entities) {
    if (!e->pos) continue;
    if (d.DBG_DRAW_RALLY_RANGES && e->barrack && e->barrack->rally_pos) {
      // Looked up quietly: a barrack without a soldier template would log every frame.
      auto it = entity_db.entities.find(e->barrack->soldier_type);
      const EntityPtr soldier = it == entity_db.entities.end() ? nullptr : it->second;
      if (soldier && soldier->melee && soldier->melee->range) {
        gfx::set_color(0, 120, 255, 60);
        range_ellipse(DrawMode::fill, *e->barrack->rally_pos, *soldier->melee->range);
      }
    }
    if (d.DBG_DRAW_SPECIAL_RANGES) {
      gfx::set_color(255, 0, 160, 50);
      if (std::optional<double> r = number_field(*e, "custom_attack.range"))
        range_ellipse(DrawMode::fill, *e->pos, *r);
      if (std::optional<double> r = number_field(*e, "aura.damage_radius"))
        range_ellipse(DrawMode::fill, *e->pos, *r);
    }
    if (d.DBG_DRAW_AURA_RANGE && e->aura) {
      gfx::set_color(255, 0, 255, 160);
      range_ellipse(DrawMode::line, *e->pos, e->aura->radius);
    }
  }
  // The selected entity, or the one selected last while it stays in the battle.
  EntityPtr sel = g.game_gui ? g.game_gui->selected_entity() : nullptr;
  if (sel) {
    d.last_selected = sel;
  } else if (d.last_selected) {
    auto it = s.entities.find(d.last_selected->id);
    if (it != s.entities.end() && it->second == d.last_selected) {
      sel = d.last_selected;
    } else {
      d.last_selected.reset();
    }
  }
  if (sel) draw_selected_ranges(d, *sel);
  gfx::set_color(col);
}

void draw_path_overlay(Game& g) {
  if constexpr (!DEBUG) return;
  if (!g.debug || !g.debug->DBG_DRAW_PATHS || !g.battle_store) return;
  GameDebug& d = *g.debug;
  if (!d.path_canvas) {
    d.path_canvas = new_overlay_canvas(g);
    if (d.path_canvas)
      draw_into(d.path_canvas, [&] { draw_paths(g, *d.DBG_DRAW_PATHS, d.dbg_active_pi); });
  }
  if (d.path_canvas) show_canvas(*d.path_canvas, 100);
}

std::vector<std::string> enemy_page_lines(Game& g) {
  std::vector<std::string> out;
  if (!g.debug || !g.battle_store) return out;
  GameDebug& d = *g.debug;
  const Store& s = *g.battle_store;
  const auto& page = d.enemy_pages[size_t(d.current_enemy_page - 1)];
  for (size_t i = 0; i < page.size() && i < d.enemy_keys.size(); ++i) {
    out.push_back(fmt::sprintf("%s: %s", d.enemy_keys[i], page[i]));
  }
  out.push_back("");
  out.push_back("[: prev page");
  out.push_back("]: next page");
  out.push_back(d.DBG_AUTO_SEND ? "=: auto send (ON)" : "=: auto send (OFF)");
  out.push_back(
      fmt::sprintf(";: use random subpath: %s", d.dbg_use_random_subpath ? "true" : "false"));
  out.push_back(
      fmt::sprintf(":: remove existing mods: %s", d.DBG_REMOVE_EXISTING_MODS ? "true" : "false"));
  out.push_back(fmt::sprintf("+/-: auto send time (%s sec)", num_text(d.auto_send_interval)));
  if (s.game_outcome) out.push_back("Lives checking OFF (store.game_outcome set)");
  out.push_back(fmt::sprintf("z/Z: time warp (%dx)", d.DBG_TIME_MULT));
  const int di = std::clamp(s.level_difficulty, 1, 3) - 1;
  out.push_back(
      fmt::sprintf("f9/f10: enemy speed factor (%sx)",
                   num_text(game_module().numbers().difficulty_enemy_speed_factor[size_t(di)])));
  out.push_back(fmt::sprintf("DEBUG KEYS ARE %s", DEBUG_KEYS_ON ? "ON" : "OFF"));
  out.push_back(fmt::sprintf("Frame: %df", int(std::lround(s.tick_ts * FPS))));
  if (d.lap_start) {
    const double a = *d.lap_start * FPS, b = d.lap_stop.value_or(0) * FPS;
    out.push_back(fmt::sprintf(",/.: Chrono: %d->%d=%df (%.2fs)", int(std::lround(a)),
                               int(std::lround(b)), int(std::lround(b - a)), (b - a) / FPS));
  }
  return out;
}

void draw_top_overlays(Game& g) {
  if constexpr (!DEBUG) return;
  if (!g.debug || !g.battle_store) return;
  GameDebug& d = *g.debug;
  const Store& s = *g.battle_store;
  const platform::Color col = gfx::get_color();
  const Game::Transform t = g.world_transform();
  if (d.DBG_DRAW_CENTERS || d.DBG_DRAW_CLICKABLE) {
    gfx::push();
    gfx::translate(t.tx, t.ty);
    gfx::scale(t.scale);
    for (const auto& [id, e] : s.entities) {
      if (!e->pos) continue;
      const double x = e->pos->x, y = sy(e->pos->y);
      if (d.DBG_DRAW_CENTERS && (e->bullet || !is_decal(*e))) {
        if (e->bullet) {
          gfx::set_color(255, 255, 0, 255);
          gfx::line(x - 3, y - 3, x + 3, y + 3);
          gfx::line(x - 3, y + 3, x + 3, y - 3);
        } else {
          gfx::set_color(0, 255, 0, 255);
          gfx::line(x - 4, y, x + 4, y);
          gfx::line(x, y - 4, x, y + 4);
        }
      }
      if (d.DBG_DRAW_CLICKABLE && e->ui) {
        const zcore::Rect& r = e->ui->click_rect;
        gfx::set_color(255, 255, 0, 80);
        gfx::rectangle(DrawMode::fill, x + r.pos.x, y - r.pos.y - r.size.y, r.size.x, r.size.y);
      }
    }
    gfx::pop();
  }
  if (d.DBG_DRAW_NAV_MESH) draw_nav_mesh(g, t);
  if (d.DBG_DRAW_BULLET_TRAILS) draw_bullet_trails(g, d, t);
  if (d.DBG_ENEMY_PAGES) draw_enemy_pages(g, d);
  gfx::set_color(col);
}

}  // namespace game_debug
