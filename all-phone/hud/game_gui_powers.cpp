// The power buttons: their modes, selection, recharge sweep and seals (game_gui_powers.h), and
// the HUD's side of them: wiring, the first wave's unlock, the early-wave bonus and the
// handlers of the signals that unlock, ready and seal them.
#include "all-phone/hud/game_gui_powers.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "all-phone/hud/game_gui.h"
#include "all-phone/hud/game_gui_effects.h"
#include "all/gg_classes.h"
#include "all/i18n.h"
#include "all/sound_db.h"
#include "all/stage.h"
#include "all/store.h"
#include "all/user_casts.h"
#include "lib/zcore/random.h"
#include "platform/graphics.h"

namespace game_gui {

namespace g = platform::graphics;
using zcore::Point;
using zcore::Value;

std::string power_button_id(int n) {
  return "power_button_" + std::to_string(n);
}

namespace {

// Every "0001" of a picture name made "0002".
std::string lit_picture(std::string name) {
  for (size_t at = name.find("0001"); at != std::string::npos; at = name.find("0001", at + 4))
    name.replace(at, 4, "0002");
  return name;
}

void show(zui::ZView* v, bool shown) {
  if (v) v->hidden = !shown;
}

// An animation played again from its first frame (paused or running).
void restart(zui::ZView* v, bool running) {
  if (!v) return;
  v->ts = 0;
  if (v->animation) v->animation->paused = !running;
}

}  // namespace

// --- PowerButton -----------------------------------------------------------------------------

void PowerButton::initialize(const zui::InitArgs& args) {
  ZImageView::initialize(args);
  power_id = props["power_id"].int_or(1);
  if (power_id < 1 || power_id > MAX_POWER_BUTTONS) {
    logger().error("power button %s has power_id %d: only 1 to %d have a casting mode", id,
                   power_id, MAX_POWER_BUTTONS);
  }
  selected_gui_mode = "POWER_" + std::to_string(power_id);
  default_image_name = image_name.value_or("");
  selected_image_name = lit_picture(default_image_name);
  i18n_title = props["i18n_title"].string_or("");
  i18n_desc = props["i18n_desc"].string_or("");
  mask = get_child_by_id("mask");
  timer_mask = get_child_by_id("timer_mask");
  glow = get_child_by_id("glow");
  left_door = get_child_by_id("left_door");
  right_door = get_child_by_id("right_door");
  lock = get_child_by_id("lock");
  selection = get_child_by_id("selected");
  if (timer_mask) {
    timer_mask->clip = true;
    timer_mask->clip_fn = [this] { draw_timer_sector(); };
  }
  // Nothing under a button hears what it is given.
  keep_pointer_events(*this);
  on_click = [this](int, double, double, bool, bool) {
    if (mode == POWER_LOCKED)
      say_when_unlocked();
    else
      toggle_selection();
    return false;
  };
  set_mode(POWER_LOCKED);
}

Store* PowerButton::store() const {
  return gui ? gui->store() : nullptr;
}

void PowerButton::read_cooldown() {
  cooldown_time = user_casts::power_cooldown(power_id);
}

void PowerButton::show_picture(const std::string& name) {
  if (name.empty() || image_name == name) return;
  set_image(std::optional<std::string>(name), size);
}

void PowerButton::enable_unless_blocked() {
  if (!blocked) enable();
}

void PowerButton::set_mode(const std::string& name) {
  const std::string previous = mode;
  mode = name;
  show(lock, name == POWER_LOCKED);
  if (name == POWER_LOCKED) {
    // A locked button takes taps, to say when it comes; it casts nothing.
    enable_unless_blocked();
    for (zui::ZView* door : {left_door, right_door}) {
      show(door, true);
      restart(door, false);
    }
    show(mask, false);
    show(timer_mask, false);
    show(selection, false);
  } else if (name == POWER_UNLOCKED) {
    enable_unless_blocked();
    for (zui::ZView* door : {left_door, right_door}) {
      show(door, true);
      restart(door, true);
    }
    show_picture(default_image_name);
    show(glow, true);
    restart(glow, true);
    show(mask, false);
    show(timer_mask, false);
  } else if (name == POWER_COOLDOWN) {
    disable(false);
    show_picture(default_image_name);
    show(mask, true);
    show(timer_mask, true);
    phase = 0;
    // The recharge itself is the store's (user_casts), so a cast obeys what the button shows.
    Store* s = store();
    user_casts::start_recharge(s, power_id, cooldown_time);
    start_ts = s ? s->ts : 0;
    if (gui) gui->infobar_hide();
  } else if (name == POWER_READY) {
    enable_unless_blocked();
    show(left_door, false);
    show(right_door, false);
    show(glow, true);
    restart(glow, true);
    show(mask, false);
    show(timer_mask, false);
    show(selection, false);
    set_mode(POWER_DEFAULT);
    sound_db.queue("GUISpellRefresh");
  } else if (name == POWER_SELECTED) {
    show_picture(selected_image_name);
    if (gui) gui->infobar_show_text(i18n::_(i18n_title), i18n::_(i18n_desc));
  } else {
    enable_unless_blocked();
    show_picture(default_image_name);
    if (previous != POWER_READY && gui) gui->infobar_hide();
    mode = POWER_DEFAULT;
  }
}

void PowerButton::update(double dt) {
  ZImageView::update(dt);
  // The doors and the glow go when their run is over, whether or not a frame was drawn since
  // (the window hides a finished animation only when it draws it).
  for (zui::ZView* v : {left_door, right_door, glow}) {
    if (!v || v->hidden || !v->animation || !v->animation->hide_at_end || v->animation->paused)
      continue;
    const auto shown = v->animation_frame(*v->animation, v->ts, v->loop, v->fps);
    if (shown && shown->second >= 1) v->hidden = true;
  }
  if (mode != POWER_COOLDOWN) return;
  const Store* s = store();
  if (!s) return;
  if (!cooldown_time || *cooldown_time <= 0) {
    // A template without a recharge time: ready again at once rather than dividing by zero.
    // A missing one was said when it was read; a zero one is said here, once.
    if (cooldown_time && !reported_no_cooldown_) {
      reported_no_cooldown_ = true;
      logger().error("power %d has a cooldown of %s s: its button is ready at once", power_id,
                     *cooldown_time);
    }
  }
  phase = user_casts::recharge_phase(*s, power_id);
  if (phase >= 1) set_mode(POWER_READY);
}

void PowerButton::draw_timer_sector() const {
  if (!timer_mask) return;
  const double cx = timer_mask->size.x / 2, cy = timer_mask->size.y / 2;
  // Screen angles (y down): 3π/2 is twelve o'clock and angles grow clockwise, so the sector
  // from the swept edge to twelve o'clock is what is still to recharge.
  constexpr double pi = std::numbers::pi;
  g::arc(platform::DrawMode::fill, platform::ArcType::pie, cx, cy, timer_mask->size.x / 2,
         7 * pi / 2, 3 * pi / 2 + phase * 2 * pi, 12);
}

void PowerButton::deselect() {
  if (mode == POWER_SELECTED) set_mode(POWER_DEFAULT);
}

void PowerButton::say_when_unlocked() {
  sound_db.queue("GUIButtonCommon");
  const Store* s = store();
  const bool stage_keeps = s && user_casts::stage_locks_power(*s, power_id);
  if (gui)
    gui->infobar_show_text(i18n::_(i18n_title), i18n::_(stage_keeps ? "POWER_LOCKED_BY_STAGE"
                                                                    : "POWER_LOCKED_FIRST_WAVE"));
}

void PowerButton::toggle_selection() {
  if (gui && gui->mode == selected_gui_mode) {
    gui->set_mode(GUI_MODE_IDLE);
    set_mode(POWER_DEFAULT);
    signals::emit(SGN_POWER_DESELECTED);
    return;
  }
  if (gui) {
    gui->deselect_all();
    gui->set_mode(selected_gui_mode);
  }
  set_mode(POWER_SELECTED);
  sound_db.queue("GUISpellSelect");
  signals::emit(SGN_POWER_SELECTED, selected_gui_mode);
}

void PowerButton::early_wave_bonus(double remaining_time) {
  if (mode != POWER_COOLDOWN) return;
  start_ts -= remaining_time;
  auto fx = TimeRewardFx::make(static_cast<int>(remaining_time));
  fx->pos = Point{size.x / 2, -fx->size.y * 2 / 3};
  add_child(fx);
}

// --- PowerButtonBlock ------------------------------------------------------------------------

std::shared_ptr<PowerButtonBlock> PowerButtonBlock::make(PowerButton& button, double duration,
                                                         const std::string& style_name,
                                                         const Value& styles) {
  Value style = styles.is_table() ? styles[style_name.c_str()] : Value();
  if (!style.is_table() && styles.is_table()) style = styles["drow_queen"];
  if (!style.is_table()) {
    logger().error(
        "no power button seal: the HUD data has no power_button_block_styles entry %s nor "
        "drow_queen",
        style_name);
    return nullptr;
  }
  const zui::ClassInfo* klass = zui::find_class("PowerButtonBlock");
  auto seal = klass ? std::dynamic_pointer_cast<PowerButtonBlock>(klass->create()) : nullptr;
  if (!seal) return nullptr;
  seal->id = "power_button_block";
  seal->power_button = &button;
  seal->duration = duration;
  seal->set_image(style["image"].is_string() ? std::optional(style["image"].as_string())
                                             : std::nullopt);
  seal->anchor = Point{seal->size.x / 2, seal->size.y / 2};
  seal->pos = Point{button.size.x / 2, button.size.y / 2};
  seal->animations = style["animations"];
  return seal;
}

void PowerButtonBlock::play(const Value& anim) {
  if (!anim.is_table() || !anim["prefix"].is_string()) {
    animation.reset();
    return;
  }
  zui::Animation a;
  a.prefix = anim["prefix"].as_string();
  a.from = anim["from"].int_or(1);
  a.to = anim["to"].int_or(*a.from);
  animation = a;
  loop = false;
  ts = 0;
}

void PowerButtonBlock::block() {
  if (!power_button) return;
  power_button->blocked = true;
  power_button->disable(false);
  const Store* s = power_button->gui ? power_button->gui->store() : nullptr;
  start_ts = s ? s->ts : 0;
  play(animations["block"]);
}

void PowerButtonBlock::unblock() {
  if (power_button) {
    power_button->blocked = false;
    // A button that went on recharging or was locked meanwhile keeps its own state.
    const std::string& m = power_button->mode;
    if (m != POWER_COOLDOWN) power_button->enable();
  }
  start_ts.reset();
  const Value& anim = animations["unblock"];
  play(anim);
  const int from = anim["from"].int_or(1);
  const int to = anim["to"].int_or(from);
  removal_after_ = (std::abs(to - from) + 1) / zui::ZUI_FPS;
}

void PowerButtonBlock::update(double dt) {
  const Store* s = power_button && power_button->gui ? power_button->gui->store() : nullptr;
  if (start_ts && s && s->ts - *start_ts > duration) unblock();
  ZImageView::update(dt);
  if (removal_after_ && ts >= *removal_after_) destroy();
}

// --- registration ----------------------------------------------------------------------------

void register_power_classes() {
  gg::register_like<PowerButton>("PowerButton", "ZImageView",
                                 {"power_id", "i18n_title", "i18n_desc"},
                                 {"power_id", "image_name"});
  gg::register_like<PowerButtonBlock>("PowerButtonBlock", "ZImageView");
}

// --- the HUD's side --------------------------------------------------------------------------

namespace {

template <class F>
void each_button(const GameGui& gui, F fn) {
  for (int n = 1; n <= MAX_POWER_BUTTONS; ++n)
    if (auto* b = gui.view_as<PowerButton>(power_button_id(n))) fn(n, *b);
}

}  // namespace

void GameGui::wire_powers() {
  each_button(*this, [this](int, PowerButton& b) {
    b.gui = this;
    // The templates as the stage and the upgrades left them.
    b.read_cooldown();
    b.set_mode(POWER_LOCKED);
  });
}

// The buttons and their seals advance with the window's update (PowerButton::update).
void GameGui::update_powers(double) {}

void GameGui::deselect_powers() {
  each_button(*this, [](int, PowerButton& b) { b.deselect(); });
}

void GameGui::unlock_powers_at_first_wave() {
  const Store* s = store();
  each_button(*this, [s](int n, PowerButton& b) {
    const bool locked = s && user_casts::stage_locks_power(*s, n);
    if (!locked && b.mode == POWER_LOCKED) b.set_mode(POWER_UNLOCKED);
  });
}

void GameGui::powers_early_wave_bonus(double remaining_seconds) {
  const std::vector<int> moved = user_casts::early_call_bonuses(store(), remaining_seconds);
  each_button(*this, [&](int, PowerButton& b) {
    if (std::find(moved.begin(), moved.end(), b.power_id) != moved.end())
      b.early_wave_bonus(remaining_seconds);
  });
}

void GameGui::register_power_handlers() {
  handlers_.set(SGN_POWER_USED, [this](int n) {
    auto* b = view_as<PowerButton>(power_button_id(n));
    if (!b) return;
    b->set_mode(POWER_COOLDOWN);
    // A cast made elsewhere (the battle runner) while the power was chosen ends the choice, so
    // no tap casts it again during its recharge.
    if (mode == b->selected_gui_mode) set_mode(GUI_MODE_IDLE);
  });
  handlers_.set(SGN_UNLOCK_USER_POWER, [this](int n) {
    auto* b = view_as<PowerButton>(power_button_id(n));
    // Only a locked button opens: a recharging one keeps its recharge.
    if (b && b->mode == POWER_LOCKED) b->set_mode(POWER_UNLOCKED);
  });
  handlers_.set(SGN_DEBUG_READY_USER_POWERS, [this] {
    user_casts::ready_all_powers(store());
    each_button(*this, [](int, PowerButton& b) { b.set_mode(POWER_READY); });
    unlock_bag();
  });
  handlers_.set(SGN_BLOCK_RANDOM_POWER, [this](double duration, const std::string& style) {
    std::vector<PowerButton*> free;
    each_button(*this, [&free](int, PowerButton& b) {
      if (!b.is_disabled() &&
          (b.mode == POWER_DEFAULT || b.mode == POWER_UNLOCKED || b.mode == POWER_READY))
        free.push_back(&b);
    });
    if (free.empty()) return;
    PowerButton* b = free[static_cast<size_t>(zcore::random(1, static_cast<int>(free.size())) - 1)];
    auto seal = PowerButtonBlock::make(*b, duration, style, data().power_button_block_styles);
    if (!seal) return;
    b->add_child(seal);
    seal->block();
  });
}

}  // namespace game_gui
