/*
 * Builds a one-button consent window from a view template and turns the button's tap into a single
 * answer. init reads the features record, builds the window, replaces texts and attaches click
 * handlers; from then on taps drive open_link and confirm. Views are found by id, so the ids used
 * here must match the template, whichever one the record names. confirm and destroy both give up
 * done_, so no answer follows either of them until init stores a new callback.
 */
#include "all/editor/debug_view_editor.h"
#include "all/screens/screen_consent_simple.h"

#include "all/director.h"
#include "all/gg_label.h"
#include "all/i18n.h"
#include "all/services/publisher_sdk_api.h"
#include "all/services/remote_links.h"
#include "all/services/services.h"
#include "all/sound_db.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zframe/utf8.h"
#include "lib/zframe/zui_window.h"
#include "globals.h"

namespace screen_consent_simple {

namespace {

namespace zui = zframe::zui;
using zcore::Value;

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("screen_consent_simple");
  return l;
}

// The template this build brings for an edition that names none.
constexpr const char* OWN_TEMPLATE = "screen_consent_simple";

// Upper-cased as the consent form does it: Basic Latin first, then every other script.
std::string upper_title(std::string s) {
  // Changes only the bytes of a to z, such as 97 to 65; the bytes of multi-byte UTF-8 characters
  // are 128 or more and reach the second step whole.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return zframe::utf8_string::upper(s);
}

}  // namespace

// The names repeat what the code below uses, the own template and the sound confirm() queues, so a
// change there belongs here too. The last context argument is 1 where init passes the HUD scale.
screen_utils::ScreenNames built_names() {
  screen_utils::ScreenNames n;
  n.templates = {OWN_TEMPLATE};
  for (const screen_utils::Layout& l : screen_utils::checked_layouts())
    n.template_contexts.push_back(screen_utils::layout_context(l.sw, l.sh, l.safe, 1));
  n.sounds = {"GUIButtonCommon"};
  return n;
}

ScreenConsentSimple::ScreenConsentSimple() {
  log();  // the screen's logger exists from the start (tests capture it)
  required_sounds = {"common", "music_screen_slots"};
  required_textures = {"screen_slots", "gui_slices"};
  ref_res = texture_size_alias("iphone");
  // Both are called when needed rather than here: the record at init, the channel at each link
  // tap.
  settings = [] { return services::features().get("show_consent_simple"); };
  channel = [] { return platform_services::running_channel(); };
}

void ScreenConsentSimple::init(double ww, double hh, DoneCallback cb) {
  timer_.clear();
  done_ = std::move(cb);
  confirmed = false;
  w = ww;
  h = hh;
  record = settings ? settings() : Value();
  // An absent or malformed record becomes an empty table, so the lookups below fall back to the
  // own template and keep its texts.
  if (!record.is_table()) record = Value::table();
  const auto area = fit_layout(w, h);
  sw = area.sw;
  sh = area.sh;
  const Value ctx =
      screen_utils::layout_context(sw, sh, screen_utils::get_safe_frame(w, h, GUI_REF_W, GUI_REF_H),
                                   screen_utils::get_hud_scale(w, h, GUI_REF_W, GUI_REF_H));
  const std::string name = record["template"].string_or(OWN_TEMPLATE);
  if (!build_window(name, ctx, area)) {
    // Without a form nobody can agree: the screen stays black rather than agreeing for the
    // player.
    log().error("the simple consent screen could not be built from the template %s", name);
    return;
  }
  for (const char* id : {"bg_view", "pp_consent_view"})
    if (zui::ZView* v = view(id)) v->pos.x = sw / 2;
  if (auto* welcome = dynamic_cast<gg::GGLabel*>(view("pp_consent_welcome")))
    welcome->text = upper_title(i18n::_(welcome->text_key.value_or("PRIVACY_POLICY_WELCOME")));
  struct Text {
    const char *key, *id;
  };
  // A text is replaced only when the record holds a string for it and the view is a label;
  // otherwise the template's text stays.
  for (const Text& t : {Text{"consent_key", "pp_consent_msg"}, Text{"pp_key", "pp_link_button"},
                        Text{"tos_key", "tos_link_button"}}) {
    const Value& key = record[t.key];
    auto* l = dynamic_cast<gg::GGLabel*>(view(t.id));
    if (!key.is_string() || !l) continue;
    l->text_key = key.as_string();
    l->text = i18n::_(key.as_string());
  }
  // A missing control is logged and skipped, so the other controls still get their handlers.
  auto tap = [this](const std::string& id, std::function<void()> action) {
    zui::ZView* v = view(id);
    if (!v) {
      log().error("the simple consent template has no %s", id);
      return;
    }
    v->on_click = [action = std::move(action)](int, double, double, bool, bool) {
      action();
      return false;
    };
  };
  tap("pp_link_button", [this] { open_link("pp"); });
  tap("tos_link_button", [this] { open_link("tos"); });
  tap("pp_confirm_button", [this] { confirm(); });
}

void ScreenConsentSimple::open_link(const std::string& which) {
  const bool pp = which == "pp";
  const std::string key = pp ? "url_privacy_policy" : "url_terms_of_service";
  // A running channel decides alone: when it gives no address, remote configuration is not asked
  // instead.
  if (platform_services::ChannelApi* ch = channel ? channel() : nullptr) {
    const std::optional<std::string> url = pp ? ch->get_pp_url() : ch->get_tos_url();
    if (remote_links::is_openable(url ? zcore::Value(*url) : zcore::Value(), key))
      ch->open_url(url);
    return;
  }
  remote_links::open(services::remote_config().url(key), key);
}

void ScreenConsentSimple::confirm() {
  if (confirmed) return;
  // Set before anything else happens, so a second tap does nothing, not even the click sound.
  confirmed = true;
  sound_db.queue("GUIButtonCommon");
  if (zui::ZView* b = view("pp_confirm_button")) b->disable();
  if (!done_) return;
  // The callback leaves the member before it runs, so a destroy() it triggers, which clears done_,
  // cannot destroy the function being executed.
  DoneCallback cb = std::move(done_);
  done_ = nullptr;
  ScreenSwitch outcome;
  ConsentAnswer answer;
  answer.simple = true;
  outcome.args = answer;
  outcome.prevent_loading = true;
  cb(outcome);
}

void ScreenConsentSimple::update(double dt) {
  WindowScreen::update(dt);
  timer_.update(dt);
}

bool ScreenConsentSimple::on_input(const platform::Event& e) {
  if (DEBUG && e.type == platform::EventType::keypressed &&
      debug_view_editor::flags().DBG_SLIDE_EDITOR)
    debug_view_editor::keypressed(debug_view_editor::host("screen_consent_simple"), e.key,
                                  e.isrepeat);
  // No key input: only the window's taps.
  if (e.type == platform::EventType::keypressed) return false;
  return WindowScreen::on_input(e);
}

void ScreenConsentSimple::destroy() {
  timer_.clear();
  // Without the callback a late confirm() has nobody to report to.
  done_ = nullptr;
  WindowScreen::destroy();
}

void register_screen() {
  director::register_screen("screen_consent_simple",
                            [] { return std::make_shared<ScreenConsentSimple>(); });
}

}  // namespace screen_consent_simple
