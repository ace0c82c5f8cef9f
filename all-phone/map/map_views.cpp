/*
 * Draws the world map's stage flags, endless flags and roads, and plays what an entry to the map
 * has unlocked. show_flags hides them all, lets static_look set up what was earned before, centres
 * the map and starts a script for the news in UnlockData. static_look holds back just what the
 * script is going to play, so the conditions in the two must be changed together. Flags find their
 * MapHost by walking up the parents, and take the timer and sounds from it.
 */
#include "all-phone/map/map_views.h"

#include <algorithm>
#include <cmath>

#include "all-phone/map/map_decos.h"
#include "all-phone/phone_widgets.h"
#include "all/gg_classes.h"
#include "constants.h"
#include "lib/zcore/co.h"
#include "lib/zframe/zui_window.h"

namespace map_views {

namespace {

using zcore::Value;

// A look of a flag: which layer plays it, its frames, and whether it becomes the flag's mode.
struct Look {
  const char* name;
  enum Layer { body, wings, star } layer;
  const char* prefix;
  int from, to;
};
// The body's runs leave out frames 23, 96 and 117: those are the still pictures that
// pressed_image() names.
constexpr Look LOOKS[] = {
    {"new_flag", Look::body, "mapFlag", 1, 22},     {"nostar", Look::body, "mapFlag", 22, 22},
    {"gotstar", Look::body, "mapFlag", 24, 50},     {"campaign", Look::body, "mapFlag", 51, 95},
    {"iron", Look::body, "mapFlag", 97, 116},       {"heroic", Look::wings, "mapFlag_wings", 1, 15},
    {"star_off", Look::star, "mapFlag_star", 1, 1}, {"star_on", Look::star, "mapFlag_star", 2, 18},
};
// Null for a name without frames, such as "hidden", which set_mode allows for. set_stars and
// animate_star use the result unchecked, so the two star names must stay in the table.
const Look* look(const std::string& name) {
  for (const Look& l : LOOKS)
    if (name == l.name) return &l;
  return nullptr;
}

// Shown from its first frame, or at its last at once: far past the end, yet few enough frames
// for the toolkit's whole frame count.
constexpr double SHOW_LAST_FRAME = 9999;

// Looping is off, so the layer rests on the last frame of its run. It also unhides the layer,
// which is how wings and stars come into view.
void play(zui::ZView& layer, const Look& l, bool animate) {
  zui::Animation a;
  a.prefix = l.prefix;
  a.from = l.from;
  a.to = l.to;
  layer.animation = a;
  layer.loop = false;
  layer.ts = animate ? 0 : SHOW_LAST_FRAME;
  layer.hidden = false;
}

// Null when the class is not registered or creates something other than a T, so callers test the
// result before using it.
template <class T>
std::shared_ptr<T> make_view(const char* klass, zui::InitArgs args = {}) {
  const zui::ClassInfo* c = zui::find_class(klass);
  return c ? std::dynamic_pointer_cast<T>(c->create(args)) : nullptr;
}

std::shared_ptr<zui::ZImageView> image_view(const std::string& name) {
  return make_view<zui::ZImageView>("ZImageView", {{"image_name", Value(name)}});
}

// The flag's invisible button: it keeps the presses it gets.
std::shared_ptr<zui::ZButton> flag_button(Point size, Point at) {
  auto b = make_view<zui::ZButton>("ZButton", {{"size", Value::list({size.x, size.y})}});
  if (!b) return nullptr;
  b->text.clear();
  b->size = size;
  b->pos = at;
  return b;
}

void pass_pointer_events(zui::ZView& v) {
  v.propagate_on_down = v.propagate_on_up = v.propagate_on_click = true;
}

// nullopt means the mode was never won; an entry that is not a number counts the same.
std::optional<int> entry(const Value& record, int mode) {
  const Value& v = record[mode];
  if (v.is_number()) return v.int_or(0);
  return std::nullopt;
}

// A badge coming up on a flag (the iron body, the heroic wings): the flag rests while the look
// plays, and a while after.
zcore::Co<void> reveal_badge(MapHost* host, LevelFlagView* f, const char* mode, double hold) {
  // The host, the flag and the mode text are used again after the waits, so they must outlive
  // them. With a hold of 4 the flag can be tapped again after 4.5 seconds.
  f->disable(false);
  co_await platform::wait(0.5);
  host->queue_sound("GUIWinStars");
  f->set_mode(mode, true);
  co_await platform::wait(hold);
  f->enable();
}

}  // namespace

// The search begins at the view itself and stops at the nearest map. The result is null outside a
// map, and also while that map has no host.
MapHost* host_of(zui::ZView* v) {
  for (; v; v = v->parent_view())
    if (auto* m = dynamic_cast<MapViewBase*>(v)) return m->host;
  return nullptr;
}

// --- LevelFlagView ---------------------------------------------------------------------------

void LevelFlagView::initialize(const zui::InitArgs& args) {
  zui::ZView::initialize(args);
  auto it = args.find("level_idx");
  // A level_idx passed as an argument wins over the one in the properties.
  level_idx = it != args.end() ? it->second.int_or(0) : props["level_idx"].int_or(0);
  pass_pointer_events(*this);
  auto w = image_view("mapFlag_wings_0001");
  auto b = image_view("mapFlag_0001");
  // Without both pictures the flag stays an empty view, and set_mode, which tests for them, does
  // nothing.
  if (!w || !b) return;
  // The order of adding is the drawing order: wings at the back, then the body, the stars and the
  // button.
  add_child(w);
  wings = w.get();
  add_child(b);
  body = b.get();
  // The stars' centres from the flag's top-left corner, drawn over the cloth so that none
  // hides behind it or the pole.
  static const Point STAR_AT[3] = {{22, 20}, {34, 21}, {46, 22}};
  for (int j = 0; j < 3; ++j) {
    auto s = image_view("mapFlag_star_0001");
    if (!s) return;
    s->anchor = {s->size.x / 2, s->size.y / 2};
    s->pos = STAR_AT[j];
    add_child(s);
    star[j] = s.get();
  }
  size = body->size;
  anchor = {size.x * 0.5, size.y * 0.8};
  // The button sits in the middle of the picture: on one of 74 by 70 it would be placed at (20,
  // 10).
  auto btn = flag_button({34, 50}, {(size.x - 34) / 2, (size.y - 50) / 2});
  if (!btn) return;
  add_child(btn);
  button = btn.get();
  button->on_down = [this](int, double, double, bool) {
    // The animation has to go, or its next frame would replace the pressed picture.
    body->animation.reset();
    body->set_image(pressed_image());
    return false;
  };
  // Used for a release and for leaving the button alike: the body look kept in `mode` returns at
  // its last frame, without playing again.
  auto restore = [this] { set_mode(mode, false); };
  button->on_up = [restore](int, double, double, zui::ZView*, bool) {
    restore();
    return false;
  };
  button->on_exit = [restore](zui::ZView*) { restore(); };
  button->on_click = [this](int, double, double, bool, bool) {
    MapHost* host = host_of(this);
    if (!host) return false;
    host->queue_sound("GUIButtonCommon");
    host->show_level(level_idx, stars, campaign, heroic, iron);
    // The button rests for half a second, so a quick second tap does not open the stage twice.
    disable(false);
    // The map may be gone when the timer fires, so the callback holds the flag weakly and does
    // nothing if it no longer exists.
    std::weak_ptr<ZObject> self = weak_from_this();
    host->map_timer().after(0.5, [self] {
      if (auto s = self.lock()) s->as_view()->enable();
    });
    return false;
  };
  set_mode("nostar", false);
}

// A tap hands these copies to the host, so a changed record takes effect only after another call.
void LevelFlagView::set_data(const Value& record) {
  stars = record["stars"].int_or(0);
  campaign = entry(record, GAME_MODE_CAMPAIGN);
  heroic = entry(record, GAME_MODE_HEROIC);
  iron = entry(record, GAME_MODE_IRON);
}

// Body looks replace one another and become `mode`; "heroic" only lays the wings over the body and
// leaves `mode` as it was. "nostar" and "new_flag" also hide wings and stars, so callers must set
// stars and badges after them. All names but "hidden" make the flag visible, which matters to a
// caller that wants it kept out of sight.
void LevelFlagView::set_mode(const std::string& m, bool animate) {
  if (!body || !wings) return;
  if (const Look* l = look(m)) {
    if (l->layer == Look::wings) {
      play(*wings, *l, animate);
    } else if (l->layer == Look::body) {
      play(*body, *l, animate);
      mode = m;
    }
  }
  if (m == "hidden") {
    wings->hidden = true;
    for (auto* s : star) s->hidden = true;
    hidden = true;
  } else if (m == "new_flag" || m == "nostar") {
    wings->hidden = true;
    for (auto* s : star) s->hidden = true;
    hidden = false;
  } else {
    hidden = false;
  }
}

// All three stars become visible: a count of 2 lights the first two and shows the third unlit, and
// 0 shows three unlit ones.
void LevelFlagView::set_stars(int count) {
  for (int j = 1; j <= 3; ++j) {
    if (!star[j - 1]) return;
    play(*star[j - 1], *look(j <= count ? "star_on" : "star_off"), false);
  }
}

void LevelFlagView::animate_star(int j) {
  if (j >= 1 && j <= 3 && star[j - 1]) play(*star[j - 1], *look("star_on"), true);
}

std::string LevelFlagView::pressed_image() const {
  if (mode == "campaign") return "mapFlag_0096";
  if (mode == "iron") return "mapFlag_0117";
  return "mapFlag_0023";
}

// --- EndlessLevelFlagView --------------------------------------------------------------------

void EndlessLevelFlagView::initialize(const zui::InitArgs& args) {
  zui::ZView::initialize(args);
  auto it = args.find("level_idx");
  level_idx = it != args.end() ? it->second.int_or(0) : props["level_idx"].int_or(0);
  unlocks_at_level = props["unlocks_at_level"].int_or(0);
  if (props["show_balloon"].is_string()) show_balloon = props["show_balloon"].as_string();
  pass_pointer_events(*this);
  auto b = image_view("mapFlag_endless_0001");
  auto y = image_view("mapFlag_endless_0002");
  auto o = image_view("mapFlag_endless_0003");
  if (!b || !y || !o) return;
  size = b->size;
  anchor = {size.x * 0.5, size.y * 0.8};
  // Each picture is anchored by its own size and placed at the flag's anchor, so all three share
  // one point, and the scaling in show() grows and shrinks them around it.
  for (auto* v : {b.get(), y.get(), o.get()}) {
    v->anchor = {v->size.x * 0.5, v->size.y * 0.8};
    v->pos = anchor;
  }
  o->hidden = true;
  add_child(b);
  add_child(y);
  add_child(o);
  base = b.get();
  body = y.get();
  overlay = o.get();
  // The resting place that show() brings the body back to, after starting it 10 units higher.
  body_pos = body->pos;
  // 17 and 25 are half the button's size, which centres it on the anchor and not on the picture as
  // in LevelFlagView.
  auto btn = flag_button({34, 50}, {anchor.x - 17, anchor.y - 25});
  if (!btn) return;
  add_child(btn);
  button = btn.get();
  button->on_down = [this](int, double, double, bool) {
    overlay->hidden = false;
    return false;
  };
  button->on_up = [this](int, double, double, zui::ZView*, bool) {
    overlay->hidden = true;
    return false;
  };
  button->on_exit = [this](zui::ZView*) { overlay->hidden = true; };
  button->on_click = [this](int, double, double, bool, bool) {
    MapHost* host = host_of(this);
    if (!host) return false;
    host->queue_sound("GUIButtonCommon");
    if (auto* balloon = dynamic_cast<zui::Showable*>(host->find_view("map_balloon_endless_view")))
      balloon->hide();
    host->show_endless_level(level_idx);
    disable(false);
    std::weak_ptr<ZObject> self = weak_from_this();
    host->map_timer().after(0.5, [self] {
      if (auto s = self.lock()) s->as_view()->enable();
    });
    return false;
  };
}

// Puts the pictures in a small, faint starting pose and lets two scripts bounce them to full size
// and opacity. Without a host there is no timer, so the resting pose is set at once. Both ways
// must end in the same pose: opacity 1, scale 1, the body at body_pos.
void EndlessLevelFlagView::show() {
  hidden = false;
  MapHost* host = host_of(this);
  if (!base || !body || !overlay) return;
  overlay->hidden = true;
  base->alpha = 135.0 / 255;
  base->scale = {0.61, 0.61};
  body->alpha = 38.0 / 255;
  body->scale = {1.01, 1.414};
  body->pos = {body_pos.x, body_pos.y - 10};
  if (!host) {
    base->alpha = body->alpha = 1;
    base->scale = body->scale = {1, 1};
    body->pos = body_pos;
    return;
  }
  platform::Timer& t = host->map_timer();
  constexpr double F = 1.0 / 30;
  // The tweens write through plain pointers, so the pictures must live until the longer script
  // ends: 2+1+3+3+2 = 11 frames, about 0.37 seconds. The base needs 9 frames.
  zui::ZView* bs = base;
  zui::ZView* bd = body;
  const Point home = body_pos;
  // Both scripts run side by side; all tweens linear, durations in frames.
  t.script([&t, bs]() -> zcore::Co<void> {
    t.tween(3 * F, {{&bs->alpha, 1}, {&bs->scale.x, 1.169}, {&bs->scale.y, 1.169}});
    co_await platform::wait(3 * F);
    t.tween(3 * F, {{&bs->scale.x, 0.916}, {&bs->scale.y, 0.916}});
    co_await platform::wait(3 * F);
    t.tween(2 * F, {{&bs->scale.x, 1.067}, {&bs->scale.y, 1.067}});
    co_await platform::wait(2 * F);
    t.tween(1 * F, {{&bs->scale.x, 1}, {&bs->scale.y, 1}});
  });
  t.script([&t, bd, home]() -> zcore::Co<void> {
    // Opacity and place take three frames, as long as the first two scale steps together (2+1), so
    // the body reaches its place just as the third step begins.
    t.tween(3 * F, {{&bd->alpha, 1}, {&bd->pos.x, home.x}, {&bd->pos.y, home.y}});
    t.tween(2 * F, {{&bd->scale.x, 1}, {&bd->scale.y, 1.068}});
    co_await platform::wait(2 * F);
    t.tween(1 * F, {{&bd->scale.x, 1.051}, {&bd->scale.y, 0.895}});
    co_await platform::wait(1 * F);
    t.tween(3 * F, {{&bd->scale.x, 1}, {&bd->scale.y, 1.1107}});
    co_await platform::wait(3 * F);
    t.tween(3 * F, {{&bd->scale.x, 1}, {&bd->scale.y, 0.9564}});
    co_await platform::wait(3 * F);
    t.tween(2 * F, {{&bd->scale.x, 1}, {&bd->scale.y, 1}});
  });
}

// --- MapRoadView -----------------------------------------------------------------------------

void MapRoadView::initialize(const zui::InitArgs& args) {
  zui::ZImageView::initialize(args);
  unlock_at = props["unlock_at"].int_or(0);
  const Value& t = props["trigger_views"];
  // The list counts from 1, and entries that are not text are skipped.
  for (int i = 1; t.is_table() && i <= t.length(); ++i)
    if (t[i].is_string()) trigger_views.push_back(t[i].as_string());
  // Without looping a drawn road stays on its last frame.
  loop = false;
}

void MapRoadView::show(bool animated) {
  hidden = false;
  // The large time lies past the end of the run, so a road opened earlier stands fully drawn at
  // once.
  ts = animated ? 0 : 9999;
}

double MapRoadView::get_wait_delay() const {
  // The number of the last frame over the frame rate: a run ending at frame 45 would take 1.5
  // seconds at 30 frames a second. Without an animation or an end frame the wait is 0.
  return animation && animation->to ? *animation->to / zui::ZUI_FPS : 0;
}

// --- MapView ---------------------------------------------------------------------------------

void MapViewBase::initialize(const zui::InitArgs& args) {
  zui::ZImageView::initialize(args);
  // Hidden from the start, so that no flag or road appears before show_flags has read the
  // progress.
  clear_flags();
}

// The stage number is the child's place in the flags' view, not its level_idx, so the layout must
// list the flags in stage order. A number out of range, or a child of another class, gives null.
LevelFlagView* MapViewBase::flag(int level_idx) {
  zui::ZView* flags = get_child_by_id("map_flags_view");
  if (!flags || level_idx < 1) return nullptr;
  std::vector<zui::ZView*> list = flags->child_views();
  if (level_idx > static_cast<int>(list.size())) return nullptr;
  return dynamic_cast<LevelFlagView*>(list[static_cast<size_t>(level_idx - 1)]);
}

std::vector<EndlessLevelFlagView*> MapViewBase::endless_flags() {
  std::vector<EndlessLevelFlagView*> out;
  if (zui::ZView* c = get_child_by_id("map_endless_flags_view"))
    for (zui::ZView* v : c->child_views())
      if (auto* f = dynamic_cast<EndlessLevelFlagView*>(v)) out.push_back(f);
  return out;
}

std::vector<MapRoadView*> MapViewBase::roads() {
  std::vector<MapRoadView*> out;
  if (zui::ZView* c = get_child_by_id("map_roads_view"))
    for (zui::ZView* v : c->child_views())
      if (auto* r = dynamic_cast<MapRoadView*>(v)) out.push_back(r);
  return out;
}

void MapViewBase::clear_flags() {
  for (MapRoadView* r : roads()) r->hide();
  if (zui::ZView* c = get_child_by_id("map_flags_view"))
    for (zui::ZView* v : c->child_views())
      if (auto* f = dynamic_cast<LevelFlagView*>(v)) f->set_mode("hidden", false);
  for (EndlessLevelFlagView* f : endless_flags()) f->hidden = true;
}

// Sets the map as it stood before this entry's news. Roads and flags of stages just unlocked stay
// hidden, new badges are left out, and improved stars show their old count, all for the script in
// show_flags to play. It reads the host without a test, so one must be set.
void MapViewBase::static_look(const Value& slot) {
  const map_progress::UnlockData& data = host->unlock_data();
  for (EndlessLevelFlagView* f : endless_flags()) {
    const Value& rec = map_progress::level_record(slot, f->level_idx);
    if (!rec.is_nil()) f->set_data(rec);
  }
  for (int i = 1; i <= host->last_level(); ++i) {
    const Value rec = map_progress::level_record(slot, i);
    if (!rec.is_table()) continue;
    const bool unlocked_now = data.is_unlocked(i);
    for (MapRoadView* r : roads())
      if (r->unlock_at == i && !unlocked_now) r->show(false);
    LevelFlagView* f = flag(i);
    if (!f) continue;
    f->set_data(rec);
    f->set_mode("nostar", false);
    // Has to follow set_mode, which makes the flag visible. A new stage's empty record then keeps
    // the calls below from showing it again.
    if (unlocked_now) f->hidden = true;
    const bool stars_shown = data.show_stars_level == i;
    if (!rec[GAME_MODE_CAMPAIGN].is_nil() && rec["stars"].int_or(0) > 0) {
      // A first win stays on "nostar" with three unlit stars until the script plays it. A rise
      // from 1 star to 3 shows the campaign look with one star lit.
      if (!(stars_shown && data.star_count_before == 0)) f->set_mode("campaign", false);
      f->set_stars(stars_shown ? data.star_count_before : rec["stars"].int_or(0));
    }
    // Iron comes after campaign because both use the body and the later one stays; heroic is on
    // the wings and goes with either.
    if (!rec[GAME_MODE_IRON].is_nil() && data.iron_level != i) f->set_mode("iron", false);
    if (!rec[GAME_MODE_HEROIC].is_nil() && data.heroic_level != i) f->set_mode("heroic", false);
    for (EndlessLevelFlagView* e : endless_flags()) {
      if (e->unlocks_at_level != i || unlocked_now) continue;
      e->hidden = false;
      // Marked as seen when its turn comes, so later entries leave the balloon out.
      if (e->show_balloon && !host->is_seen(*e->show_balloon)) {
        host->set_seen(*e->show_balloon);
        if (auto* b = dynamic_cast<zui::Showable*>(host->find_view(*e->show_balloon))) b->show();
      }
    }
  }
}

void MapViewBase::centre(const Value& slot) {
  const map_progress::UnlockData& data = host->unlock_data();
  // The newest stage of this entry, else the last one of the unbroken run. A slot without records
  // gives 0, which has no flag, so the map stays where it is.
  const int focus = data.unlocked_levels.empty() ? map_progress::unbroken_records(slot)
                                                 : data.unlocked_levels.back();
  if (focus > host->last_level()) return;
  LevelFlagView* f = flag(focus);
  if (!f) return;
  // The flag's place in window units is its map position times the map's scale.
  const Point vs = host->visible_size();
  // In a window 1000 wide, a flag at x 800 on a map scaled by 1.5 gives 500 - 1200 = -700. The
  // drag limits then hold the result to where a drag could bring the map.
  Point p{vs.x / 2 - f->pos.x * scale.x, vs.y / 2 - f->pos.y * scale.y};
  if (drag_limits) p = zui::clamp_into(p, *drag_limits);
  pos = p;
}

void MapViewBase::show_flags() {
  clear_flags();
  if (!host) return;
  const Value slot = host->shown_progress();
  static_look(slot);
  centre(slot);
  platform::Timer& t = host->map_timer();
  // A reveal still running from an earlier call would drive the same flags as the new one.
  t.cancel(reveal_);
  // The script keeps a copy because it runs on for seconds after this method returns. It also uses
  // the map itself, which must stay alive as long as the script runs.
  const map_progress::UnlockData data = host->unlock_data();
  reveal_ = t.script([this, data, slot]() -> zcore::Co<void> {
    co_await platform::wait(1);
    const int last = host->last_level();
    // Going up by stage number puts the won stage before the one it opened: after a win on 3 that
    // unlocks 4, the stars of 3 light up, then the road to 4 is drawn and its flag appears.
    for (int i = 1; i <= last; ++i) {
      const Value rec = map_progress::level_record(slot, i);
      LevelFlagView* f = flag(i);
      if (!rec.is_table() || !f) continue;
      if (data.show_stars_level == i) {
        f->disable(false);
        f->set_stars(data.star_count_before);
        co_await platform::wait(0.5);
        // A stage already won in iron keeps its iron body, and only the stars play.
        if (rec[GAME_MODE_IRON].is_nil()) {
          f->set_mode("gotstar", true);
          co_await platform::wait(1);
          f->set_mode("campaign", true);
        }
        // Only the gained stars play, half a second apart: from 1 to 3 these are stars 2 and 3. A
        // first win starts at star 1.
        for (int j = data.star_count_before + 1; j <= rec["stars"].int_or(0); ++j) {
          host->queue_sound("GUIWinStars");
          f->animate_star(j);
          co_await platform::wait(0.5);
        }
        f->enable();
      }
      if (data.iron_level == i) co_await reveal_badge(host, f, "iron", 4);
      if (data.heroic_level == i) co_await reveal_badge(host, f, "heroic", 2);
      if (data.new_level == i) {
        MapRoadView* road = nullptr;
        // static_look left this road hidden. If no hidden road leads to the stage, its flag comes
        // up without the wait.
        for (MapRoadView* r : roads())
          if (r->unlock_at == i && r->hidden) {
            road = r;
            break;
          }
        if (road) {
          road->show(true);
          // The decorations named by the road start together with it, while the flag waits until
          // the road is drawn.
          for (const std::string& id : road->trigger_views)
            if (auto* d = dynamic_cast<MapDecoView*>(host->find_view(id))) d->enable();
          co_await platform::wait(road->get_wait_delay());
        }
      }
      // Several stages can come up in one reveal, as a repair may add more than one; only the
      // stage in new_level has its road drawn first.
      if (data.is_unlocked(i)) {
        map_progress::logger().info("flag %d pops up", i);
        for (EndlessLevelFlagView* e : endless_flags())
          if (e->unlocks_at_level == i) e->show();
        f->disable(false);
        f->set_mode("new_flag", true);
        host->queue_sound("GUIMapNewFlah");
        co_await platform::wait(1);
        // "new_flag" ends on frame 22, the single frame of "nostar", so the change of look does
        // not jump.
        f->set_mode("nostar", false);
        f->enable();
      }
    }
    // A count of 1 means that stage 2 has no record yet, so the balloon points a new player to the
    // first flag.
    if (map_progress::unbroken_records(slot) == 1) {
      co_await platform::wait(0.5);
      if (auto* b = dynamic_cast<zui::Showable*>(host->find_view("map_balloon_start_here_view")))
        b->show();
    }
  });
}

// --- classes ---------------------------------------------------------------------------------

void register_classes() {
  gg::register_like<LevelFlagView>("LevelFlagView", "ZView", {}, {"level_idx"});
  gg::register_like<EndlessLevelFlagView>("EndlessLevelFlagView", "ZView", {}, {"level_idx"});
  gg::register_like<MapRoadView>("MapRoadView", "ZImageView");
  auto* map = gg::register_like<MapView>("MapView", "ZImageView");
  // A copy is extended by MapView::included and registered again, so the entry made above is not
  // changed in place.
  zui::ClassInfo copy = *map;
  MapView::included(copy);
  zui::register_class(std::move(copy));
  gg::register_like<MapDecoView>("MapDecoView", "ZImageView");
  // The pop-ups still to come, as plain views: the window keeps every id.
  gg::register_like<zui::ZView>("AskForRatingView", "ZView");
}

}  // namespace map_views
