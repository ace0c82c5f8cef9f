// The off-screen alerts: the edge bands, the enemy and wave badges, and the HUD's handler of an
// enemy reaching its goal.
#include "all-phone/hud/game_gui_alerts.h"

#include <algorithm>
#include <cmath>

#include "all-phone/hud/game_gui.h"
#include "all/components/core.h"
#include "all/components/script.h"
#include "all/components/unit.h"
#include "all/gg_classes.h"
#include "all/path_db.h"
#include "all/sound_db.h"
#include "all/stage.h"
#include "all/store.h"
#include "all/utils_targets_scan.h"
#include "all/utils_unit.h"
#include "all/wave_db.h"
#include "globals.h"

namespace game_gui {

using zcore::Point;

namespace {

// A band's limits may come in either order (a very narrow screen).
double clamp_between(double v, double a, double b) {
  return std::clamp(v, std::min(a, b), std::max(a, b));
}

// The world points of the wave flags standing now.
std::vector<Point> wave_alert_points(const GameGui& gui) {
  return gui.wave_flag_world_points();
}

// The enemy is near enough to its exit for an alert, and still on the part of its road the
// stage shows.
bool near_exit(const Entity& e) {
  if (!e.nav_path) return false;
  const int pi = e.nav_path->pi, ni = e.nav_path->ni;
  return path_db.nodes_to_defend_point(pi, ni) < ALERT_NODES_TO_DEFEND &&
         ni < path_db.get_visible_end_node(pi);
}

// near_exit for many enemies at once: a road's reach is asked once. The nodes to the defend
// point fall by one for each node walked, so a road's count from node 0 gives every node's.
class ExitReach {
 public:
  bool near_exit(const Entity& e) {
    if (!e.nav_path) return false;
    const int pi = e.nav_path->pi, ni = e.nav_path->ni;
    const Road& r = road(pi);
    return r.to_defend_from_0 - ni < ALERT_NODES_TO_DEFEND && ni < r.visible_end;
  }

 private:
  struct Road {
    int pi = 0, to_defend_from_0 = 0, visible_end = 0;
  };
  std::vector<Road> roads_;
  const Road& road(int pi) {
    for (const Road& r : roads_)
      if (r.pi == pi) return r;
    return roads_.emplace_back(
        Road{pi, path_db.nodes_to_defend_point(pi, 0), path_db.get_visible_end_node(pi)});
  }
};

}  // namespace

void register_alert_classes() {
  gg::register_like<AlertsView>("AlertsView", "ZView");
  gg::register_like<EnemyAlertView>("EnemyAlertView", "ZImageView");
  gg::register_like<WaveAlertView>("WaveAlertView", "ZImageView");
}

// ---------------------------------------------------------------------------------------------
// AlertsView

AlertVector AlertsView::get_alert_vector(const GameGui& gui, double sx, double sy) {
  const SafeFrame& f = gui.safe_frame;
  const double sw = gui.sw, sh = gui.sh, hs = gui.hud_scale;
  const double low_y = sh - 70 * hs - f.b;
  const Store* s = gui.store();
  const bool endless = s && s->level_mode == GAME_MODE_ENDLESS;
  AlertVector v;
  v.visible = true;
  if (sx < 0) {
    v.x = 25 + f.l;
    v.y = clamp_between(sy, 122 + f.t, low_y);
  } else if (sx < sw) {
    if (sy < 0) {
      v.y = 25 + f.t;
      v.x = clamp_between(sx, (endless ? 160 : 140) + f.l, sw - 60 - f.r);
    } else if (sy < sh) {
      return AlertVector{};
    } else {
      v.y = sh - (25 + f.b);
      v.x = clamp_between(sx, 130 * hs + f.l, sw - 70 * hs - f.r);
    }
  } else {
    v.x = sw - (25 + f.r);
    v.y = clamp_between(sy, 54 + f.t, low_y);
  }
  v.r = -std::atan2(sy - v.y, sx - v.x);
  return v;
}

void AlertsView::update(double dt) {
  if (gui && !is_destroyed()) {
    make_enemy_alerts();
    sync_wave_alerts();
  }
  zui::ZView::update(dt);
}

void AlertsView::make_enemy_alerts() {
  const Store* s = gui->store();
  if (!s) return;
  // The battle's list of its enemies, in id order, not a walk of every entity each frame.
  ExitReach reach;
  utils::each_enemy(s->entities, [&](const EntityPtr& e) {
    if (!e->enemy || !e->ui || !e->health || e->health->dead) return;
    if (double(e->enemy->lives_cost) == 0 || e->ui->alert_view) return;
    if (!reach.near_exit(*e)) return;
    add_child(EnemyAlertView::make(gui, e));
  });
}

void AlertsView::sync_wave_alerts() {
  const std::vector<Point> flags = wave_alert_points(*gui);
  std::vector<WaveAlertView*> alerts;
  for (zui::ZView* c : child_views())
    if (auto* a = dynamic_cast<WaveAlertView*>(c)) alerts.push_back(a);
  // Flags that went take their alerts with them (their update removes them).
  for (size_t i = flags.size(); i < alerts.size(); ++i) alerts[i]->wave_flag.reset();
  for (size_t i = 0; i < flags.size(); ++i) {
    if (i < alerts.size())
      alerts[i]->wave_flag = flags[i];
    else
      add_child(WaveAlertView::make(gui, flags[i]));
  }
}

// ---------------------------------------------------------------------------------------------
// EdgeAlertView

void EdgeAlertView::build(GameGui* g, const char* image, const char* arrow_image) {
  gui = g;
  initialize({});
  set_image(std::optional<std::string>(image));
  anchor = size * 0.5;
  keep_pointer_events(*this);
  auto arrow = std::make_shared<zui::ZImageView>();
  arrow->initialize({});
  arrow->set_image(std::optional<std::string>(arrow_image));
  // The arrow starts at the badge's rim and reaches outwards, turning about the centre.
  arrow->pos = size * 0.5;
  arrow->anchor = Point{-size.x / 2, arrow->size.y / 2};
  arrow->propagate_on_down = arrow->propagate_on_up = arrow->propagate_on_click = true;
  pointer = arrow.get();
  add_child(arrow);
  on_click = [this](int, double, double, bool, bool) {
    take_hover();
    if (const std::optional<Point> at = target()) pan_to(*at);
    return false;
  };
}

void EdgeAlertView::take_hover() {
  zui::ZWindow* w = get_window();
  if (!w) return;
  const zui::ViewPtr self = std::static_pointer_cast<zui::ZView>(shared_from_this());
  const zui::ViewPtr last = w->hover_view.lock();
  if (last == self) return;
  if (last && last->on_exit) last->on_exit(nullptr);
  w->hover_view = self;
}

void EdgeAlertView::place(Point hud) {
  if (!gui) return;
  const AlertVector v = AlertsView::get_alert_vector(*gui, hud.x, hud.y);
  hidden = !v.visible;
  if (!v.visible) return;
  pos = Point{v.x, v.y};
  if (pointer) pointer->r = v.r;
}

void EdgeAlertView::pan_to(Point world) const {
  if (!gui || !gui->game || !gui->game->camera || !gui->timer()) return;
  const double gs = gui->game->game_scale;
  gui->game->camera->tween(*gui->timer(), 0.4, world.x * gs, (REF_H - world.y) * gs, std::nullopt,
                           "in-out-quad");
}

// ---------------------------------------------------------------------------------------------
// EnemyAlertView

std::shared_ptr<EnemyAlertView> EnemyAlertView::make(GameGui* gui, const EntityPtr& enemy) {
  auto v = std::make_shared<EnemyAlertView>();
  v->build(gui, "creepAlert", "creepAlertArrow");
  v->enemy = enemy;
  if (enemy && enemy->ui) enemy->ui->alert_view = Attached<void>(std::shared_ptr<void>(v));
  v->update(0);
  return v;
}

void EnemyAlertView::update(double dt) {
  if (is_destroyed()) return;
  const Store* s = gui ? gui->store() : nullptr;
  const EntityPtr e = enemy.lock();
  if (!e || !utils::in_store(s, e) || utils::is_dead(e)) {
    remove();
    return;
  }
  if (!near_exit(*e)) {
    // Walked back out of range, or past the end of the road the stage shows: the badge waits.
    hidden = true;
  } else {
    place(gui->w2u(utils::pos_of(e)));
  }
  zui::ZImageView::update(dt);
}

std::optional<Point> EnemyAlertView::target() const {
  const EntityPtr e = enemy.lock();
  if (!e) return std::nullopt;
  return utils::pos_of(e);
}

void EnemyAlertView::remove() {
  unlink();
  if (!is_destroyed()) destroy();
}

void EnemyAlertView::destroy() {
  // The enemy's link to its alert goes with the view.
  unlink();
  zui::ZImageView::destroy();
}

void EnemyAlertView::unlink() {
  if (const EntityPtr e = enemy.lock(); e && e->ui && e->ui->alert_view.get() == this)
    e->ui->alert_view.reset();
  enemy.reset();
}

// ---------------------------------------------------------------------------------------------
// WaveAlertView

std::shared_ptr<WaveAlertView> WaveAlertView::make(GameGui* gui, Point flag_world_pos) {
  auto v = std::make_shared<WaveAlertView>();
  v->build(gui, "wavealert", "wavealert_arrow");
  // A wave badge also keeps drags from the camera beneath.
  v->propagate_drag = false;
  v->wave_flag = flag_world_pos;
  v->update(0);
  return v;
}

void WaveAlertView::update(double dt) {
  if (is_destroyed()) return;
  if (!wave_flag) {
    remove();
    return;
  }
  place(gui ? gui->w2u(*wave_flag) : *wave_flag);
  zui::ZImageView::update(dt);
}

std::optional<Point> WaveAlertView::target() const {
  return wave_flag;
}

void WaveAlertView::remove() {
  wave_flag.reset();
  if (!is_destroyed()) destroy();
}

// ---------------------------------------------------------------------------------------------
// The HUD's operations

void GameGui::wire_alerts() {
  if (auto* a = view_as<AlertsView>("alerts_view")) a->gui = this;
}

void GameGui::update_alerts(double) {}

void GameGui::register_alert_handlers() {
  handlers_.set(SGN_ENEMY_REACHED_GOAL, [this](const EntityPtr& e) {
    if (!e) return;
    if (e->enemy && double(e->enemy->lives_cost) > 0) {
      sound_db.queue("GUILooseLife");
      if (IS_PHONE) vibrate(0.25);
    }
    if (selected_entity_ && selected_entity_ == e) deselect_entity();
    remove_alert(e);
  });
}

void GameGui::remove_alert(const EntityPtr& entity) {
  if (!entity || !entity->ui || !entity->ui->alert_view) return;
  auto alert =
      std::static_pointer_cast<EnemyAlertView>(std::shared_ptr<void>(entity->ui->alert_view));
  alert->remove();
}

}  // namespace game_gui
