/*
 * Lays the credit rows out in one tall view, moves it up through the window and reports the slots
 * screen as the next one. init measures the rows into container, then wraps that in a parchment or
 * uses it directly; the result is scroller, whose y update, scroll_by and dragging change.
 * Reaching the end, the back button, the skip label and the leave keys lead to on_end_credits,
 * which fades the scroller and calls back later from the timer. The timer holds pointers into the
 * views and the input rows capture the screen, so destroy must undo both.
 */
#include "all/screens/screen_credits.h"

#include <algorithm>
#include <cmath>

#include "all/gg_button.h"
#include "all/gg_label.h"
#include "all/i18n.h"
#include "all/screen_utils.h"
#include "all/sound_db.h"
#include "all/storage.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zframe/zui_window.h"
#include "version.h"

namespace screen_credits {

namespace {

namespace zui = zframe::zui;
namespace ism = zframe::ism;
using zcore::Value;

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("screen_credits");
  return l;
}

constexpr double REF_W_PHONE = 480, REF_H_PHONE = 320;
constexpr double FONT_FACTOR = 0.7;  // phone and tablet
constexpr double GAP = 35;           // 50 x the factor, rounded as the phone lays it out
constexpr double LABEL_W = 380;
constexpr double PARCHMENT_W = 592;

// Sizes are given before FONT_FACTOR: body's 15 becomes 10.5. line_height multiplies the font's
// height.
struct Style {
  const char* font;
  double size;
  platform::Color normal, ending;
  double line_height;
};

// The styles are static, so the returned pointer stays valid; null means an unknown name, and the
// caller skips the row.
const Style* style_of(const std::string& s) {
  static const platform::Color black{0, 0, 0, 255}, light{212, 163, 115, 255},
      head{255, 253, 210, 255};
  static const Style body{"Comic Book Italic", 15, black, light, 1},
      body_ja{"NotoSansCJKjp-Regular", 13, black, light, 1.1}, h1{"body_bold", 20, black, head, 1},
      h2{"body_bold", 18, black, head, 1}, h3{"body_bold", 13, black, light, 1};
  if (s.empty() || s == "body") return &body;
  if (s == "body_ja") return &body_ja;
  if (s == "h1") return &h1;
  if (s == "h2") return &h2;
  if (s == "h3") return &h3;
  return nullptr;
}

using screen_utils::pass_taps;
using screen_utils::picture;

// Null when the class is not registered or makes something else, so callers must check.
std::shared_ptr<gg::GGLabel> make_label() {
  const zui::ClassInfo* c = zui::find_class("GGLabel");
  return c ? std::dynamic_pointer_cast<gg::GGLabel>(c->create()) : nullptr;
}

}  // namespace

ScreenCredits::ScreenCredits() {
  load_settings = [] { return storage.load_settings(); };
  play_sound = [](const std::string& id) { sound_db.queue(id); };
  required_sounds = {"common", "music_screen_credits"};
  required_textures = {"screen_credits", "screen_credits_bg"};
  ref_res = texture_size_alias("iphone");
}

void ScreenCredits::init(double w, double h, DoneCallback done) {
  const CreditsArgs* credits = args.get<CreditsArgs>();
  const bool ending = credits && credits->ending;
  // The end sequence queues its own music before it opens the ending credits.
  if (!sound_db.sound_is_playing("MusicEndCredits")) sound_db.queue("MusicEndCredits");
  init(w, h, std::move(done), ending);
}

void ScreenCredits::init(double w, double h, DoneCallback done, bool ending) {
  timer_.clear();
  done_ = std::move(done);
  ending_version = ending;
  // Loaded afresh at each opening, so the headings follow the current locale.
  rows = load_rows ? load_rows() : credits_data();
  end_credits_done = scroll_paused = pressed_ = false;
  scroll_speed_max = 50;
  scroll_speed = 0;
  scroll_phase = 1;
  row_views.clear();

  auto area = screen_utils::clamp_window_aspect(w, h, REF_W_PHONE, REF_H_PHONE);
  sw = area.sw;
  sh = area.sh;
  window_ = std::dynamic_pointer_cast<zui::ZWindow>(
      zui::find_class("ZWindow") ? zui::find_class("ZWindow")->create() : nullptr);
  container = std::make_shared<zui::ZView>();
  if (!window_) {
    log().error("the credits window cannot be made; leaving the credits");
    if (done_) done_(ScreenSwitch::to(Screen::slots));
    done_ = nullptr;
    return;
  }
  container->initialize({});
  window_->size = {sw, sh};
  window_->scale = {area.scale, area.scale};
  window_->origin = area.origin;
  window_->colors.background = platform::Color{0, 0, 0, 255};
  // Static members, shared by all labels, so they are set before the rows below load their fonts
  // and are measured.
  gg::GGLabel::font_scale = area.scale;
  gg::GGLabel::ref_h = REF_H_PHONE;
  pass_taps(*container);

  // The rows, top to bottom.
  double y = 0;
  for (const CreditsRow& row : rows) {
    if (row.text.empty()) {
      y += GAP;
      continue;
    }
    if (row.style == "image") {
      if (ending_version && row.option.is_bool() && row.option.as_bool()) continue;
      auto img = picture(row.text);
      img->anchor = {img->size.x / 2, 0};
      img->pos = {sw / 2, y};
      container->add_child(img);
      row_views.push_back(img);
      y += img->size.y + 8;
      continue;
    }
    const Style* st = style_of(row.style);
    if (!st) continue;  // an unknown style takes no room
    auto l = make_label();
    if (!l) continue;
    l->font_name = st->font;
    l->font_size = st->size * FONT_FACTOR;
    l->line_height = st->line_height;
    l->text_align = row.option.is_string() ? row.option.as_string() : "center";
    l->colors.text = ending_version ? st->ending : st->normal;
    l->text = row.text;
    // The height of 1000 is provisional: the text is wrapped at 380 units and measured with its
    // font loaded, then the real height replaces it. Three lines of a font 12 high at line height
    // 1.1 take 39.6.
    l->size = {LABEL_W, 1000};
    pass_taps(*l);
    l->load_font();
    double lh = l->get_wrap_lines().count * l->line_height * l->get_font_height();
    l->size.y = lh;
    l->anchor = {LABEL_W / 2, 0};
    l->pos = {sw / 2, y};
    container->add_child(l);
    row_views.push_back(l);
    y += lh;
  }
  tot_y = y;
  container->size = {sw, tot_y};

  if (!ending_version) {
    build_parchment();
  } else {
    // With sh 320 the rows start at 213.3. The extra 100 of height leaves a band below the last
    // row: for tot_y 1000 at scale 1, end_y is 320 - 1100 = -780, where the rows end at 220.
    scroller = container;
    scroller->size.y = tot_y + 100;
    scroller->anchor = {sw / 2, 0};
    scroller->pos = {sw / 2, 2 * sh / 3};
    window_->add_child(scroller);
  }
  scroller->clip = true;
  start_y = scroller->pos.y;
  // The y at which the scroller's lower edge meets the window's. It counts the scroller's size and
  // scale, so the layout above must be finished first.
  end_y = sh - scroller->size.y * scroller->scale.y;
  pass_taps(*scroller);
  scroller->can_drag = true;
  scroller->drag_limits = zcore::Rect{{scroller->pos.x, start_y}, {0, end_y}};
  // A press stops the scroll and an unmoved release starts it again, even when a key had paused
  // it; after a drag it stays paused where the player left it.
  scroller->on_down = [this](int, double, double, bool) {
    pressed_ = true;
    scroll_paused = true;
    return true;
  };
  scroller->on_click = [this](int, double, double, bool, bool moved) {
    if (pressed_ && !moved) scroll_paused = false;
    pressed_ = false;
    return true;
  };
  scroller->on_drop = [this](zui::ZView*, bool) {
    pressed_ = false;
    return true;
  };

  if (ending_version) {
    build_skip_label();
  } else {
    build_back_button();
  }

  zframe::input_state_machine.init(input_rows(), window_, default_key_mappings_table(),
                                   load_settings ? load_settings() : Value::table());
}

void ScreenCredits::build_parchment() {
  auto top = picture("credits_tile_lt");
  const double tw = top->size.x > 0 ? top->size.x : PARCHMENT_W;
  const double th = top->size.y;
  const double m = th / 3;
  auto parchment = std::make_shared<zui::ZView>();
  parchment->initialize({});
  parchment->add_child(top);
  double y = th - 2;
  auto bottom = picture("credits_tile_lt");
  const double bh = bottom->size.y;
  // Middle tiles overlap by 2 units until the rows and a margin m at both ends are covered. With
  // end tiles 90 high, m 30, middle tiles 102 high and tot_y 1000, y goes from 88 in steps of 100
  // to 988, the first value past 970; the bottom tile then ends at 1078, beyond the 1060 needed. A
  // middle tile of 2 units or less would not advance y, so it ends the loop.
  for (;;) {
    auto mid = picture("credits_tile_lc");
    const double mh = mid->size.y;
    if (mh <= 2 || y >= tot_y + 2 * m - bh) break;
    mid->pos = {0, y};
    parchment->add_child(mid);
    y += mh - 2;
  }
  // The bottom tile is the top one upside down.
  bottom->scale = {1, -1};
  bottom->pos = {0, y + bh};
  parchment->add_child(bottom);
  parchment->size = {PARCHMENT_W, y + bh};
  parchment->anchor = {PARCHMENT_W / 2, 0};
  parchment->pos = {sw / 2, 0};
  // At least natural size, at most double: sw 480 with tiles 592 wide gives 0.81, raised to 1.
  const double s = std::clamp(sw / tw, 1.0, 2.0);
  parchment->scale = {s, s};
  // The rows were centred on sw / 2, so anchoring there and placing the anchor at half the
  // parchment's width centres them for any sw.
  container->anchor = {sw / 2, 0};
  container->pos = {PARCHMENT_W / 2, m};
  container->clip = true;
  parchment->add_child(container);

  auto vlabel = make_label();
  if (vlabel) {
    std::string v(version.string);
    if (!version.bundle_keywords.empty()) v += " " + std::string(version.bundle_keywords);
    vlabel->text = v;
    vlabel->font_name = "numbers_italic";
    vlabel->font_size = 10;
    vlabel->colors.text = platform::Color{0, 0, 0, 255};
    vlabel->text_align = "left";
    vlabel->size = {200, 14};
    vlabel->pos = {70, 0};
    pass_taps(*vlabel);
    parchment->add_child(vlabel);
  }
  auto sword = picture("credits_sword");
  sword->pos = {442, -35};
  parchment->add_child(sword);
  scroller = parchment;
  window_->add_child(scroller);
}

// Needs window_ and scroller in place, since it also starts the fade-in of the rows. If no label
// can be made it returns first, and the rows show at once.
void ScreenCredits::build_skip_label() {
  auto l = make_label();
  if (!l) return;
  l->text = i18n::_("CLICK HERE TO SKIP.\nPLEASE DON'T");
  l->font_name = "body";
  l->font_size = 16 * FONT_FACTOR;
  l->vertical_align = "bottom";
  l->text_align = "center";
  l->colors.text = platform::Color{158, 119, 87, 255};
  l->size = {160, 1000};
  l->load_font();
  l->size.y = 3 * l->get_font_height();
  l->anchor = {l->size.x, l->size.y};
  l->pos = {sw - 15, sh - 8};
  // A raw pointer, because a shared one held by the label's own handlers would keep the label
  // alive.
  gg::GGLabel* raw = l.get();
  l->on_enter = [raw](zui::ZView*) { raw->colors.text = platform::Color{232, 211, 139, 255}; };
  l->on_exit = [raw](zui::ZView*) { raw->colors.text = platform::Color{158, 119, 87, 255}; };
  l->on_click = [this](int, double, double, bool, bool) {
    end_requested();
    return false;
  };
  window_->add_child(l);
  skip_label = l;
  // Hidden, the text fading in, then after five seconds the label.
  l->alpha = 0;
  l->hidden = true;
  scroller->alpha = 0;
  timer_.tween(1, &scroller->alpha, 1, "in-quad");
  timer_.after(5, [this] {
    if (!skip_label) return;
    skip_label->hidden = false;
    timer_.tween(0.5, &skip_label->alpha, 1, "in-quad");
  });
}

void ScreenCredits::build_back_button() {
  Value n = Value::map(
      {{"class", "GGButton"},
       {"default_image_name", "credits_back_0001"},
       {"hover_image_name", "credits_back_0002"},
       {"click_image_name", "credits_back_0002"},
       {"label_text_key", "BACK"},
       {"label_font_size", 36 * FONT_FACTOR},
       {"label_vertical_align", "middle"},
       {"label_fit_size", true},
       {"label_shaders", Value::list({"p_outline", "p_edge_blur"})},
       {"label_shader_args",
        Value::list(
            {Value::map({{"thickness", 3},
                         {"outline_color", Value::list({79 / 255.0, 49 / 255.0, 21 / 255.0, 1})}}),
             Value::map({{"thickness", 1}})})}});
  auto b = zui::build_as<gg::GGButton>(n);
  if (!b) {
    log().warning("the back button cannot be made; escape leaves the credits");
    return;
  }
  // Hung on the window rather than on the scroller, the button stays in the lower left corner
  // while the parchment moves.
  b->anchor = {0, b->size.y};
  b->pos = {0, sh};
  b->focus_nav_ignore = true;
  b->can_drag = false;
  if (b->label) b->label->r = 2 * M_PI / 180;
  b->on_click = [this](int, double, double, bool, bool) {
    if (play_sound) play_sound("GUIButtonCommon");
    end_requested();
    return false;
  };
  window_->add_child(b);
  back_button = b;
}

zframe::ism::Table ScreenCredits::input_rows() {
  auto act = [this](std::function<void()> f) {
    return ism::Command([f](ism::Context&, const ism::Args&) {
      f();
      return true;
    });
  };
  auto end = act([this] { end_requested(); });
  auto pause = act([this] { toggle_pause(); });
  auto up = act([this] { scroll_by(100); });
  auto down = act([this] { scroll_by(-100); });
  // With the default factor of -1 a raw axis of -0.8 becomes 0.8 and scrolls by 100, like the up
  // key; only the sign of the tilt matters.
  auto stick = ism::Command([this](ism::Context& ctx, const ism::Args&) {
    if (!ctx.axis_value || !ctx.machine) return true;
    double factor = ctx.machine->get_prop("joy_y_axis_factor").value_or(-1);
    double v = (*ctx.axis_value)[1] * factor;
    if (v != 0) scroll_by(v > 0 ? 100 : -100);
    return true;
  });
  ism::Table t;
  t["FIRST"] = ism::Rows{{"escape", true, {}, end},  {"return", true, {}, end},
                         {"space", true, {}, pause}, {"up", true, {}, up},
                         {"down", true, {}, down},   {"jleftxy", ism::q_rate_limit, {0.1}, stick},
                         {"ja", true, {}, pause},    {"jb", true, {}, end},
                         {"jdpup", true, {}, up},    {"jdpdown", true, {}, down}};
  return t;
}

void ScreenCredits::toggle_pause() {
  scroll_paused = !scroll_paused;
}

void ScreenCredits::scroll_by(double step) {
  if (!scroller) return;
  scroll_paused = true;
  // The inner min keeps the lower bound from exceeding the upper one, which std::clamp requires;
  // content shorter than the window then stays at start_y.
  scroller->pos.y = std::clamp(scroller->pos.y + step, std::min(end_y, start_y), start_y);
}

void ScreenCredits::update(double dt) {
  // The timer runs before the pause check, so the fades and the final callback go on while the
  // scroll stands still.
  timer_.update(dt);
  WindowScreen::update(dt);
  if (!scroller || scroll_paused) return;
  const double dist = std::abs(scroller->pos.y - end_y);
  if (scroll_phase == 1) {
    // The ramp grows per update, not per second: 50 / 0.25 makes 200 updates to full speed.
    scroll_speed = std::min(scroll_speed + 0.25, scroll_speed_max);
    if (scroll_speed >= scroll_speed_max) scroll_phase = 2;
  } else if (scroll_phase == 2) {
    if (dist < 50) scroll_phase = 3;
  }
  if (scroll_phase == 3) {
    // At a top speed of 50 the speed equals the distance left, so 20 units away it is 20. Such an
    // approach slows without quite arriving, hence the threshold of 0.1 as the end.
    scroll_speed = scroll_speed_max * dist / 50;
    if (scroll_speed < 0.1) {
      scroll_paused = true;
      on_end_credits();
      return;
    }
  }
  scroller->pos.y =
      std::clamp(scroller->pos.y - scroll_speed * dt, std::min(end_y, start_y), start_y);
}

void ScreenCredits::end_requested() {
  on_end_credits();
}

void ScreenCredits::on_end_credits() {
  // Several ways lead here; the flag lets one through until the next init, so a second request
  // neither restarts the fade nor calls back twice.
  if (end_credits_done) return;
  end_credits_done = true;
  if (scroller) timer_.tween(1, &scroller->alpha, 0, "in-quad");
  // The fade takes one second, and the ending waits one more before it reports. The callback is
  // moved out first, so a destroy() it triggers cannot destroy it while it runs.
  timer_.after(ending_version ? 2 : 1, [this] {
    if (!done_) return;
    DoneCallback done = std::move(done_);
    done_ = nullptr;
    done(ScreenSwitch::to(Screen::slots));
  });
}

bool ScreenCredits::on_input(const platform::Event& e) {
  WindowScreen::on_input(e);
  // Keys also go to the input state machine, which holds the screen's rows.
  return false;
}

void ScreenCredits::destroy() {
  // The input rows are removed by the window's pointer, so this comes while window_ is still set;
  // the timer is cleared before the views its tweens point into are released.
  if (window_) zframe::input_state_machine.destroy(window_.get());
  timer_.clear();
  done_ = nullptr;
  WindowScreen::destroy();
  container = scroller = skip_label = back_button = nullptr;
  row_views.clear();
}

void register_screen() {
  director::register_screen("screen_credits", [] { return std::make_shared<ScreenCredits>(); });
}

}  // namespace screen_credits
