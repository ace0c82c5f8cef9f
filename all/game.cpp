#include "all/game.h"

#include <algorithm>
#include <cmath>

#include "all/achievements.h"
#include "all/battle_request.h"
#include "all/game_debug.h"
#include "all/i18n.h"
#include "all/render_batches.h"
#include "all/services/services.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/stage.h"
#include "all/systems.h"
#include "all/systems_render.h"
#include "all/systems_seen_tracker.h"
#include "all/tower_menus.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/log.h"
#include "platform/frame_rate.h"
#include "platform/graphics.h"

Game* game = nullptr;

namespace {

void clamp_between(double& v, double a, double b) {
  v = std::clamp(v, std::min(a, b), std::max(a, b));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Camera

void GameCamera::clamp() {
  zoom = std::clamp(zoom, min_zoom, max_zoom);
  clamp_between(x, wl + ww * min_zoom / (2 * zoom), wr - ww * min_zoom / (2 * zoom));
  clamp_between(y, wt + wh / (2 * zoom), wb - wh / (2 * zoom));
}

void GameCamera::tween(platform::Timer& timer, double time, std::optional<double> tx,
                       std::optional<double> ty, std::optional<double> tzoom,
                       const std::string& ease) {
  damped_x.reset();
  damped_y.reset();
  const double to_x = tx.value_or(x), to_y = ty.value_or(y), to_zoom = tzoom.value_or(zoom);
  cancel_tween(timer);
  tweener = timer.tween(time, {{&x, to_x}, {&y, to_y}, {&zoom, to_zoom}}, platform::Ease(ease),
                        [this] { tweener.reset(); });
}

void GameCamera::cancel_tween(platform::Timer& timer) {
  if (!tweener) return;
  timer.cancel(*tweener);
  tweener.reset();
}

// ---------------------------------------------------------------------------------------------
// Geometry

const std::vector<std::string>& Game::simulation_systems() {
  return systems::BATTLE_ORDER;
}

Game::Scale Game::base_scale(double screen_w, double screen_h) {
  Scale s;
  const double aspect = screen_w / screen_h;
  if (aspect < MIN_SCREEN_ASPECT) {
    s.game_scale = screen_w / MIN_SCREEN_ASPECT / REF_H;
  } else {
    s.game_scale = screen_h / REF_H;
  }
  s.game_ref_origin = {(screen_w - REF_W * s.game_scale) / 2,
                       (screen_h - REF_H * s.game_scale) / 2};
  return s;
}

VisibleCoords Game::visible_area(double screen_w, double screen_h, std::optional<double> pan_top,
                                 std::optional<double> pan_bottom) {
  double width = std::ceil(screen_w * REF_H / screen_h);
  width = std::clamp(width, REF_H * 4 / 3, REF_H * 16 / 9);
  VisibleCoords vc;
  vc.left = (REF_W - width) / 2;
  vc.right = REF_W + (width - REF_W) / 2;
  vc.top = REF_H + pan_top.value_or(0);
  vc.bottom = pan_bottom.value_or(0);
  return vc;
}

GameCamera Game::make_camera(double screen_w, double screen_h, double game_scale,
                             const VisibleCoords& vc) {
  GameCamera c;
  c.x = screen_w / 2;
  c.y = screen_h / 2;
  c.zoom = 1;
  c.ww = (vc.right - vc.left) * game_scale;
  c.wh = REF_H * game_scale;
  c.wl = vc.left * game_scale;
  c.wr = vc.right * game_scale;
  c.wt = (REF_H - vc.top) * game_scale;
  c.wb = (REF_H - vc.bottom) * game_scale;
  c.min_zoom =
      screen_w / screen_h > 16.0 / 9 ? std::min(screen_w, MAX_SCREEN_ASPECT * screen_h) / c.ww : 1;
  c.max_zoom = IS_TABLET ? 1.5 : 2;
  return c;
}

// ---------------------------------------------------------------------------------------------
// Life cycle

Game::Game() {
  required_textures = {"go_decals", "go_enemies_common", "go_towers", "go_special_towers"};
  required_sounds = {"common"};
  ref_res = 768;
  systems_table = systems::table();
}

Game::~Game() {
  if (game == this) {
    game = nullptr;
    achievements.running_store = nullptr;
  }
  if (sim && sim->store == battle_store.get()) sim->store = nullptr;
}

void Game::init(double w, double h, OutcomeCallback done) {
  game = this;
  // The achievements read the running battle (its clock and entities) while this screen runs
  // it; the screen takes it back when it goes.
  achievements.running_store = [] { return game ? game->battle_store.get() : nullptr; };
  screen_w = w;
  screen_h = h;
  done_callback = std::move(done);
  // A battle runs: the map and the save-slot screen clear the flag when they start.
  services::platform_services().paused = true;
  if (!battle_store) battle_store = battle_request::make_store(request);
  Store& s = *battle_store;

  const Scale sc = base_scale(w, h);
  game_scale = sc.game_scale;
  game_ref_origin = sc.game_ref_origin;

  std::optional<double> pan_top, pan_bottom;
  if (s.level && s.level->pan_extension) {
    pan_top = s.level->pan_extension->top;
    pan_bottom = s.level->pan_extension->bottom;
  }
  s.visible_coords = visible_area(w, h, pan_top, pan_bottom);
  if (IS_MOBILE) camera = make_camera(w, h, game_scale, s.visible_coords);

  render_utils::init(render_backend ? render_backend() : nullptr);
  start_failures.clear();
  start_simulation();
  // The level system has loaded the stage's files (and logged what failed): a stage with a
  // part missing gets no HUD and no start signal, and is never updated.
  if (s.level && !s.level->load_failures.empty()) {
    start_failures = s.level->load_failures;
    return;
  }
  start_hud_and_signal(false);
}

void Game::start_simulation() {
  sim = &simulation;
  std::vector<std::string> order = simulation_systems();
  order.insert(order.end(), extra_systems.begin(), extra_systems.end());
  sim->init(battle_store.get(), systems_table, order, TICK_LENGTH);
}

void Game::start_hud_and_signal(bool restarting) {
  Store& s = *battle_store;
  // The HUD's tower menus, read afresh for every battle so that their texts follow the
  // language of the moment.
  tower_menus::reload();
  // A restart initialises the same HUD again, so its timer and whatever it has pending keep
  // going (the camera's tween was stopped by the restart).
  if (!restarting || !game_gui) new_hud();
  game_gui->init(screen_w, screen_h, *this);
  if (restarting) sound_db.stop_all();

  // The comic screen before a campaign battle has already started the stage's music.
  const bool comic_shown = s.level && s.level->show_comic_idx &&
                           s.level_mode == GAME_MODE_CAMPAIGN && !s.level_challenge;
  if (restarting || !comic_shown) {
    sound_db.queue(fmt::sprintf("MusicBattlePrep_%02d", s.level_idx));
  }
  game_debug::init_debug(*this);
  signals::emit(SGN_GAME_START, battle_store.get());
}

void Game::update(double dt) {
  if (!battle_store || !sim || !start_failures.empty()) return;
  game_debug::update_debug(*this, dt);
  const int times = game_debug::time_mult(*this);
  for (int i = 0; i < times; ++i) sim->update(dt);
  if (game_gui) game_gui->update(dt);
}

Game::Transform Game::world_transform() {
  Transform t;
  if (camera) {
    camera->clamp();
    t.tx = screen_w / 2 - camera->x * camera->zoom;
    t.ty = screen_h / 2 - camera->y * camera->zoom;
    t.scale = game_scale * camera->zoom;
  } else {
    t = fixed_transform();
  }
  if (battle_store) {
    t.tx += battle_store->world_offset.x;
    t.ty += battle_store->world_offset.y;
  }
  return t;
}

void Game::draw() {
  if (!battle_store || !start_failures.empty()) return;
  namespace g = platform::graphics;
  const auto& frames = render_frames_in_order(battle_store.get());
  const Transform wt = world_transform();
  const Transform ft = fixed_transform();
  auto apply = [](const Transform& t) {
    g::push();
    g::translate(t.tx, t.ty);
    g::scale(t.scale);
  };

  render_utils::new_frame();
  apply(wt);
  int last = render_utils::draw_frames_range(frames, 1, Z_GUI_DECALS - 1);
  last_pass_end[0] = last;
  game_debug::draw_ground_overlays(*this);
  last = render_utils::draw_frames_range(frames, last + 1, Z_SCREEN_FIXED - 1);
  last_pass_end[1] = last;
  game_debug::draw_path_overlay(*this);
  g::pop();

  apply(ft);
  last = render_utils::draw_frames_range(frames, last + 1, Z_GUI - 1);
  last_pass_end[2] = last;
  g::pop();

  if (game_gui) game_gui->draw();
  game_debug::draw_top_overlays(*this);
}

void Game::restart() {
  if (!battle_store || !start_failures.empty()) return;
  Store& s = *battle_store;
  s.restarted = true;
  s.restart_count += 1;
  // Whatever the ending did to the view (a victory's zoom, a shake's offset), the new battle
  // starts at the stage's own framing.
  if (camera) {
    if (game_gui && game_gui->timer()) camera->cancel_tween(*game_gui->timer());
    camera = make_camera(screen_w, screen_h, game_scale, s.visible_coords);
    camera->clamp();
  }
  s.world_offset = Point{0, 0};
  start_simulation();
  start_hud_and_signal(true);
}

void Game::new_hud() {
  if (game_gui) game_gui->destroy();
  game_gui = hud_factory ? hud_factory() : nullptr;
  if (!game_gui) game_gui = std::make_unique<GameHud>();
}

void Game::reload_gui() {
  // The director's reload key: a fresh HUD in the current locale, given the main hero again.
  i18n::load_locale(i18n::current_locale());
  new_hud();
  game_gui->init(screen_w, screen_h, *this);
  if (battle_store && battle_store->main_hero) game_gui->add_hero(battle_store->main_hero);
}

void Game::destroy() {
  // The marks of the last second of the battle, not written yet.
  if (battle_store) save_seen_marks(battle_store.get());
  if (game_gui) game_gui->destroy();
  game_gui.reset();
  render_utils::destroy();
  debug.reset();
  if (sim && battle_store && sim->store == battle_store.get()) sim->store = nullptr;
  if (game == this) {
    game = nullptr;
    achievements.running_store = nullptr;
  }
}

std::optional<std::string> Game::get_ism_state() {
  return game_gui ? game_gui->get_ism_state() : std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Input

bool Game::on_input(const platform::Event& e) {
  if (game_debug::on_input(*this, e)) return true;
  return game_gui && game_gui->on_input(e);
}
