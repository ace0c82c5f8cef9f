// The wave flags at the road entrances, the incoming report, and the HUD's reactions to the
// wave spawner: a group ready, a group sent (the first one unlocks the powers and the
// backpack and starts the battle music), a group called early.
#include "all-phone/hud/game_gui_flags.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/printf.h>

#include "all-phone/hud/game_gui.h"
#include "all/gg_classes.h"
#include "all/gui_utils.h"
#include "all/screen_utils.h"
#include "all/i18n.h"
#include "all/path_db.h"
#include "all/sound_db.h"
#include "all/stage.h"
#include "all/user_casts.h"
#include "all/wave_db.h"

namespace game_gui {

namespace {

namespace g = platform::graphics;
using zcore::Point;

constexpr double kPi = std::numbers::pi;
// Frames per second of the wave tables' intervals.
constexpr double kWaveFps = 30;
// Kept from every border of the visible battlefield, besides the safe-area inset.
constexpr double kFlagMargin = 65;
// The alpha of a flag that cannot be tapped because the HUD is busy with another mode.
constexpr double kFadedAlpha = 0.2;

// Halves go up for negative values too: 2.5 becomes 3 and -2.5 becomes -2.
double round_half_up(double v) {
  return std::floor(v + 0.5);
}

using screen_utils::pass_taps;
using screen_utils::picture;

// Returns nullptr when the label class is not registered or makes something else, so callers have
// to test the result. The font is loaded last, once its name and size are set.
std::shared_ptr<gg::GGLabel> label(const std::string& font, double font_size, Point size,
                                   platform::Color color, const std::string& text) {
  const zui::ClassInfo* c = zui::find_class("GGLabel");
  auto l = c ? std::dynamic_pointer_cast<gg::GGLabel>(c->create()) : nullptr;
  if (!l) return nullptr;
  l->size = size;
  l->font_name = font;
  l->font_size = font_size;
  l->text_align = "center";
  l->line_height = 1;
  l->colors.text = color;
  l->text = text;
  pass_taps(*l);
  l->load_font();
  return l;
}

// The bubble's arrow: the polygon (0, 12), (10, 6), (5, 6), (5, 0) in the bubble's colour. It
// is not convex, so it is drawn as the two triangles either side of (0, 12)-(5, 6).
class TooltipArrow : public zui::ZView {
 public:
  void _draw_self() override {
    const platform::Color c = IncomingTooltip::background;
    // The current draw colour carries the alpha of the bubble's fade. Multiplying by it lets the
    // arrow fade together with the bubble.
    const double f = g::get_color().a / 255;
    g::set_color(c.r, c.g, c.b, c.a * f);
    const double a[] = {0, 12, 10, 6, 5, 6};
    const double b[] = {0, 12, 5, 6, 5, 0};
    g::polygon(platform::DrawMode::fill, a);
    g::polygon(platform::DrawMode::fill, b);
  }
};

}  // namespace

void register_flag_classes() {
  gg::register_like<WaveFlag>("WaveFlag", "ZView");
  gg::register_like<IncomingTooltip>("IncomingTooltip", "ZView");
}

// ---------------------------------------------------------------------------------------------
// Placement

Point find_flag_position(const VisibleCoords& vc, Point pf, Point vf, const FlagMargins& margins,
                         std::optional<double> len) {
  // Looks for the border nearest to `pf` on the line through it along `vf`, then keeps the flag a
  // margin inside that border. `vf` has to be of length 1, since margins and `len` are multiplied
  // by it as distances.
  enum Border { top, bottom, right, left };
  struct Hit {
    Border border;
    Point at;
    double d2;
  };
  std::optional<Hit> nearest;
  auto consider = [&](Border border, std::optional<double> t) {
    if (!t) return;
    const Point at = pf + vf * *t;
    const double d2 = (at.x - pf.x) * (at.x - pf.x) + (at.y - pf.y) * (at.y - pf.y);
    // The comparison is strict, so at a corner met at equal distance the border considered first
    // wins: top, bottom, right, left. A border behind the point counts as well, which serves an
    // entrance that lies outside the visible field.
    if (!nearest || d2 < nearest->d2) nearest = Hit{border, at, d2};
  };
  // A border nearly parallel to the direction is never met.
  auto along_y = [&](double y) -> std::optional<double> {
    if (std::fabs(vf.y) < 0.00001) return std::nullopt;
    return (y - pf.y) / vf.y;
  };
  auto along_x = [&](double x) -> std::optional<double> {
    if (std::fabs(vf.x) < 0.00001) return std::nullopt;
    return (x - pf.x) / vf.x;
  };
  consider(top, along_y(vc.top));
  consider(bottom, along_y(vc.bottom));
  consider(right, along_x(vc.right));
  consider(left, along_x(vc.left));
  // Only a direction of almost no length meets no border; the flag then stays on the entrance.
  if (!nearest) return pf;
  const double d = std::sqrt(nearest->d2);
  const double margin = nearest->border == top      ? margins.t
                        : nearest->border == bottom ? margins.b
                        : nearest->border == left   ? margins.l
                                                    : margins.r;
  // Towards the top or bottom the flag stays on the entrance unless that is too near the border.
  // With the border at y 0, a margin of 65 and the road pointing up, an entrance at y 30 puts the
  // flag at 65, and one at y 80 leaves it at 80.
  if (nearest->border == top || nearest->border == bottom) {
    if (d < margin) {
      logger().debug("flag at (%s,%s) moved %s inside the border", pf.x, pf.y, margin);
      return nearest->at - vf * margin;
    }
    return pf;
  }
  // Towards a side the flag goes `len` along the road if that still leaves the margin, else to the
  // margin itself. With the border at x 1000, the entrance at 900 and a margin of 65, a `len` of
  // 20 gives 920, while a `len` of 50 would need 115 of the 100 available and gives 935.
  if (len && d > *len + margin) return pf + vf * *len;
  return nearest->at - vf * margin;
}

// ---------------------------------------------------------------------------------------------
// WaveFlag

std::shared_ptr<WaveFlag> WaveFlag::make(GameGui* gui, bool flying, std::optional<double> duration,
                                         const std::string& report) {
  auto f = std::make_shared<WaveFlag>();
  // The base class is set up first and `gui` is assigned next, because the flag's own initialize
  // reads the HUD's store for the start of the countdown.
  f->ZView::initialize({});
  f->gui = gui;
  f->initialize(flying, duration, report);
  return f;
}

void WaveFlag::initialize(bool is_flying, std::optional<double> wait, const std::string& text) {
  duration = wait;
  report = text;
  // The countdown is measured from the store's tick clock at this moment, not from the view's
  // frame time.
  if (gui && gui->store()) start_game_ts = gui->store()->tick_ts;
  remove_children();
  auto h = picture("waveFlag_selected");
  auto bg = picture("waveFlag_0003");
  auto ic = picture(is_flying ? "waveFlag_0002" : "waveFlag_0001");
  auto pt = picture("waveFlag_0004");
  size = h->size;
  anchor = size * 0.5;
  const Point centre = size * 0.5;
  for (const auto& v : {h, bg, ic}) {
    v->anchor = v->size * 0.5;
    v->pos = centre;
  }
  h->hidden = true;
  // The countdown circle shows only inside the pie that `phase` leaves: from twelve o'clock
  // clockwise, empty when the wait begins, whole when it is over.
  bg->clip = true;
  // The closure is stored in the circle itself. A shared pointer in it would make the circle hold
  // itself and never be freed.
  zui::ZView* bg_raw = bg.get();
  bg->clip_fn = [this, bg_raw] {
    const double rad = std::max(bg_raw->size.x, bg_raw->size.y) / 2;
    const double from = 3 * kPi / 2, to = 7 * kPi / 2 - 2 * kPi * phase();
    // At the very start the pie has no angle and nothing is drawn, which leaves the circle clipped
    // away entirely. At a phase of 0.25 the pie spans three quarters of a turn.
    if (to - from < 1e-9) return;
    g::arc(platform::DrawMode::fill, platform::ArcType::pie, bg_raw->size.x / 2,
           bg_raw->size.y / 2, rad, from, to, 12);
  };
  // The pointer's inner end lies 4 units inside the icon's rim; it turns about the centre.
  pt->anchor = {4 - ic->size.x / 2, pt->size.y / 2};
  pt->pos = centre;
  pt->r = -kPi / 2;
  // Plain pointers into the flag's own children, valid for as long as these stay attached; the
  // tree owns them.
  halo = h.get();
  bg_circle = bg.get();
  icon = ic.get();
  pointer = pt.get();
  for (const auto& v : {h, bg, ic, pt}) add_child(v);

  keep_pointer_events(*this);
  on_click = [this](int, double, double, bool, bool) {
    tapped();
    return false;
  };
}

// The share of the wait that is left: 5 s into a wait of 20 s it is 0.75. A flag without a
// duration gives 0 and therefore shows its circle whole. The clamp holds it at 0 when the wait has
// run over.
double WaveFlag::phase() const {
  if (!duration || !(*duration > 0)) return 0;
  const Store* s = gui ? gui->store() : nullptr;
  const double elapsed = s ? s->tick_ts - start_game_ts : 0;
  return std::clamp((*duration - elapsed) / *duration, 0.0, 1.0);
}

void WaveFlag::update(double dt) {
  ZView::update(dt);
  // The base update comes first and may have ended the flag, in which case nothing more is written
  // to it.
  if (is_destroyed()) return;
  // The flag is first moved off earlier flags and then off the controls and the screen's edges, so
  // where the two conflict the controls win. It starts from the world point each time, so
  // corrections do not add up.
  if (gui) pos = gui->keep_flag_clear(gui->keep_flag_apart(*this, gui->w2u(world_pos)), size * 0.5);
  if (pulse_animation) {
    // The scale swings between 0.85 + 0.15 * 0.5 = 0.925 and 0.85 + 0.15 * 1.5 = 1.075, 1.25 times
    // a second.
    const double s = 0.85 + 0.15 * (0.5 * std::sin(2 * kPi * 1.25 * ts) + 1);
    scale = {s, s};
  }
  // A called or leaving flag keeps its look: enabling it here would let it be tapped again, and
  // setting the alpha would undo its fade.
  if (clicked || hide_timer || !gui) return;
  if (gui->mode == GUI_MODE_IDLE) {
    if (is_disabled()) enable();
    alpha = 1;
  } else {
    if (!is_disabled()) disable(false);
    alpha = kFadedAlpha;
  }
}

void WaveFlag::remove_with_animation() {
  // The pulse writes the scale on each update and would overwrite the growing of the tween below.
  pulse_animation = false;
  if (auto a = alert_view.lock()) a->destroy();
  alert_view.reset();
  // A running timer means that the flag is leaving already, so a second call starts no second
  // tween.
  if (hide_timer || !gui) return;
  // The tween holds the flag until it ends, since it writes into it.
  auto self = std::static_pointer_cast<WaveFlag>(shared_from_this());
  hide_timer = gui->view_timer().tween(0.5, {{&alpha, 0}, {&scale.x, 1.5}, {&scale.y, 1.5}},
                                       platform::Ease("out-quad"), [self] {
                                         self->hidden = true;
                                         self->remove_from_parent();
                                       });
}

void WaveFlag::select() {
  sound_db.queue("GUIQuickMenuOver");
  selected = true;
  if (halo) halo->hidden = false;
  // The flag hands itself over so that the report can follow it as the camera moves.
  if (auto* t = gui ? gui->view_as<IncomingTooltip>("incoming_tooltip") : nullptr)
    t->show(pos.x, pos.y, report, this);
}

void WaveFlag::deselect() {
  // Kept before it is cleared, since the test at the end still needs it.
  const bool was_selected = selected;
  selected = false;
  if (halo) halo->hidden = true;
  auto* t = gui ? gui->view_as<IncomingTooltip>("incoming_tooltip") : nullptr;
  if (!t) return;
  // Another flag's report stays open.
  auto tracked = t->tracking_flag.lock();
  if (was_selected || tracked.get() == this) t->hide();
}

// The first tap selects the flag and opens its report; a second tap on the selected flag calls the
// wave. A flag that was called or is leaving ignores taps.
void WaveFlag::tapped() {
  if (clicked || hide_timer) return;
  if (selected) {
    logger().debug(">>> sending next wave...");
    disable(true);
    // Marked before the wave is called, so that remove_wave_flags() already finds it set when the
    // wave is reported as sent, and so that no further tap calls another wave.
    clicked = true;
    if (gui && gui->store()) user_casts::call_wave(gui->store());
    deselect();
    return;
  }
  // The general deselection comes before select(); the other way round it could take back the
  // selection just made.
  if (gui) gui->deselect_all();
  select();
}

// ---------------------------------------------------------------------------------------------
// IncomingTooltip

void IncomingTooltip::initialize(const zui::InitArgs& args) {
  ZView::initialize(args);
  size = {200, 90};
  colors.background = background;
  pass_taps(*this);
  // Clears what an earlier initialize built, so a repeated call does not stack a second arrow and
  // set of labels.
  remove_children();
  auto a = std::make_shared<TooltipArrow>();
  a->ZView::initialize({});
  a->size = {10, 12};
  a->anchor = {5, 6};
  pass_taps(*a);
  arrow = a.get();
  add_child(a);
  auto t = label("h", 11, {180, 15}, {255, 115, 55, 255}, i18n::_("INCOMING WAVE"));
  auto r = label("body", 11, {180, 90}, {255, 245, 210, 255}, "");
  auto p = label("sans", 9, {180, 10}, {255, 131, 69, 255}, i18n::_("WAVE_TOOLTIP_TAP_AGAIN"));
  if (t) {
    t->pos = {0, 4};
    title = t.get();
    add_child(t);
  }
  if (r) {
    // 19 is where the title would end: its top at 4 plus its height of 15.
    r->pos = {0, t ? t->pos.y + t->size.y : 19};
    report = r.get();
    add_child(r);
  }
  if (p) {
    phrase = p.get();
    add_child(p);
  }
}

// Sizes the bubble around the text. Nothing is changed when one of the three labels is missing.
void IncomingTooltip::set_report(const std::string& text) {
  if (!title || !report || !phrase) return;
  report->text = text;
  double widest = std::max(title->get_text_width(title->text), phrase->get_text_width(phrase->text));
  // The report's width is that of its longest line.
  size_t from = 0;
  // Goes through the lines, a last one without a line break and empty ones included. For "ab\ncd"
  // it takes 0 to 2, then 3 to 5, and stops at 6; an empty text is measured once as an empty line.
  while (from <= text.size()) {
    const size_t end = std::min(text.find('\n', from), text.size());
    widest = std::max(widest, report->get_text_width(text.substr(from, end - from)));
    from = end + 1;
  }
  const double w = widest + 20;
  // The widths are set before the lines are counted, because wrapping depends on the label's
  // width. The extra 20 leaves 10 on each side of the widest centred line.
  size.x = title->size.x = report->size.x = phrase->size.x = w;
  const int lines = text.empty() ? 0 : report->get_wrap_lines().count;
  report->size.y = lines * report->get_font_height() * report->line_height;
  report->pos.y = title->pos.y + title->size.y;
  // With the title ending at 19, two report lines of 14 and the phrase's 10, the height is 19 + 28
  // + 10 + 10 = 67. The phrase then starts at 49, which is 2 below the report and leaves 8 under
  // it.
  size.y = title->pos.y + title->size.y + report->size.y + phrase->size.y + 10;
  phrase->pos = {0, size.y - phrase->size.y - 8};
}

// Run before each new fade, so that two tweens do not write the alpha at once. It also drops the
// end step of hide(), which would otherwise close a bubble that was opened again in the meantime.
void IncomingTooltip::cancel_fade() {
  if (timer && gui) gui->view_timer().cancel(*timer);
  timer.reset();
}

void IncomingTooltip::show(double x, double y, const std::string& text, WaveFlag* flag) {
  tracking_flag = flag ? std::static_pointer_cast<zui::ZView>(flag->shared_from_this())
                       : std::weak_ptr<zui::ZView>();
  // The text goes in before the placement, which depends on the size it gives the bubble.
  set_report(text);
  // 5 and 6 are the arrow's reach beside and below its anchor; 15 the gap to the flag.
  Point at;
  // The bubble opens to the left where there is room for one and a half of its widths, and to the
  // right elsewhere. 120 wide with the flag at x 300 it starts at 160 and ends at 280, 20 short of
  // the flag; with the flag at x 100 it starts at 120.
  if (1.5 * size.x < x) {
    if (arrow) {
      arrow->pos.x = size.x;
      arrow->scale.x = -1;
    }
    at.x = x - size.x - 5 - 15;
  } else {
    if (arrow) {
      arrow->pos.x = 0;
      arrow->scale.x = 1;
    }
    at.x = x + 5 + 15;
  }
  // Opened above the flag, the bubble must clear the top bar, which is drawn over it.
  const double above = y - size.y - 6 - 15;
  // Near the top it opens below the flag. 67 high with the flag at y 300, it starts at 212 if the
  // top bar ends no lower than that; with the flag at y 90, less than 100.5, it starts at 111.
  if (y < 1.5 * size.y || above < (gui ? gui->top_bar_bottom() : 0)) {
    if (arrow) {
      arrow->pos.y = 0;
      arrow->scale.y = -1;
    }
    at.y = y + 6 + 15;
  } else {
    if (arrow) {
      arrow->pos.y = size.y;
      arrow->scale.y = 1;
    }
    at.y = above;
  }
  pos = {round_half_up(at.x), round_half_up(at.y)};
  // The offsets are taken from the rounded place, and update() adds them to the flag's position.
  // The side chosen here is kept while the bubble follows the flag.
  x_offset = pos.x - x;
  y_offset = pos.y - y;
  cancel_fade();
  hidden = false;
  // Each opening fades in from nothing, even if the bubble was showing another flag's report.
  // Without a HUD there is no timer, and it appears at once.
  alpha = 0;
  if (gui)
    timer = gui->view_timer().tween(0.25, &alpha, 1, platform::Ease("out-quad"));
  else
    alpha = 1;
}

void IncomingTooltip::hide() {
  if (!hidden) {
    cancel_fade();
    if (gui) {
      timer = gui->view_timer().tween(0.25, &alpha, 0, platform::Ease("out-quad"), [this] {
        hidden = true;
        timer.reset();
      });
    } else {
      hidden = true;
    }
  }
  // Let go of at once, not at the end of the fade: the bubble fades where it stands, and
  // deselect() no longer takes it for this flag's.
  tracking_flag.reset();
}

void IncomingTooltip::update(double dt) {
  ZView::update(dt);
  if (hidden || !gui) return;
  // When the HUD leaves its idle mode the bubble vanishes without a fade; a fade still running is
  // cancelled so that it does not go on writing the alpha.
  if (gui->mode != GUI_MODE_IDLE) {
    cancel_fade();
    hidden = true;
    tracking_flag.reset();
    return;
  }
  if (auto f = tracking_flag.lock())
    pos = {round_half_up(f->pos.x + x_offset), round_half_up(f->pos.y + y_offset)};
}

// ---------------------------------------------------------------------------------------------
// The HUD's flags

void GameGui::wire_wave_flags() {
  // A restart builds a new window: the old flags went with the old one.
  wave_flags.clear();
  // Without its HUD the report would appear and vanish without fading and would not follow its
  // flag.
  if (auto* t = view_as<IncomingTooltip>("incoming_tooltip")) t->gui = this;
}

// The flags and the report are views: the window's update moves, pulses and fades them.
void GameGui::update_wave_flags(double) {}

// Flags that are fading out stay in the list until the next group, so they are left out here by
// their timer.
std::vector<zcore::Point> GameGui::wave_flag_world_points() const {
  std::vector<zcore::Point> out;
  for (const auto& f : wave_flags)
    if (f && !f->hide_timer && !f->is_destroyed()) out.push_back(f->world_pos);
  return out;
}

std::vector<zcore::Point> GameGui::wave_flag_tap_points() const {
  std::vector<zcore::Point> out;
  for (const auto& f : wave_flags) {
    // Stricter than the world points: a flag that was called or is hidden has a place but takes no
    // tap.
    if (!f || f->hide_timer || f->is_destroyed() || f->clicked || f->hidden) continue;
    out.push_back(to_window(*f, f->size * 0.5));
  }
  return out;
}

void GameGui::create_wave_flags(const std::shared_ptr<WaveGroup>& group) {
  // The old flags fade out on their own after the list is cleared, as the tween of each holds its
  // flag. The report closes with them.
  remove_wave_flags();
  wave_flags.clear();
  Store* s = store();
  zui::ZView* layer = view("layer_gui_world");
  if (!group || !s || !layer) return;
  const StageLocations* locations = s->level ? &s->level->locations : nullptr;
  // The safe-area inset is added to the fixed margin: an inset of 20 keeps a flag 85 from that
  // border.
  const FlagMargins margins{safe_frame.t + kFlagMargin, safe_frame.b + kFlagMargin,
                            safe_frame.l + kFlagMargin, safe_frame.r + kFlagMargin};
  for (const WaveRecord& wave : group->waves) {
    const int pi = wave.path_index;
    const StageEntrance* entrance = locations ? locations->entrance_of_path(pi) : nullptr;
    if (!entrance) {
      // Each path is reported once and then remembered, since a later group may well use the same
      // path again.
      auto& said = wave_flag_paths_without_entrance;
      if (std::find(said.begin(), said.end(), pi) == said.end()) {
        said.push_back(pi);
        logger().warning("path %s has no entrance: its waves show no flag", pi);
      }
      continue;
    }
    if (!path_db.is_path_active(pi)) continue;
    std::optional<double> countdown;
    // The first group has no countdown, so its flag shows a whole circle. For later ones the
    // interval is given in frames: 900 frames are 30 s.
    if (group->group_idx > 1) countdown = group->interval / kWaveFps;
    const std::string text = gui_utils::incoming_wave_report(*group, pi, s->level_mode);
    auto flag = WaveFlag::make(this, wave.some_flying, countdown, text);
    // Turns the pointer from its upward rest position to the entrance's direction, the same angle
    // that places the flag.
    if (flag->pointer) flag->pointer->r = entrance->r;
    flag->hidden = false;
    const Point dir{std::cos(entrance->r), std::sin(entrance->r)};
    flag->world_pos = find_flag_position(s->visible_coords, entrance->pos, dir, margins,
                                         entrance->len);
    // Gives the flag its position and alpha before it is first drawn. It is not in the list yet,
    // so keep_flag_apart() compares it with all the flags placed before it.
    flag->update(0);
    layer->add_child(flag, 1);
    wave_flags.push_back(flag);
  }
}

std::vector<GameGui::FlagObstacle> GameGui::flag_obstacles() const {
  std::vector<FlagObstacle> out;
  auto box_of = [this](const zui::ZView& v, bool beside) {
    // Two opposite corners are converted and then sorted, so the box is right even if the view is
    // mirrored.
    const Point a = to_window(v, {0, 0}), c = to_window(v, v.size);
    return FlagObstacle{std::min(a.x, c.x), std::max(a.x, c.x), std::min(a.y, c.y),
                        std::max(a.y, c.y), beside};
  };
  // The controls along the screen's top and bottom.
  for (const char* id : {"hud_view", "pause_button", "powers_view", "bag_view"}) {
    // A control sliding out of the screen leaves the flag its place.
    const zui::ZView* v = view(id);
    if (!v) continue;
    const FlagObstacle b = box_of(*v, false);
    if (b.x1 - b.x0 < 1 || b.y1 - b.y0 < 1) continue;
    out.push_back(b);
  }
  // The heroes' portraits down the left edge.
  for (const char* id : {"hero_portrait_1", "hero_portrait_2"}) {
    const zui::ZView* v = view(id);
    // A hidden portrait takes no room, and flags may stand in its place.
    if (!v || v->hidden) continue;
    out.push_back(box_of(*v, true));
  }
  return out;
}

// Takes the flag's centre and half its size and returns the nearest allowed centre on the screen,
// moved off the controls it would overlap.
Point GameGui::keep_flag_clear(Point u, Point half) const {
  // On the screen: a screen wider than the field's widest shape shows less of its height.
  const double l = safe_frame.l + half.x, r = sw - safe_frame.r - half.x;
  const double t = safe_frame.t + half.y, b = sh - safe_frame.b - half.y;
  // The upper limit is raised to the lower one where the screen is too small for both, because
  // clamp needs its limits in order.
  u.x = std::clamp(u.x, l, std::max(l, r));
  u.y = std::clamp(u.y, t, std::max(t, b));
  std::optional<std::vector<FlagObstacle>> own;
  // While the flags are updated together they share one list of boxes, built by the first that
  // needs it. A call outside that builds its own list and drops it at the end.
  std::optional<std::vector<FlagObstacle>>& boxes = flags_updating_ ? frame_flag_obstacles_ : own;
  if (!boxes) boxes = flag_obstacles();
  // The boxes are taken in order, each against the position the ones before have left. Edges that
  // only touch do not count as overlapping, so a flag just moved off a box is not moved by it
  // again. A top bar from 0 to 50 puts a flag of half height 30 at 80.
  for (const FlagObstacle& o : *boxes) {
    if (u.x + half.x <= o.x0 || u.x - half.x >= o.x1 || u.y + half.y <= o.y0 ||
        u.y - half.y >= o.y1)
      continue;
    if (o.beside) {
      // Off a portrait: to its right, where the column of new-enemy icons below the portraits
      // stays free too.
      u.x = o.x1 + half.x;
    } else {
      // Off a control: below a top one, above a bottom one.
      u.y = (o.y0 + o.y1) / 2 < sh / 2 ? o.y1 + half.y : o.y0 - half.y;
    }
  }
  return u;
}

Point GameGui::keep_flag_apart(const WaveFlag& flag, Point u) const {
  const Point half = flag.size * 0.5;
  for (const auto& other : wave_flags) {
    // A flag gives way only to those before it in the list. The first keeps its place, and two
    // flags do not push each other back and forth.
    if (other.get() == &flag) break;
    if (!other || other->is_destroyed() || other->hidden) continue;
    const Point o = other->pos, oh = other->size * 0.5;
    // Boxes that touch are far enough apart. A flag of half height 30 that overlaps an earlier one
    // of the same size at y 200 goes to 260.
    if (std::abs(u.x - o.x) >= half.x + oh.x || std::abs(u.y - o.y) >= half.y + oh.y) continue;
    // Below the earlier flag, or above it in the screen's lower half.
    u.y = o.y < sh / 2 ? o.y + oh.y + half.y : o.y - oh.y - half.y;
  }
  return u;
}

void GameGui::deselect_wave_flags() {
  // Flags that are not selected are asked too: one of them closes the report if the report still
  // follows it.
  for (const auto& f : wave_flags) f->deselect();
}

void GameGui::show_wave_flags() {
  for (const auto& f : wave_flags) {
    // A called flag stays grey and deaf.
    if (!f->clicked) f->enable();
    f->hidden = false;
  }
}

void GameGui::hide_wave_flags() {
  for (const auto& f : wave_flags) {
    // Disabled as well as hidden. A called flag is left out, as it is disabled already.
    if (!f->clicked) f->disable(false);
    f->hidden = true;
  }
}

void GameGui::remove_wave_flags() {
  // The flags stay in the list while they fade, so this may run again for the same group;
  // remove_with_animation() then does nothing more.
  if (wave_flags.empty()) return;
  for (const auto& f : wave_flags) {
    if (!f->clicked) f->disable(false);
    f->remove_with_animation();
  }
  if (auto* t = view_as<IncomingTooltip>("incoming_tooltip")) t->hide();
}

// ---------------------------------------------------------------------------------------------
// The wave spawner's signals

void GameGui::register_wave_flag_handlers() {
  handlers_.set(SGN_NEXT_WAVE_READY, [this](const std::shared_ptr<WaveGroup>& group) {
    sound_db.queue("GUINextWaveReady");
    create_wave_flags(group);
    // The flags are created even while the HUD is hidden, so that show_wave_flags() has them to
    // bring back.
    if (gui_hud_hidden) hide_wave_flags();
    Store* s = store();
    if (s && s->level && s->level->show_next_wave_balloon) {
      // Cleared before the balloon is shown, so the level shows it for one group only.
      s->level->show_next_wave_balloon = false;
      show_balloon("TB_WAVE");
    }
    refresh_fullads_icons();
  });
  handlers_.set(SGN_NEXT_WAVE_SENT, [this](const std::shared_ptr<WaveGroup>& group) {
    remove_wave_flags();
    show_early_wave_reward();
    // The first group marks the start of the battle. The playing music is stopped before the new
    // track is queued, since stopping the group afterwards could take the new track with it.
    if (group && group->group_idx == 1) {
      unlock_powers_at_first_wave();
      unlock_bag_at_first_wave();
      sound_db.stop_group("MUSIC");
      // The level number is padded to two digits: level 7 plays "MusicBattle_07".
      if (const Store* s = store())
        sound_db.queue(fmt::sprintf("MusicBattle_%02d", s->level_idx));
      refresh_fullads_icons();
    }
    sound_db.queue("GUINextWaveIncoming");
  });
  handlers_.set(SGN_EARLY_WAVE_CALLED, [this](const std::shared_ptr<WaveGroup>&, int,
                                              double remaining, const zcore::Value& score) {
    powers_early_wave_bonus(remaining);
    // A score that is not a number shows no bonus; 12.5 is shown as 13.
    if (score.is_number()) show_bonus(int(round_half_up(score.as_number())));
  });
}

}  // namespace game_gui
