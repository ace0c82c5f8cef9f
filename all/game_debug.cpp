#include "all/game_debug.h"

#include <algorithm>
#include <cmath>

#include "all/battle_rules.h"
#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/game.h"
#include "all/grid_db.h"
#include "all/path_db.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "platform/event.h"
#include "platform/frame_rate.h"
#include "platform/signal.h"

bool DEBUG_KEYS_ON = true;

namespace game_debug {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("game_debug");
  return l;
}

// A number as the panel prints it: 5 as "5", 0.95 as "0.95".
std::string num_text(double v) {
  return fmt::sprintf("%.14g", v);
}

SpawnPages& pages() {
  static SpawnPages p;
  return p;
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

void spawn_enemy(Game& g, const std::string& name) {
  EntityPtr e = entity_db.create_entity(name);
  if (!e) return;
  place_on_path(*g.debug, *e);
  g.sim->queue_insert_entity(e);
}

void spawn_from_page(Game& g, const std::string& name, bool isrepeat) {
  GameDebug& d = *g.debug;
  Store& s = *g.battle_store;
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

}  // namespace

void set_spawn_pages(SpawnPages p) {
  pages() = std::move(p);
}

void init_debug(Game& g) {
  if constexpr (!DEBUG) return;
  g.debug = std::make_unique<GameDebug>();
  DEBUG_KEYS_ON = true;
  GameDebug& d = *g.debug;
  d.enemy_pages = pages().enemy_pages;
  if (d.enemy_pages.empty()) d.enemy_pages.emplace_back();
  int page = 1;
  const Store& s = *g.battle_store;
  if (auto it = pages().default_page_for_level.find(s.level_idx);
      it != pages().default_page_for_level.end()) {
    page = it->second;
  } else if (auto t = pages().default_page_for_terrain.find(s.level_terrain_type);
             t != pages().default_page_for_terrain.end()) {
    page = t->second;
  }
  d.current_enemy_page = std::clamp(page, 1, int(d.enemy_pages.size()));
}

int time_mult(Game& g) {
  return DEBUG && g.debug ? g.debug->DBG_TIME_MULT : 1;
}

void update_debug(Game& g, double) {
  if constexpr (!DEBUG) return;
  if (!g.debug || !g.debug->DBG_AUTO_SEND || !g.battle_store) return;
  GameDebug& d = *g.debug;
  const double now = g.battle_store->tick_ts;
  for (auto& [name, last] : d.auto_send_list) {
    if (now - last > d.auto_send_interval) {
      last = now;
      spawn_enemy(g, name);
    }
  }
}

bool keypressed(Game& g, const std::string& key, bool isrepeat) {
  if constexpr (!DEBUG) return false;
  if (!g.debug) return false;
  if (key == "/") {
    DEBUG_KEYS_ON = !DEBUG_KEYS_ON;
    return true;
  }
  return DEBUG_KEYS_ON && debug_keypressed(g, key, isrepeat);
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
      const auto& page = d.enemy_pages[d.current_enemy_page - 1];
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
      GameOutcome o;
      o.lives_left = 10;
      o.victory = true;
      o.stars = s.level_mode == GAME_MODE_CAMPAIGN ? 3 : 1;
      o.level_idx = s.level_idx;
      o.level_mode = s.level_mode;
      o.level_difficulty = s.level_difficulty;
      s.game_outcome = o;
      signals::emit("game-victory", &s);
      signals::emit("game-victory-after", &s);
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
    // The bag fill needs the HUD's bag view; until the HUD exists only the power signals go.
    if (!sh) {
      signals::emit("debug-ready-user-powers");
      signals::emit("debug-ready-plants-crystals");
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
    signals::emit("hide-gui");
  } else if (key == "f9" || key == "f10") {
    const int di = std::clamp(s.level_difficulty, 1, 3) - 1;
    double& f = battle_rules().difficulty_enemy_speed_factor[size_t(di)];
    f += key == "f9" ? -0.01 : 0.01;
    log().debug("enemy speed factor %s", num_text(f));
  } else {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Overlays. World overlays run under the world transform; y is turned over like the sprites.

namespace {

namespace gfx = platform::graphics;

double sy(double y) {
  return REF_H - y;
}

void range_ellipse(platform::DrawMode mode, double x, double y, double r) {
  gfx::ellipse(mode, x, sy(y), r, r * ASPECT);
}

void draw_grid() {
  if (!grid_db.has_grid()) return;
  const double c = grid_db.cell_size;
  gfx::set_color(255, 255, 255, 100);
  for (int i = 1; i <= grid_db.grid_w; ++i) {
    for (int j = 1; j <= grid_db.grid_h; ++j) {
      const std::array<int, 3> col = GridDb::grid_color(grid_db.get_cell(i, j));
      gfx::set_color(col[0], col[1], col[2], 100);
      const double x = grid_db.ox + c * (i - 1), y = grid_db.oy + c * j;
      gfx::rectangle(platform::DrawMode::fill, x, sy(y), c, c);
    }
  }
}

}  // namespace

void draw_ground_overlays(Game& g) {
  if constexpr (!DEBUG) return;
  if (!g.debug || !g.battle_store) return;
  GameDebug& d = *g.debug;
  if (d.DBG_DRAW_GRID) draw_grid();
  const Store& s = *g.battle_store;
  EntityPtr sel = g.game_gui ? g.game_gui->selected_entity() : nullptr;
  for (const auto& [id, e] : s.entities) {
    if (!e->pos) continue;
    if (d.DBG_DRAW_SPECIAL_RANGES && e->aura) {
      gfx::set_color(255, 0, 255, 60);
      range_ellipse(platform::DrawMode::fill, e->pos->x, e->pos->y, e->aura->radius);
    }
  }
  if (d.DBG_DRAW_TOWER_RANGE && sel && sel->pos && sel->attacks) {
    gfx::set_color(255, 255, 0, 200);
    range_ellipse(platform::DrawMode::line, sel->pos->x, sel->pos->y, sel->attacks->range);
  }
  gfx::set_color(255, 255, 255, 255);
}

void draw_path_overlay(Game& g) {
  if constexpr (!DEBUG) return;
  if (!g.debug || !g.debug->DBG_DRAW_PATHS) return;
  GameDebug& d = *g.debug;
  for (int pi = 1; pi <= path_db.count(); ++pi) {
    const bool active = pi == d.dbg_active_pi;
    for (int spi = 1; spi <= 3; ++spi) {
      const int n = path_db.node_count(pi, spi);
      for (int ni = 1; ni <= n; ++ni) {
        const Point p = path_db.node_pos(pi, spi, ni);
        if (path_db.is_node_valid(pi, ni)) {
          gfx::set_color(255, 255, 255, 200);
          gfx::circle(platform::DrawMode::fill, p.x, sy(p.y), 1.5);
        } else {
          gfx::set_color(255, 255, 0, 200);
          gfx::rectangle(platform::DrawMode::fill, p.x - 2, sy(p.y) - 2, 4, 4);
        }
        if (active && spi == 1 && *d.DBG_DRAW_PATHS == 2 && path_db.is_node_valid(pi, ni)) {
          gfx::set_color(0, 0, 255, 30);
          gfx::circle(platform::DrawMode::fill, p.x, sy(p.y), path_db.path_width(pi) / 2);
        }
        if (active) {
          gfx::set_color(255, 0, 255, 200);
          gfx::rectangle(platform::DrawMode::line, p.x - 3, sy(p.y) - 3, 6, 6);
        }
      }
    }
    if (active) {
      if (std::optional<int> dp = path_db.get_defend_point_node(pi)) {
        const Point p = path_db.node_pos(pi, 1, *dp);
        gfx::set_color(0, 0, 0, 255);
        gfx::circle(platform::DrawMode::fill, p.x, sy(p.y), 6);
      }
    }
  }
  gfx::set_color(255, 255, 255, 255);
}

std::vector<std::string> enemy_page_lines(Game& g) {
  std::vector<std::string> out;
  if (!g.debug || !g.battle_store) return out;
  GameDebug& d = *g.debug;
  const Store& s = *g.battle_store;
  const auto& page = d.enemy_pages[d.current_enemy_page - 1];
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
  out.push_back(fmt::sprintf("f9/f10: enemy speed factor (%sx)",
                             num_text(battle_rules().difficulty_enemy_speed_factor[size_t(di)])));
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
  if (d.DBG_DRAW_CENTERS || d.DBG_DRAW_CLICKABLE) {
    const Game::Transform t = g.world_transform();
    gfx::push();
    gfx::translate(t.tx, t.ty);
    gfx::scale(t.scale);
    for (const auto& [id, e] : s.entities) {
      if (!e->pos) continue;
      const double x = e->pos->x, y = sy(e->pos->y);
      if (d.DBG_DRAW_CENTERS) {
        gfx::set_color(e->bullet ? 255 : 0, 255, 0, 255);
        if (e->bullet) {
          gfx::line(x - 3, y - 3, x + 3, y + 3);
          gfx::line(x - 3, y + 3, x + 3, y - 3);
        } else {
          gfx::line(x - 4, y, x + 4, y);
          gfx::line(x, y - 4, x, y + 4);
        }
      }
      if (d.DBG_DRAW_CLICKABLE && e->ui) {
        const zcore::Rect& r = e->ui->click_rect;
        gfx::set_color(255, 255, 0, 80);
        gfx::rectangle(platform::DrawMode::fill, x + r.pos.x, y - r.pos.y - r.size.y, r.size.x,
                       r.size.y);
      }
    }
    gfx::pop();
  }
  if (d.DBG_ENEMY_PAGES) {
    const double w = std::min(g.screen_w, MAX_SCREEN_ASPECT * g.screen_h);
    const double left = (g.screen_w - w) / 2, top = g.screen_h / 2;
    gfx::set_color(0, 0, 0, 150);
    gfx::rectangle(platform::DrawMode::fill, left, top, 270, g.screen_h / 3);
    double y = top;
    const auto& page = d.enemy_pages[d.current_enemy_page - 1];
    const std::vector<std::string> lines = enemy_page_lines(g);
    for (size_t i = 0; i < lines.size(); ++i) {
      const bool red = i < page.size() && d.auto_send_list.count(page[i]);
      gfx::set_color(0, 0, 0, 255);
      gfx::print(lines[i], left + 5 + 1, y + 1);
      gfx::set_color(255, red ? 0 : 255, red ? 0 : 255, 255);
      gfx::print(lines[i], left + 5, y);
      y += 12;
    }
  }
  gfx::set_color(255, 255, 255, 255);
}

}  // namespace game_debug
