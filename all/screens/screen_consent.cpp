/*
 * Runs a form that asks for a birth month and year and hands them to the done callback. Taps on a
 * field open an on-screen keypad, which edits a copy of that field's Entry; a valid "ok" writes
 * the copy back. The press_* functions and valid_value hold the typing rules and know nothing of
 * views, while show_texts carries the entries to the labels. confirm accepts once both parts are
 * typed and valid, and shakes the field at fault otherwise.
 */
#include "all/editor/debug_view_editor.h"
#include "all/screens/screen_consent.h"

#include <fmt/printf.h>

#include <charconv>
#include <ctime>

#include "all/director.h"
#include "all/gg_button.h"
#include "all/gg_label.h"
#include "all/i18n.h"
#include "all/screen_utils.h"
#include "all/services/remote_links.h"
#include "all/services/services.h"
#include "all/sound_db.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zframe/utf8.h"
#include "lib/zframe/zui_db.h"
#include "lib/zframe/zui_window.h"
#include "globals.h"

namespace screen_consent {

namespace {

namespace zui = zframe::zui;
using zcore::Value;

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("screen_consent");
  return l;
}

// The whole text as a decimal number (digits only), else nullopt.
std::optional<int> number_of(const std::string& s) {
  // Nine digits at most, 999999999, fit an int, so a long text is refused before it is parsed.
  if (s.empty() || s.size() > 9) return std::nullopt;
  int n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // from_chars takes a leading minus and stops at the first character it cannot use, so "-5" and
  // "12a" need these checks.
  if (ec != std::errc() || end != s.data() + s.size() || s[0] == '-' || s[0] == '+')
    return std::nullopt;
  return n;
}

// A title upper-cased: the Basic Latin letters as the scripting language's own upper-casing
// does, then every other script's by the UTF-8 table.
std::string upper_title(std::string s) {
  // Bytes of characters beyond ASCII are outside a to z, so this pass leaves them whole for the
  // UTF-8 table.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return zframe::utf8_string::upper(s);
}

// These name the text labels, not the areas tapped to open the keypad. MONTH and YEAR also serve
// as the value of keypad_field, so the same id tells which entry is edited and which label shakes.
constexpr const char* MONTH = "pp_age_month_button";
constexpr const char* YEAR = "pp_age_year_button";
constexpr const char* KEYPAD_LABEL = "pp_kp_label";
// A field's placeholder, shown as a hint until a value is typed.
constexpr double HINT_ALPHA = 0.45;

}  // namespace

// The first digit replaces the placeholder, later ones are appended up to the placeholder's
// length. With "05" as placeholder, 1 gives "1", 2 gives "12", and a third digit is refused.
// `digit` must be 0 to 9; false tells the caller to shake.
bool press_digit(Entry& e, int digit) {
  const char d = char('0' + digit);
  if (!e.typed) {
    e.text = std::string(1, d);
    e.typed = true;
    return true;
  }
  if (e.text.size() >= e.placeholder.size()) return false;
  e.text += d;
  return true;
}

bool press_delete(Entry& e) {
  if (!e.typed) return false;
  // Deleting the last digit brings the placeholder back and makes the entry count as untouched, so
  // the text is not left empty.
  if (e.text.size() <= 1) {
    e.text = e.placeholder;
    e.typed = false;
  } else {
    e.text.pop_back();
  }
  return true;
}

bool entered(const Entry& e) {
  return e.typed;
}

// Looks at the text alone, not at `typed`, so a placeholder can pass as a value; whoever needs a
// real answer must ask entered() too. Both limits are inclusive, and an entry without a range
// takes 0 to 9999.
std::optional<int> valid_value(const Entry& e) {
  const std::optional<int> n = number_of(e.text);
  if (!n) return std::nullopt;
  const auto [lo, hi] = e.valid_range.value_or(std::pair{0, 9999});
  if (*n < lo || *n > hi) return std::nullopt;
  return n;
}

// In 2000 the years 1850 to 1999 are accepted; the current year is not.
std::pair<int, int> year_range(int current_year) {
  return {current_year - 150, current_year - 1};
}

screen_utils::ScreenNames built_names() {
  screen_utils::ScreenNames n;
  n.templates = {"screen_consent", "pp_keypad_key", "pp_keypad_del", "pp_keypad_ok"};
  for (const screen_utils::Layout& l : screen_utils::checked_layouts())
    n.template_contexts.push_back(screen_utils::layout_context(l.sw, l.sh, l.safe, 1));
  // The sound that confirm queues; keep the two in step.
  n.sounds = {"GUIButtonCommon"};
  return n;
}

ScreenConsent::ScreenConsent() {
  log();  // the screen's logger exists from the start (tests capture it)
  required_sounds = {"common", "music_screen_slots"};
  required_textures = {"screen_slots", "gui_slices"};
  ref_res = texture_size_alias(VH_TARGET == "phone" ? "iphone" : "ipad");
  today = [] {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // tm counts months from 0 and years from 1900.
    return std::pair{local.tm_mon + 1, local.tm_year + 1900};
  };
}

void ScreenConsent::init(double ww, double hh, DoneCallback cb) {
  // A shake still running writes to a view's position, so the tweens go before the window is built
  // anew.
  timer_.clear();
  shake_handles_.clear();
  done_ = std::move(cb);
  confirmed = false;
  keypad_field.clear();
  shakes.clear();
  w = ww;
  h = hh;
  const auto area = fit_layout(w, h);
  sw = area.sw;
  sh = area.sh;
  scale = area.scale;
  const Value ctx =
      screen_utils::layout_context(sw, sh, screen_utils::get_safe_frame(w, h, GUI_REF_W, GUI_REF_H),
                                   screen_utils::get_hud_scale(w, h, GUI_REF_W, GUI_REF_H));
  if (!build_window("screen_consent", ctx, area)) {
    log().error("the consent form could not be built from the template screen_consent");
    return;
  }
  for (const char* id : {"bg_view", "pp_consent_view", "pp_keypad_view"})
    if (zui::ZView* v = view(id)) v->pos.x = sw / 2;
  if (auto* welcome = dynamic_cast<gg::GGLabel*>(view("pp_consent_welcome")))
    welcome->text = upper_title(i18n::_(welcome->text_key.value_or("PRIVACY_POLICY_WELCOME")));

  const auto [m, y] = today ? today() : std::pair{1, 2000};
  const std::string mm = fmt::sprintf("%02d", m), yyyy = fmt::sprintf("%04d", y);
  // Text and placeholder start out equal. In May 2000 the month shows "05" and the year "2000",
  // which its own range (1850 to 1999) leaves out.
  month = {mm, mm, std::pair{1, 12}};
  year = {yyyy, yyyy, year_range(y)};
  keypad = {};
  show_texts();

  // Ties an action to a view by id and passes over an id the template does not have.
  auto tap = [this](const std::string& id, std::function<void()> action) {
    zui::ZView* v = view(id);
    if (!v) return;
    v->on_click = [action = std::move(action)](int, double, double, bool, bool) {
      action();
      return false;
    };
  };
  tap("pp_link_button", [this] { link("url_privacy_policy"); });
  tap("tos_link_button", [this] { link("url_terms_of_service"); });
  tap("pp_age_month", [this] { open_keypad(MONTH); });
  tap("pp_age_year", [this] { open_keypad(YEAR); });
  for (const char* key : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "x", "ok"})
    tap(std::string("pp_kp_") + key, [this, key] { press_key(key); });
  tap("pp_confirm_button", [this] { confirm(); });
  // The veil takes every tap around the open keypad and does nothing with it.
  if (zui::ZView* veil = view("pp_keypad_overlay")) {
    veil->propagate_on_down = veil->propagate_on_up = veil->propagate_on_click = false;
    veil->on_click = [](int, double, double, bool, bool) { return false; };
  }
}

void ScreenConsent::link(const std::string& key) {
  remote_links::open(services::remote_config().url(key), key);
}

// The labels do not follow the entries by themselves, so this must run after each change to month,
// year or keypad.
void ScreenConsent::show_texts() {
  auto set = [this](const char* id, const std::string& text) {
    if (auto* l = dynamic_cast<zui::ZLabel*>(view(id))) l->text = text;
  };
  set(MONTH, month.text);
  set(YEAR, year.text);
  set(KEYPAD_LABEL, keypad.text);
  // An untouched field shows its placeholder as a hint: dimmed, never taken for a value.
  for (const auto& [id, e] :
       {std::pair{MONTH, &month}, std::pair{YEAR, &year}, std::pair{KEYPAD_LABEL, &keypad}})
    if (zui::ZView* v = view(id)) v->alpha = entered(*e) ? 1 : HINT_ALPHA;
}

// The message takes the place of the question. Nothing here swaps them back, so it stays until the
// form is built again.
void ScreenConsent::say_missing(const char* key) {
  if (zui::ZView* ask = view("pp_age_ask")) ask->hidden = true;
  if (auto* l = dynamic_cast<gg::GGLabel*>(view("pp_age_missing"))) {
    l->text_key = key;
    l->text = i18n::_(key);
    l->hidden = false;
  }
}

void ScreenConsent::open_keypad(const std::string& field_id) {
  // A field id in keypad_field means that the keypad is open; a second field cannot take it over
  // before "ok".
  if (confirmed || !keypad_field.empty()) return;
  // A copy is edited, so the field keeps its old value while digits are typed.
  keypad = field_id == MONTH ? month : year;
  keypad_field = field_id;
  for (const char* id : {"pp_keypad_view", "pp_keypad_overlay"})
    if (zui::ZView* v = view(id)) v->hidden = false;
  show_texts();
}

void ScreenConsent::press_key(const std::string& key) {
  if (keypad_field.empty()) return;
  bool ok = true;
  if (key == "ok") {
    // A valid "ok" is the one key that closes the keypad. "0" for a month is below 1, so it shakes
    // and the keypad stays open.
    if (valid_value(keypad)) {
      Entry& field = keypad_field == MONTH ? month : year;
      field.text = keypad.text;
      // Carries over an untouched state as well: "ok" on the month's placeholder closes the keypad
      // but leaves the month not entered. On the year's placeholder it shakes, as the current year
      // is out of range.
      field.typed = keypad.typed;
      keypad_field.clear();
      for (const char* id : {"pp_keypad_view", "pp_keypad_overlay"})
        if (zui::ZView* v = view(id)) v->hidden = true;
    } else {
      ok = false;
    }
  } else if (key == "x") {
    ok = press_delete(keypad);
  } else if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') {
    ok = press_digit(keypad, key[0] - '0');
  }
  if (!ok) shake(KEYPAD_LABEL);
  show_texts();
}

void ScreenConsent::confirm() {
  if (confirmed) return;
  sound_db.queue("GUIButtonCommon");
  // Continue before a birth date is entered says which part is missing.
  if (!entered(month) || !entered(year)) {
    say_missing(!entered(month) && !entered(year) ? "PRIVACY_POLICY_MISSING_AGE"
                : !entered(month)                 ? "PRIVACY_POLICY_MISSING_MONTH"
                                                  : "PRIVACY_POLICY_MISSING_YEAR");
    if (!entered(month)) shake(MONTH);
    if (!entered(year)) shake(YEAR);
    return;
  }
  // What the keypad wrote back has passed the same check in press_key; here it yields the numbers.
  const std::optional<int> m = valid_value(month), y = valid_value(year);
  if (!m) {
    shake(MONTH);
    return;
  }
  if (!y) {
    shake(YEAR);
    return;
  }
  // Set before the callback runs; from now on confirm and open_keypad do nothing until init.
  confirmed = true;
  if (zui::ZView* b = view("pp_confirm_button")) b->disable();
  if (!done_) return;
  // Emptied before the call, since the callback may destroy the form or start it again with a new
  // one.
  DoneCallback cb = std::move(done_);
  done_ = nullptr;
  ScreenSwitch outcome;
  ConsentAnswer answer;
  answer.birth_month = *m;
  answer.birth_year = *y;
  outcome.args = answer;
  outcome.prevent_loading = true;
  cb(outcome);
}

void ScreenConsent::shake(const std::string& id) {
  // Recorded even when the view does not exist.
  shakes.push_back(id);
  zui::ZView* v = view(id);
  if (!v) return;
  // One shake at a time: a new one starts over from the right.
  platform::TimerHandle& running = shake_handles_[id];
  // Without this, two tweens would write the same x at once.
  timer_.cancel(running);
  // The shake starts 10 to the right and swings back to 0, so a view shaken here must rest at x =
  // 0 in its parent.
  v->pos.x = 10;
  running = v->tween_on(timer_, 0.5, {{&v->pos.x, 0.0}}, "out-elastic",
                        [this, id] { shake_handles_.erase(id); });
}

void ScreenConsent::update(double dt) {
  WindowScreen::update(dt);
  timer_.update(dt);
}

bool ScreenConsent::on_input(const platform::Event& e) {
  // The form takes taps only: no key or gamepad input.
  using K = platform::EventType;
  // The debug editor sees the key press first, yet the event is still returned as not handled.
  if (DEBUG && e.type == K::keypressed && debug_view_editor::flags().DBG_SLIDE_EDITOR)
    debug_view_editor::keypressed(debug_view_editor::host("screen_consent"), e.key, e.isrepeat);
  if (e.type == K::keypressed || e.type == K::keyreleased || e.type == K::gamepadpressed ||
      e.type == K::gamepadreleased || e.type == K::textinput)
    return false;
  return WindowScreen::on_input(e);
}

void ScreenConsent::destroy() {
  // Shakes write to the views, so they stop before the window goes.
  timer_.clear();
  shake_handles_.clear();
  done_ = nullptr;
  WindowScreen::destroy();
}

void register_screen() {
  director::register_screen("screen_consent", [] { return std::make_shared<ScreenConsent>(); });
}

}  // namespace screen_consent
