// The HUD's modal panels and its achievement toast: pause with the sound and vibration
// switches (saved in the settings record at the moment of the change), victory with its stars,
// gems and challenge rewards, the defeat of ordinary battles and that of endless battles with
// its score and taunt. The timed sequences run on the window's timer.
#include <cmath>

#include "all-phone/hud/game_gui.h"
#include "all-phone/hud/game_gui_effects.h"
#include "all/achievements.h"
#include "all/i18n.h"
#include "all/sound_db.h"
#include "all/storage.h"
#include "all/store.h"
#include "lib/zcore/format.h"
#include "lib/zframe/utf8.h"

namespace game_gui {

namespace {

using zcore::Point;
using zcore::Value;

// Every button of the panels sounds the same when clicked, then does its own.
void on_click(zui::ZView* v, std::function<void()> fn) {
  // A view missing from the window is skipped, so wiring a panel that lacks some button is
  // harmless. The handler is assigned, not added: wiring the same view again replaces what its
  // click did before.
  if (!v) return;
  v->on_click = [fn = std::move(fn)](int, double, double, bool, bool) {
    sound_db.queue("GUIButtonCommon");
    fn();
    return false;
  };
}

// Does nothing when the parent is null, has no such child, or the child is not a label: the cast
// of a null or differently typed view gives null. Callers can therefore pass optional views
// unchecked.
void set_text(zui::ZView* parent, const char* id, const std::string& text) {
  if (!parent) return;
  if (auto* l = dynamic_cast<zui::ZLabel*>(parent->get_child_by_id(id))) l->text = text;
}

// Reads a number kept in the view's own props, such as the place a part slides to. The fallback
// stands in both for a null view and for a prop that holds no number.
double prop(const zui::ZView* v, const char* key, double fallback) {
  return v ? v->props[key].number_or(fallback) : fallback;
}

// The switch is on while its off marker (its first child) is hidden.
zui::ZView* off_marker(zui::ZView* button) {
  if (!button) return nullptr;
  std::vector<zui::ZView*> kids = button->child_views();
  return kids.empty() ? nullptr : kids.front();
}

}  // namespace

// Stays true during the closing slide too, since pause_hide hides the view only when that slide
// has ended.
bool GameGui::pause_shown() const {
  zui::ZView* p = view("pause_view");
  return p && !p->hidden;
}

void GameGui::wire_panels() {
  on_click(view("pause_button"), [this] { pause_show(); });
  on_click(view("pause_view_close_button"), [this] { pause_hide(); });
  on_click(view("pause_view_restart_button"), [this] { restart_game(); });
  on_click(view("pause_view_quit_button"), [this] { go_to_map(); });
  wire_sound_switches();
  on_click(view("victory_view_restart_button"), [this] { restart_game(); });
  on_click(view("victory_view_continue_button"), [this] { go_to_map(); });
  // In the advert-funded edition the defeat buttons pass through their offers' adverts.
  on_click(view("defeat_view_restart_button"),
           [this] { through_fullads("defeat_restart", [this] { restart_game(); }); });
  on_click(view("defeat_view_quit_button"),
           [this] { through_fullads("defeat_quit", [this] { go_to_map(); }); });
  on_click(view("defeat_view_get_gems"), [this] { go_to_map("shop"); });
  on_click(view("defeat_endless_view_try_again_button"), [this] { restart_game(); });
  on_click(view("defeat_endless_view_quit_button"), [this] { go_to_map(); });
  // The toast is disabled before it starts to leave, so a second tap on the way out does not start
  // the hiding again. achievement_show enables it for the next one.
  if (zui::ZView* toast = view("achievement_view")) {
    toast->on_click = [this, toast](int, double, double, bool, bool) {
      toast->disable(false);
      achievement_hide();
      return false;
    };
  }
}

// Does two jobs: puts the saved settings into effect (markers and sound gains) and wires the
// switches to change them. Vibration has no gain to set here; its switch changes just the marker
// and the record.
void GameGui::wire_sound_switches() {
  struct Switch {
    const char* id;
    const char* field;
  };
  static const Switch switches[] = {{"game_gui_music_button", "volume_music"},
                                    {"game_gui_sounds_button", "volume_fx"},
                                    {"game_gui_vibration_button", "volume_vibration"}};
  const Value settings = storage.load_settings();
  for (const Switch& s : switches) {
    zui::ZView* button = view(s.id);
    zui::ZView* marker = off_marker(button);
    // A button that is missing or has no child is passed over whole: its saved value is not
    // applied to the gain either.
    if (!marker) continue;
    // Only a stored 0 means off, so a record without the field reads as on.
    const bool on = !(settings[s.field] == Value(0));
    marker->hidden = on;
    // A std::string, so that the comparisons below compare text and not pointers; the click
    // handler keeps its own copy.
    const std::string field = s.field;
    if (field == "volume_music") sound_db.set_main_gain_music(on ? 1 : 0);
    if (field == "volume_fx") sound_db.set_main_gain_fx(on ? 1 : 0);
    on_click(button, [marker, field] {
      // The marker itself is the switch's state. With the marker showing (off), a tap hides it,
      // value becomes 1, the gain goes to 1 and 1 is saved; the next tap brings all of it back to
      // 0.
      marker->hidden = !marker->hidden;
      const int value = marker->hidden ? 1 : 0;
      if (field == "volume_music") sound_db.set_main_gain_music(value);
      if (field == "volume_fx") sound_db.set_main_gain_fx(value);
      // Afresh, so that a switch changes only its own field.
      Value record = storage.load_settings();
      // By now the marker and the gain have changed already. Without a usable record the change
      // still holds for the running game, but is not saved.
      if (!record.is_table()) return;
      record.set(field, value);
      storage.save_settings(record);
    });
  }
}

// ---------------------------------------------------------------------------------------------
// Pause

void GameGui::pause_show() {
  zui::ZView* p = view("pause_view");
  if (!p) return;
  if (zui::ZView* bg = view("modal_bg_transparent_view")) bg->hidden = false;
  p->hidden = false;
  // Starts one panel height before its resting place: a panel 600 high slides from -600 to 0.
  // Setting the position on each opening also makes it independent of where the last closing slide
  // ended.
  p->pos.y = -p->size.y;
  slide(p, &p->pos.y, 0, 0.4, platform::Ease("out-back", 0.8));
  deselect_all();
  hide_gui_hud();
  hold_battle("pause", true);
  signals::emit(SGN_GAME_GUI_PAUSE_SHOW);
}

// The dimming goes and the hold is released at once, while the panel is still sliding out; the
// view is hidden only at the slide's end, or the slide would not be seen. The holder name must be
// the one pause_show used, otherwise its hold would stay.
void GameGui::pause_hide() {
  zui::ZView* p = view("pause_view");
  if (!p) return;
  if (zui::ZView* bg = view("modal_bg_transparent_view")) bg->hidden = true;
  slide(p, &p->pos.y, -p->size.y, 0.3, platform::Ease("out-back", 0.8), [p] { p->hidden = true; });
  show_gui_hud();
  hold_battle("pause", false);
  signals::emit(SGN_GAME_GUI_PAUSE_HIDE);
}

// Each hold carries a flag telling whether it silences the sounds as well; one such hold is
// enough, however many others leave them playing.
bool GameGui::sounds_held() const {
  for (const auto& [holder, sounds] : battle_holds_)
    if (sounds) return true;
  return false;
}

// Holds are kept by name, so several holders can overlap. Holding again under the same name only
// replaces its sound flag, and a single release ends it; releasing a name that is not held changes
// nothing.
void GameGui::hold_battle(const std::string& holder, bool held, bool pause_sounds) {
  const bool sounds_before = sounds_held();
  if (held)
    battle_holds_[holder] = pause_sounds;
  else
    battle_holds_.erase(holder);
  // Comparing before and after makes pause and resume run only when the overall state flips. With
  // two sound-pausing holders A and B, releasing A does nothing to the sounds; releasing B resumes
  // them.
  const bool sounds_after = sounds_held();
  if (sounds_after && !sounds_before) sound_db.pause();
  if (!sounds_after && sounds_before) sound_db.resume();
  // An outcome keeps the battle paused by itself, so closing the last panel after the end does not
  // set it going again.
  if (Store* s = store()) s->paused = battle_held() || s->game_outcome.has_value();
}

// ---------------------------------------------------------------------------------------------
// Victory

namespace {

// The script's end: both buttons slide up one after the other, then take taps.
zcore::Co<void> slide_buttons_in(platform::Timer* t, zui::ZView* first, zui::ZView* second) {
  // Both buttons refuse taps from the start, so neither can be used while it is still moving. A
  // null button is skipped but its half second still passes: the whole takes 1 s either way.
  for (zui::ZView* b : {first, second}) {
    if (!b) continue;
    b->disable(false);
  }
  if (first) {
    first->hidden = false;
    // Without a "shown_y" the target is the current position, and the button simply appears in
    // place.
    t->tween(0.5, &first->pos.y, prop(first, "shown_y", first->pos.y), platform::Ease("out-back"));
  }
  co_await platform::wait(0.5);
  if (second) {
    second->hidden = false;
    t->tween(0.5, &second->pos.y, prop(second, "shown_y", second->pos.y),
             platform::Ease("out-back"));
  }
  co_await platform::wait(0.5);
  for (zui::ZView* b : {first, second})
    if (b) b->enable(false);
}

}  // namespace

// Sets the stage at once, then leaves the timed part to a script on the window's timer. All sounds
// are stopped before the jingle is queued; the other way round the jingle would be cut too.
void GameGui::victory_show() {
  zui::ZView* panel = view("victory_view");
  Store* s = store();
  if (!panel || !s) return;
  sound_db.stop_all();
  sound_db.queue("GUIQuestCompleted");
  if (zui::ZView* bg = view("modal_bg_transparent_view")) bg->hidden = false;
  view_timer_->script([this, panel]() -> zcore::Co<void> {
    Store* s = store();
    if (!s) co_return;
    // The mode number becomes part of a child id below, so a mode outside the campaign to iron
    // range borrows the campaign badge.
    const int mode_n = s->level_mode >= GAME_MODE_CAMPAIGN && s->level_mode <= GAME_MODE_IRON
                           ? s->level_mode
                           : GAME_MODE_CAMPAIGN;
    // A missing outcome or star count gives 1. In the campaign 0 becomes 1 and 5 becomes 3; in the
    // other modes the result is 1 whatever was recorded, so the id "stars_N" stays within 1 to 3.
    int stars = s->game_outcome && s->game_outcome->stars ? *s->game_outcome->stars : 1;
    // Only the campaign badge holds two and three stars.
    if (mode_n != GAME_MODE_CAMPAIGN) stars = 1;
    stars = std::clamp(stars, 1, 3);
    zui::ZView* badges = panel->get_child_by_id("badges");
    zui::ZView* badge =
        badges ? badges->get_child_by_id("badge_" + std::to_string(mode_n)) : nullptr;
    zui::ZView* star_view =
        badge ? badge->get_child_by_id("stars_" + std::to_string(stars)) : nullptr;
    zui::ZView* gems_view = panel->get_child_by_id("gems_view");
    zui::ZView* rewards_view = panel->get_child_by_id("challenge_rewards_view");
    panel->hidden = false;
    if (badge) badge->hidden = false;
    // Everything that is revealed later is hidden before the first wait, so the panel opens with
    // the badge alone.
    if (star_view) star_view->hidden = true;
    if (gems_view) gems_view->hidden = true;
    if (rewards_view) rewards_view->hidden = true;
    if (badges) {
      badges->scale = {0.5, 0.5};
      view_timer_->tween(0.6, {{&badges->scale.x, 1}, {&badges->scale.y, 1}},
                         platform::Ease("out-back", 1.5));
    }
    co_await platform::wait(0.15);
    auto burst = VictoryParticles::make();
    burst->pos = {panel->size.x / 2, panel->size.y / 2};
    panel->add_child(burst);
    co_await platform::wait(0.5);
    if (star_view) {
      star_view->hidden = false;
      star_view->ts = 0;
    }
    for (int i = 1; i <= stars; ++i) {
      sound::SoundOptions o;
      // The sounds are all queued now and spaced by their delays: three stars sound at 0, 0.7 and
      // 1.4 s.
      o.delay = (i - 1) * 0.7;
      sound_db.queue("GUIWinStars", o);
    }
    const int last_frame = star_view && star_view->animation && star_view->animation->to
                               ? *star_view->animation->to
                               : 19;
    // Dividing by 30.0 keeps the fraction: the fallback 19 waits about 0.63 s, where a
    // whole-number division would give 0.
    co_await platform::wait(last_frame / 30.0);
    const int gems = s->gems_collected;
    // The challenge rewards take the place of the plain gem counter. When the level has rewards
    // but the panel has no view for them, the gem counter is used instead. The advert bonus
    // belongs to the plain branch only.
    if (s->level_challenge && s->level_challenge->rewards && rewards_view) {
      const ChallengeRewards& r = *s->level_challenge->rewards;
      const bool won_before = s->game_outcome && s->game_outcome->already_won.value_or(false);
      rewards_view->hidden = false;
      view_timer_->tween(0.4, &rewards_view->pos.x, prop(rewards_view, "shown_x", 326),
                         platform::Ease("out-elastic"));
      sound_db.queue("InAppExtraGold");
      // The names form the child ids: "freeze" fills the icon "reward_freeze" and the label
      // "reward_freeze_value".
      const std::pair<const char*, int> rows[] = {{"gems", r.gems},
                                                  {"freeze", r.freeze},
                                                  {"hearts", r.hearts},
                                                  {"coins", r.coins},
                                                  {"dynamite", r.dynamite}};
      for (const auto& [name, amount] : rows) {
        const std::string id = std::string("reward_") + name;
        // Gems count on every win, the other rewards on the first win only. On a repeated win, 2
        // freezes are dimmed to 0.3 and read "0", while 50 gems still read "50". This loop only
        // displays the amounts.
        const bool given = amount > 0 && (std::string(name) == "gems" || !won_before);
        zui::ZView* icon = rewards_view->get_child_by_id(id);
        auto* label = dynamic_cast<zui::ZLabel*>(rewards_view->get_child_by_id(id + "_value"));
        if (icon) icon->alpha = given ? 1 : 0.3;
        if (label) {
          label->alpha = given ? 1 : 0.3;
          label->text = given ? std::to_string(amount) : "0";
        }
      }
      set_text(rewards_view, "rewards_gems_collected_label", std::to_string(gems));
    } else if (gems_view) {
      set_text(gems_view, "gems_label", std::to_string(gems));
      gems_view->hidden = false;
      view_timer_->tween(0.4, &gems_view->pos.x, prop(gems_view, "shown_x", 326),
                         platform::Ease("out-elastic"));
      sound_db.queue("InAppExtraGold");
      show_fullads_bonus("victory", "fullads_gems_multiplier");
    }
    // The first button given arrives first, so continue comes before restart. The music and the
    // finished mode wait until both take taps.
    co_await slide_buttons_in(view_timer_.get(),
                              panel->get_child_by_id("victory_view_continue_button"),
                              panel->get_child_by_id("victory_view_restart_button"));
    // The number is padded to two digits: level 3 asks for "MusicBattlePrep_03".
    sound_db.queue(fmt::sprintf("MusicBattlePrep_%02d", s->level_idx));
    set_mode(GUI_MODE_FINISHED);
  });
}

// ---------------------------------------------------------------------------------------------
// Defeat

void GameGui::defeat_show() {
  zui::ZView* panel = view("defeat_view");
  Store* s = store();
  if (!panel || !s) return;
  sound_db.stop_all();
  if (zui::ZView* bg = view("modal_bg_transparent_view")) bg->hidden = false;
  // Every mode but the endless one needs just a slide and a gem count, and returns before the
  // script.
  if (s->level_mode != GAME_MODE_ENDLESS) {
    sound_db.queue("GUIQuestFailed");
    panel->hidden = false;
    panel->pos.y = -panel->size.y;
    slide(panel, &panel->pos.y, 0, 0.4, platform::Ease("out-back", 0.8));
    set_text(panel, "gems_label",
             zcore::format_values(i18n::_("LEVEL_DEFEAT_GEMS_COUNT"), {Value(s->gems_collected)}));
    return;
  }
  sound_db.queue("GUIQuestCompleted");
  view_timer_->script([this, panel]() -> zcore::Co<void> {
    Store* s = store();
    if (!s) co_return;
    zui::ZView* gems_view = panel->get_child_by_id("gems_view");
    panel->hidden = false;
    if (gems_view) gems_view->hidden = true;
    set_text(panel, "waves_label", std::to_string(s->wave_group_number));
    set_text(panel, "score_label", std::to_string(s->player_score));
    // The taunt: the first translated one from the wave reached (at most 120) on.
    int idx = std::clamp(s->wave_group_number, 1, 120);
    std::string key = fmt::sprintf("ENDLESS_GUI_VICTORY_TAUNT_%04d", idx);
    std::string taunt = i18n::_(key);
    // A text equal to its key counts as untranslated. Reaching wave 7 with no text for 7 and 8
    // shows taunt 9. The search stops at 120, so it ends even when nothing is found; the label
    // then shows the last key.
    while (taunt == key && idx < 120) {
      ++idx;
      key = fmt::sprintf("ENDLESS_GUI_VICTORY_TAUNT_%04d", idx);
      taunt = i18n::_(key);
    }
    set_text(panel, "taunt_label", taunt);
    // The index of the taunt shown, which can be higher than the wave reached.
    panel->props.set("taunt_index", idx);
    if (zui::ZView* badge = panel->get_child_by_id("badge_view")) {
      badge->scale = {0.5, 0.5};
      view_timer_->tween(0.6, {{&badge->scale.x, 1}, {&badge->scale.y, 1}},
                         platform::Ease("out-back", 1.5));
    }
    co_await platform::wait(0.15);
    if (gems_view) {
      set_text(gems_view, "gems_label", std::to_string(s->gems_collected));
      gems_view->hidden = false;
      view_timer_->tween(0.4, &gems_view->pos.x, prop(gems_view, "shown_x", 346),
                         platform::Ease("out-elastic"));
      sound_db.queue("InAppExtraGold");
      show_fullads_bonus("defeat_endless", "fullads_gems_multiplier_endless");
    }
    co_await slide_buttons_in(view_timer_.get(),
                              panel->get_child_by_id("defeat_endless_view_try_again_button"),
                              panel->get_child_by_id("defeat_endless_view_quit_button"));
    set_mode(GUI_MODE_FINISHED);
  });
}

// ---------------------------------------------------------------------------------------------
// Achievement toast

void GameGui::achievement_show(const std::string& id) {
  // While achievements are disabled the id is dropped, not queued for later.
  if (gui_achievements_disabled) return;
  zui::ZView* toast = view("achievement_view");
  if (!toast) return;
  // The hidden flag tells whether the toast is free. It stays false through the slide out as well,
  // so an id arriving then joins the queue and is taken up when the slide ends.
  if (!toast->hidden) {
    ach_queue.push_back(id);
    return;
  }
  const AchievementRow* row = achievements.get_data(id);
  if (!row) return;
  if (zui::ZView* icon = toast->get_child_by_id("icon"))
    icon->set_image(std::optional<std::string>(fmt::sprintf("achievement_icon_%04i", row->icon)));
  // The upper-casing table leaves Basic Latin to the caller.
  std::string title = i18n::_("ACHIEVEMENT_" + row->name + "_NAME");
  // Working byte by byte is fine for UTF-8: every byte of a longer character is 0x80 or above and
  // so falls outside 'a' to 'z'.
  for (char& c : title)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  set_text(toast, "title", zframe::utf8_string::upper(title));
  set_text(toast, "desc", i18n::_("ACHIEVEMENT_" + row->name + "_DESCRIPTION"));
  sound::SoundOptions once;
  once.ignore = 1;
  sound_db.queue("GUIAchievementWin", once);
  toast->hidden = false;
  // Undoes the disabling done by a tap on the previous toast.
  toast->enable(false);
  if (ach_timer_) view_timer_->cancel(*ach_timer_);
  slide(toast, &toast->pos.y, prop(toast, "shown_y", 0), 0.4, platform::Ease("out-back"));
  // The 0.4 s of the slide in, then 2 s standing still.
  ach_timer_ = view_timer_->after(0.4 + 2, [this] { achievement_hide(); });
}

// Reached from a tap or from the timer. The pending timer is cancelled because after an early tap
// it would still run, and could close the next queued toast before its time.
void GameGui::achievement_hide() {
  zui::ZView* toast = view("achievement_view");
  if (!toast) return;
  if (ach_timer_) view_timer_->cancel(*ach_timer_);
  ach_timer_.reset();
  slide(toast, &toast->pos.y, prop(toast, "hidden_y", -74), 0.4, platform::Ease("out-back"),
        [this, toast] {
          // Must come before the call below: with the toast still marked as showing,
          // achievement_show would put the id back in the queue instead of showing it.
          toast->hidden = true;
          if (ach_queue.empty()) return;
          // A copy, since erasing the front entry destroys the string. The oldest id goes first.
          const std::string next = ach_queue.front();
          ach_queue.erase(ach_queue.begin());
          achievement_show(next);
        });
}

}  // namespace game_gui
