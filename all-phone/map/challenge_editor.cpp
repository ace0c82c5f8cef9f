/*
 * Turns a challenge code into a grid of pickers and the grid back into a code for the "created"
 * list. `show` builds the content and hands the code to `load_acid`, which fills the pickers and
 * keeps the decoded record. `save` asks `get_acid` for the new code, which reads the pickers,
 * fills the fields they lack from the kept record, encodes and validates. `stages` has to be set
 * before `show`, as it gives both the stage picker's entries and the fallback stage.
 */
#include "all-phone/map/challenge_editor.h"

#include <fmt/printf.h>

#include <algorithm>

#include "all-phone/map/challenge_rules.h"
#include "all-phone/map/map_progress.h"
#include "all-phone/phone_widgets.h"
#include "all/challenges.h"
#include "all/gg_classes.h"
#include "all/i18n.h"
#include "all/services/platform_services_firebase_a.h"
#include "all/utils_progress.h"
#include "lib/zcore/log.h"
#include "lib/zframe/utf8.h"
#include "lib/zframe/zui_db.h"

namespace challenge_editor {

using zcore::Value;

namespace {

zcore::Logger& log() {
  return map_progress::logger();
}

}  // namespace

// A record without a star count reads as 0 stars and so is left out.
std::vector<int> stage_choices(const Value& slot) {
  std::vector<int> out =
      utils::filter_level_indexes(slot, [](const Value& r) { return r["stars"].int_or(0) == 3; });
  std::erase_if(out, [](int i) { return i < Challenges::first_level_enabled; });
  return out;
}

// Level 7 looks up the key "LEVEL_7_TITLE". The capitals are made on the translated text by a
// UTF-8 helper, since raising it byte by byte would miss letters of more than one byte.
std::string stage_caption(int level_idx) {
  return fmt::sprintf(
      "%i. %s", level_idx,
      zframe::utf8_string::upper_letters(i18n::_(fmt::sprintf("LEVEL_%i_TITLE", level_idx))));
}

// Looked up at each call, because `show` replaces the content; a pointer from here must not be
// kept across a `show`.
zui::ZView* ChallengeEditorView::grid() {
  return get_child_by_id(challenge_rules::TEMPLATE);
}

zui::ZView* ChallengeEditorView::scroll_view() {
  return get_child_by_id(SCROLL_ID);
}

void ChallengeEditorView::show(const std::optional<std::string>& code) {
  if (!code) {
    log().error("challenge_editor_view:show() acid parameter missing");
    return;
  }
  // The old content goes before the new one is built, so when the template fails the view stays
  // empty, with `editing_acid` and `hidden` as they were.
  remove_children();
  const Value node =
      zframe::zui_db.get_table(TEMPLATE, Value::map({{"edit", true}, {"sw", sw}, {"sh", sh}}));
  std::shared_ptr<zui::ZView> content = node.is_table() ? zui::build_as<zui::ZView>(node) : nullptr;
  // Content without the rule grid is refused here, since loading and saving both go through
  // `grid()`.
  if (!content || !content->get_child_by_id(challenge_rules::TEMPLATE)) {
    log().error("the challenge editor could not be built from %s", TEMPLATE);
    return;
  }
  // Attached before loading: `load_acid` finds the grid and the buttons by searching this view's
  // children.
  add_child(content);
  load_acid(*code);
  editing_acid = code;
  hidden = false;
}

bool ChallengeEditorView::load_acid(const std::string& code) {
  std::optional<AcidData> rules = challenges.decode_acid(code);
  zui::ZView* g = grid();
  if (!rules || !g) {
    log().error("challenge_editor_view: cannot load %s", code);
    return false;
  }
  if (auto* level = dynamic_cast<gg::GGSpinner*>(g->ci(challenge_rules::LEVEL_ID))) {
    // The captured pointer is the picker that holds this callback, so the two go together when the
    // content is replaced. The caption is fetched at each change, and a value that is no number
    // leaves it as it was.
    level->on_change = [level](int) {
      const Value v = level->get_value();
      if (auto* caption = dynamic_cast<zui::ZLabel*>(level->ci("caption"));
          caption && v.is_number())
        caption->text = stage_caption(v.int_or(0));
    };
  }
  // The entries have to stand before `challenge_rules::load` sets the stage, because a picker
  // keeps its old entry when given a value it lacks.
  challenge_rules::set_level_entries(g, stages);
  // A stage the player may not make a challenge of (a new challenge while stage 2 lacks its
  // third star, a stage whose stars were lost since): the first choice takes its place, so the
  // picker shows what done saves.
  const bool offered = rules->level_idx &&
                       std::find(stages.begin(), stages.end(), *rules->level_idx) != stages.end();
  if (!offered) {
    if (stages.empty())
      log().warning("the challenge editor has no stage to offer for %s", code);
    else
      log().info("stage %i is not offered by the challenge editor; showing stage %i",
                 rules->level_idx.value_or(0), stages.front());
    // With choices 2, 5 and 7, a code for stage 4 becomes one for stage 2. Without choices the
    // field is emptied, and the load then skips the stage picker with a warning.
    rules->level_idx = stages.empty() ? std::nullopt : std::optional<int>(stages.front());
  }
  challenge_rules::set_any_hero_image(g, any_hero_icon);
  challenge_rules::load(g, *rules);
  // Kept after the stage was replaced, so the record matches what the grid was given rather than
  // the raw code.
  loaded_ = *rules;

  if (zui::ZView* done = get_child_by_id("button_done"))
    done->on_click = [this](int, double, double, bool, bool) {
      save();
      return false;
    };
  if (zui::ZView* x = get_child_by_id("button_close"))
    x->on_click = [this](int, double, double, bool, bool) {
      if (play_sound) play_sound("GUIButtonCommon");
      if (close) close();
      return false;
    };
  return true;
}

std::optional<std::string> ChallengeEditorView::get_acid() {
  zui::ZView* g = grid();
  if (!g) return std::nullopt;
  // This record holds only what pickers gave, plus the fixed third power digit; a picker without a
  // number leaves its field empty.
  AcidData rules = challenge_rules::read(g);
  // The fields no picker shows keep the loaded code's values (`encode` would write 0), so that
  // saving without a change gives the code that was opened.
  if (loaded_)
    for (const char* key : UNSHOWN_FIELDS)
      if (!*rules.field(key)) *rules.field(key) = *loaded_->field(key);
  // Reached when the stage picker gives no number. The kept record is not used for the stage, as
  // it is for the unshown fields.
  if (!rules.level_idx) {
    log().error("the challenge editor has no stage: no code is built");
    return std::nullopt;
  }
  std::string code = challenges.encode(rules, true);
  // `encode` writes what it is given; a rule value too wide for its field would make a code
  // that no one could read back.
  if (!challenges.validate(code)) {
    log().error("the challenge editor built a code that does not validate: %s", code);
    return std::nullopt;
  }
  return code;
}

bool ChallengeEditorView::save() {
  if (play_sound) play_sound("GUIButtonCommon");
  // The code is built before the list is touched, so a failure returns with the old entry still in
  // place.
  const std::optional<std::string> code = get_acid();
  if (!code) {
    log().error("could not get acid from challenge_editor_view");
    return false;
  }
  // Removal comes first because saving without a change gives the same code again; in the other
  // order the entry just added would be the one taken out.
  if (editing_acid) challenges.remove_from_list(LIST, *editing_acid);
  challenges.add_to_list(LIST, *code);
  if (platform_services::Analytics* a = platform_services::running_analytics())
    a->log_event("vh_ch_created", "acid", Value(*code));
  if (close) close();
  return true;
}

void register_classes() {
  gg::register_like<ChallengeEditorView>("ChallengeEditorView", "ZView");
}

}  // namespace challenge_editor
