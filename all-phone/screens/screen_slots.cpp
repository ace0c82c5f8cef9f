/*
 * Runs the main menu from its first layout to the one screen switch that ends a visit. Building
 * goes in a fixed order: the layout gives the template context, the context gives the window, and
 * only then can taps, the online side and the panels be attached to the window's views by id.
 * Every later step, such as buttons sliding or a panel leaving, is a tween or a delayed call on
 * one timer that advances with the frame update. Views are looked up by id at each use and a
 * missing one is skipped in most places, so a template may leave parts out. Outcomes from the
 * cards, the credits button and the language chooser all meet in a single function that hands the
 * director's callback its result once.
 */
#include "all-phone/screens/screen_slots.h"

#include <fmt/printf.h>

#include <cmath>
#include <ctime>
#include <numbers>

#include "all-phone/screens/menu_panels.h"
#include "all/director.h"
#include "all/editor/debug_view_editor.h"
#include "all/gg_classes.h"
#include "all/gg_label.h"
#include "all/i18n.h"
#include "all/screen_utils.h"
#include "all/services/platform_services_deep_links.h"
#include "all/services/services.h"
#include "all/sound_db.h"
#include "all/storage.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "lib/zframe/zui_db.h"
#include "lib/zframe/zui_window.h"
#include "platform/event.h"
#include "globals.h"

namespace screen_slots {

namespace {

namespace zui = zframe::zui;
using zcore::Value;

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("screen_slots");
  return l;
}

// The corner buttons that slide with the main buttons.
constexpr const char* CORNER_BUTTONS[] = {
    "button_options",        "button_news",      "button_age_rating",      "moregames",
    "button_privacy_policy", "button_ps_signin", "button_ps_achievements", "button_ps_signout"};

// The layers hidden at every start.
constexpr const char* HIDDEN_AT_START[] = {"slots_panel",
                                           "news_view",
                                           "options_view",
                                           "locale_view",
                                           "locale_change_confirm_view",
                                           "quit_confirm_view",
                                           "cloud_disable_confirm_view",
                                           "push_noti_rationale_view",
                                           "cloudsave_progress_view",
                                           "auth_progress_view",
                                           "restore_view"};


}  // namespace

// The running screen and the content check both build their context here, so a key added for the
// template reaches both.
Value template_context(double sw, double sh, const SafeFrame& safe, double hud_scale,
                       bool underage) {
  services::Features& f = services::features();
  Value ctx = screen_utils::layout_context(sw, sh, safe, hud_scale);
  ctx.set("simple_priv", f.feature("simple_privacy_button"));
  ctx.set("more_games_with_label", f.feature("more_games_with_label"));
  slots_online::add_context(ctx, underage);
  return ctx;
}

screen_utils::ScreenNames built_names() {
  screen_utils::ScreenNames n;
  n.templates = {"screen_slots", "slot_view",      "slot_tab_view",
                 "news_view",    "news_item_view", "restore_view"};
  // One context for each checked layout, at HUD scale 1 and with the default of a player who is
  // not underage.
  for (const screen_utils::Layout& l : screen_utils::checked_layouts())
    n.template_contexts.push_back(template_context(l.sw, l.sh, l.safe, 1));
  n.sounds = {"GUIButtonCommon", "MusicMainMenu"};
  n.texts = {"SLOT_NAME"};
  return n;
}

ScreenSlots::ScreenSlots() {
  log();  // the screen's logger exists from the start (tests capture it)
  required_sounds = {"common", "music_screen_slots"};
  required_textures = {"screen_slots", "screens_common_LOCALE", "gui_slices"};
  ref_res = texture_size_alias(VH_TARGET == "phone" ? "iphone" : "ipad");
  now = [] { return double(std::time(nullptr)); };
  // Forwards to the member instead of copying it, so a clock put into `now` later is also the one
  // the online side reads.
  online.now = [this] { return now(); };
  quit = [] {
    // Without a director there is no framework to ask, so the quit goes out as a platform event.
    if (director::Director* d = director::get())
      d->framework->post_quit();
    else
      platform::event::push_quit();
  };
}

void ScreenSlots::init(double ww, double hh, DoneCallback cb) {
  // Delayed calls from an earlier run can hold raw pointers to views of the window that is about
  // to be replaced, so they go first.
  timer_.clear();
  done_ = std::move(cb);
  online.purchase_sync();
  w = ww;
  h = hh;
  const auto area = fit_layout(w, h);
  sw = area.sw;
  sh = area.sh;
  scale = area.scale;
  context = template_context(sw, sh, screen_utils::get_safe_frame(w, h, GUI_REF_W, GUI_REF_H),
                             screen_utils::get_hud_scale(w, h, GUI_REF_W, GUI_REF_H),
                             online.is_underage());
  // On failure nothing is wired and no entrance starts. The callback is already stored by then,
  // but no control of this window can reach it.
  if (!build_window("screen_slots", context, area)) {
    log().error("the main menu could not be built from the template screen_slots");
    return;
  }

  // The layout's width follows the window's shape, so centred views get their x here and not from
  // the template.
  if (zui::ZView* bg = find_view("bg_view")) bg->pos.x = sw / 2;
  if (zui::ZView* shine = find_view("logo_shine")) {
    // Parked at the end of its run until the shine loop restarts it.
    shine->loop = false;
    shine->ts = 100;
    if (shine->animation) shine->animation->hide_at_end = true;
  }
  // Both wait for show_buttons, which reveals Start and, 0.4 s later, Credits if its screen is
  // registered.
  for (const char* id : {"button_start", "button_credits"})
    if (zui::ZView* b = find_view(id)) b->hidden = true;
  credits_available = director::has_screen("screen_credits");
  wire_controls();
  online.wire();
  services::platform_services().paused = false;
  for (const char* id : HIDDEN_AT_START)
    if (zui::ZView* v = find_view(id)) v->hidden = true;
  if (zui::ZView* o = find_view("overlay_view")) {
    o->alpha = 0;
    o->hidden = true;
  }
  // Only x is set, so these keep the height their template gives them; the views of the next loop
  // are centred both ways.
  for (const char* id : {"overlay_view", "locale_change_confirm_view", "quit_confirm_view",
                         "cloud_disable_confirm_view", "push_noti_rationale_view", "restore_view"})
    if (zui::ZView* v = find_view(id)) v->pos.x = sw / 2;
  for (const char* id : {"cloudsave_progress_view", "auth_progress_view", "age_rating_popup"})
    if (zui::ZView* v = find_view(id)) v->pos = {sw / 2, sh / 2};
  // 150 units above the layout's top edge, from where the panel can come down into view.
  if (zui::ZView* v = find_view("news_view")) v->pos = {sw / 2, -150};
  for (const char* id : {"options_view", "locale_view"})
    if (zui::ZView* v = find_view(id)) v->pos = {sw / 2, -150};
  for (const char* id : {"cloudsave_arrow", "auth_arrow"}) {
    if (zui::ZView* v = find_view(id)) {
      // The turn lasts as long as the timer's period, one second, and ends at -2 pi, which looks
      // the same as 0. Resetting the angle at each firing therefore shows no jump, and the value
      // does not grow.
      timer_.every(1.0, [this, v] {
        v->r = 0;
        v->tween_on(timer_, 1.0, {{&v->r, -2 * std::numbers::pi}}, "linear");
      });
    }
  }
  // The cards play through this screen.
  for (int i = 1; i <= 3; ++i) {
    if (auto* card = dynamic_cast<slot_card::SlotView*>(find_view(fmt::sprintf("slot_%d", i))))
      card->host = this;
    if (auto* tab =
            dynamic_cast<slot_card::SlotTabView*>(find_view(fmt::sprintf("slot_tab_%d", i))))
      tab->host = this;
  }

  online.register_handlers();
  online.startup_syncs();
  wire_panels();
  start_animation();
  Value global = storage.load_global();
  // A global record that is not a table does not count as a first visit, and nothing is written
  // over it.
  first_visit = global.is_table() && global["first_launch_time"].is_nil();
  if (first_visit) {
    // Whole seconds are stored even when a replaced clock gives fractions: 1000.7 is saved as
    // 1000.
    global.set("first_launch_time", std::floor(now()));
    if (!storage.save_global(global))
      log().warning("the first launch time could not be saved; the next splash plays whole");
  }
  online.first_launch(first_visit);
  // Music that is still playing goes on without starting again.
  if (!sound_db.sound_is_playing("MusicMainMenu")) sound_db.queue("MusicMainMenu");
  online.launch_events();
  if (DEBUG && debug_view_editor::flags().DBG_SLIDE_EDITOR)
    if (zframe::zui::ZView* r = find_view("restore_view"))
      debug_view_editor::inject_editor(*r, debug_view_editor::host("screen_slots"), "screen_slots");
}

// Needs the built window, since on_tap looks its button up at once. The panels know each other
// only through these callbacks: options opens the language chooser, and the chooser's outcome ends
// the visit through done.
void ScreenSlots::wire_panels() {
  on_tap("button_options", [this] { options.show_options(); });
  options.init(*this, [this] { languages.show_language_selection(); });
  languages.init(*this, [this](const ScreenSwitch& outcome) { done(outcome); });
  news.init(*this, scale);
  if (restore_views::RestoreView* r = restore_view())
    r->on_restored = [this](int) {
      for (int i = 1; i <= 3; ++i)
        if (auto* card = dynamic_cast<slot_card::SlotView*>(find_view(fmt::sprintf("slot_%d", i))))
          card->show();
    };
}

// Null when the template has no such view or gives it another class, so callers must check.
restore_views::RestoreView* ScreenSlots::restore_view() {
  return dynamic_cast<restore_views::RestoreView*>(find_view("restore_view"));
}

void ScreenSlots::wire_controls() {
  // Start does not open the slots panel itself; the online side's flow takes over once the buttons
  // are leaving.
  on_tap("button_start", [this] {
    hide_buttons();
    online.start_flow();
  });
  on_tap("button_credits", [this] { done(ScreenSwitch::to(Screen::credits)); });
  on_tap("slots_close", [this] {
    hide_slots();
    // The same 0.4 s as the slide in hide_slots, so the buttons come back when the panel has gone.
    timer_.after(0.4, [this] { show_buttons(); });
  });
  for (const char* id : {"quit_confirm_no_button", "quit_confirm_close_button"})
    on_tap(id, [this] {
      if (zui::ZView* q = find_view("quit_confirm_view")) q->hidden = true;
    });
}

// Replaces any click handler the view had, so the last call for an id wins. The sound is queued
// before the action because the action may end the visit. A missing button is no error.
void ScreenSlots::on_tap(const std::string& id, std::function<void()> action) {
  zui::ZView* b = find_view(id);
  if (!b) return;
  b->on_click = [this, action = std::move(action)](int, double, double, bool, bool) {
    queue_sound("GUIButtonCommon");
    action();
    return false;
  };
}

zui::ZView* ScreenSlots::find_view(const std::string& id) {
  return view(id);
}

void ScreenSlots::queue_sound(const std::string& id) {
  sound_db.queue(id);
}

// `to` names a point property of the view, such as "pos_shown". If the view lacks it there is no
// movement but `after` still runs at once, so a button meant to hide after its slide is hidden
// anyway. For a null view `after` is dropped.
void ScreenSlots::slide(zui::ZView* v, const char* to, double duration, const char* ease,
                        std::function<void()> after) {
  if (!v) return;
  auto p = slot_card::prop_point(*v, to);
  if (!p) {
    if (after) after();
    return;
  }
  v->tween_on(timer_, duration, {{&v->pos.x, p->x}, {&v->pos.y, p->y}}, ease, std::move(after));
}

void ScreenSlots::start_animation() {
  if (zui::ZView* logo = find_view("logo")) {
    // The emblem grows in to the size its template gives it.
    const zcore::Point full = logo->scale;
    // The full size is read before shrinking, because the tween needs it as its goal: a template
    // scale of 0.9 starts at 0.54 and grows back to 0.9.
    logo->scale = {full.x * 0.6, full.y * 0.6};
    logo->tween_on(timer_, 0.5, {{&logo->scale.x, full.x}, {&logo->scale.y, full.y}}, "out-back");
  }
  // Just after the emblem's 0.5 s growth, so the buttons do not move in against it.
  timer_.after(0.6, [this] {
    shine_loop();
    show_buttons();
    online.after_entry();
  });
}

// Each run schedules the next after a random wait of 2 to 5 s, and the chain ends only when the
// timer is cleared. Call it once per visit: a second call would start a second chain beside the
// first.
void ScreenSlots::shine_loop() {
  timer_.after(zcore::random(2, 5), [this] {
    if (zui::ZView* shine = find_view("logo_shine")) {
      shine->ts = 0;
      shine->hidden = false;
    }
    shine_loop();
  });
}

void ScreenSlots::show_buttons() {
  for (const char* id : CORNER_BUTTONS) slide(find_view(id), "pos_shown", 0.4, "out-back");
  if (zui::ZView* start = find_view("button_start")) {
    start->hidden = false;
    slide(start, "pos_shown", 0.4, "out-back");
  }
  if (!credits_available) return;
  // Credits follows when Start's 0.4 s slide is over.
  timer_.after(0.4, [this] {
    if (zui::ZView* credits = find_view("button_credits")) {
      credits->hidden = false;
      slide(credits, "pos_shown", 0.4, "out-back");
    }
  });
}

// The reverse of the entrance: Credits leaves first, Start 0.2 s later, and after 0.4 s in all
// both are hidden.
void ScreenSlots::hide_buttons() {
  for (const char* id : CORNER_BUTTONS) slide(find_view(id), "pos_hidden", 0.4, "out-back");
  auto up_and_away = [this](const char* id) {
    zui::ZView* b = find_view(id);
    // Covers a Credits button that was never revealed: it stays hidden and gets no slide.
    if (!b || b->hidden) return;
    slide(b, "pos_hidden", 0.2, "in-back", [b] { b->hidden = true; });
  };
  up_and_away("button_credits");
  // The helper is captured by copy because this runs after hide_buttons has returned.
  timer_.after(0.2, [up_and_away] { up_and_away("button_start"); });
}

void ScreenSlots::show_slots() {
  zui::ZView* panel = find_view("slots_panel");
  if (!panel) return;
  for (int i = 1; i <= 3; ++i) {
    if (auto* card = dynamic_cast<slot_card::SlotView*>(find_view(fmt::sprintf("slot_%d", i))))
      card->show();
    if (auto* tab =
            dynamic_cast<slot_card::SlotTabView*>(find_view(fmt::sprintf("slot_tab_%d", i))))
      tab->show();
  }
  // Must come after the cards' show calls, because the summary reads the faces the cards hold.
  log().info("the slots: %s", slots_summary());
  panel->hidden = false;
  // Only y moves. Without the property the panel appears where it stands.
  if (auto p = slot_card::prop_point(*panel, "pos_shown"))
    panel->tween_on(timer_, 0.4, {{&panel->pos.y, p->y}}, "out-back");
}

std::string ScreenSlots::slots_summary() {
  std::string out;
  for (int i = 1; i <= 3; ++i) {
    auto* card = dynamic_cast<slot_card::SlotView*>(find_view(fmt::sprintf("slot_%d", i)));
    if (!card) continue;
    const slot_card::Face& f = card->face;
    // Tests the text and not the index, so a missing first card leaves no leading comma.
    if (!out.empty()) out += ", ";
    out += f.used ? fmt::sprintf("%d: %s stars, %s heroic, %s iron", i, f.stars, f.heroic, f.iron)
                  : fmt::sprintf("%d: new game", i);
  }
  return out;
}

// The panel is marked hidden only when the slide ends, otherwise it would vanish at once. A
// template without "pos_hidden" sends it to y 480.
void ScreenSlots::hide_slots() {
  zui::ZView* panel = find_view("slots_panel");
  if (!panel) return;
  auto p = slot_card::prop_point(*panel, "pos_hidden");
  panel->tween_on(timer_, 0.4, {{&panel->pos.y, p ? p->y : 480}}, "in-back",
                  [panel] { panel->hidden = true; });
}

void ScreenSlots::handle_slot_button(int slot_idx) {
  // Once the screen has handed its outcome, a second card (a quick second tap before the
  // doors close) neither plays nor changes the active slot.
  if (!done_) return;
  // Logged by the cards when the slot cannot be created or made active: the card stays.
  if (std::optional<ScreenSwitch> outcome = slot_card::play(slot_idx)) done(*outcome);
}

// Each press does one thing, the first that applies. The quit question comes late in the order, so
// it is asked only when no panel took the key and the online side did not handle it.
void ScreenSlots::escape() {
  auto shown = [this](const char* id) {
    zui::ZView* v = find_view(id);
    return v && !v->hidden ? v : nullptr;
  };
  if (shown("slots_panel")) {
    queue_sound("GUIButtonCommon");
    hide_slots();
    timer_.after(0.4, [this] { show_buttons(); });
    return;
  }
  if (escape_panels()) return;
  if (zui::ZView* q = shown("quit_confirm_view")) {
    q->hidden = true;
    return;
  }
  if (online.escape_quits()) return;
  if (zui::ZView* q = find_view("quit_confirm_view")) q->hidden = false;
}

// Tests the panels from the top down and closes just one, so with the language question over the
// chooser over the options it takes three presses to get back to the menu.
bool ScreenSlots::escape_panels() {
  auto shown = [this](const char* id) { return menu_panels::shown(find_view(id)); };
  if (shown("restore_view")) {
    if (restore_views::RestoreView* r = restore_view()) r->hide();
    return true;
  }
  // The question leaves the chooser open; the chooser leaves the options panel open.
  if (shown("locale_change_confirm_view")) {
    find_view("locale_change_confirm_view")->hidden = true;
    return true;
  }
  if (shown("locale_view")) {
    languages.hide_language_selection();
    return true;
  }
  if (shown("news_view")) {
    news.hide_news();
    return true;
  }
  if (shown("options_view")) {
    options.hide_options();
    return true;
  }
  return false;
}

void ScreenSlots::update(double dt) {
  WindowScreen::update(dt);
  // All the delays and tweens here advance by this dt, so they stand still while the screen is not
  // updated.
  timer_.update(dt);
}

// Key presses are never consumed, escape included. Repeats are ignored for escape, so holding the
// key does not close one panel after another. Other events go to the window.
bool ScreenSlots::on_input(const platform::Event& e) {
  if (e.type == platform::EventType::keypressed) {
    if (DEBUG && debug_view_editor::flags().DBG_SLIDE_EDITOR)
      debug_view_editor::keypressed(debug_view_editor::host("screen_slots"), e.key, e.isrepeat);
    // The key goes on to the input state machine too.
    if (e.key == "escape" && !e.isrepeat) escape();
    return false;
  }
  return WindowScreen::on_input(e);
}

void ScreenSlots::done(const ScreenSwitch& outcome) {
  if (!done_) return;
  // One outcome a visit: the next init brings the director's callback again.
  DoneCallback cb = std::move(done_);
  // A moved-from callback is not guaranteed to be empty, so it is cleared by hand. This happens
  // before the call, so a second outcome raised while the callback runs finds nothing to call.
  done_ = nullptr;
  cb(outcome);
}

void ScreenSlots::destroy() {
  online.destroy();
  news.destroy();
  // Before the window goes, since waiting calls and tweens point straight at its views.
  timer_.clear();
  WindowScreen::destroy();
}

void register_screen() {
  // Each call makes a new object, so flags such as first_visit start from their defaults.
  director::register_screen("screen_slots", [] { return std::make_shared<ScreenSlots>(); });
}

}  // namespace screen_slots
