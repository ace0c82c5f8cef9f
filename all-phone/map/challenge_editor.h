// The challenge editor of the world map: the player makes a challenge of a stage won with three
// stars, choosing its rules on the rule grid in edit mode, and saves its code in the slot's
// "created" list. The map's container view `challenge_editor_view` builds its content anew from
// the view template "challenge_editor_view" at every opening, on a code: the default code for a
// new challenge, a row's code to change a challenge not won yet.
//
//   using challenge_editor::ChallengeEditorView;
//   auto* editor = dynamic_cast<ChallengeEditorView*>(view("challenge_editor_view"));
//   editor->stages = challenge_editor::stage_choices(slot);  // never empty: the map checks
//   editor->show(code);                                      // builds, loads, unhides
//   std::optional<std::string> made = editor->get_acid();     // what done would save
//
// Done saves through `save` and then calls `close`; the close button only calls `close` (the map
// hides the editor and reopens the panel on "created"). Main loop only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "all/challenges.h"
#include "lib/zcore/value.h"
#include "lib/zframe/zui.h"

namespace challenge_editor {

namespace zui = zframe::zui;

inline constexpr const char* TEMPLATE = "challenge_editor_view";
inline constexpr const char* SCROLL_ID = "challenge_editor_scroll_view";
inline constexpr const char* LIST = "created";
// The column is dragged from 0 to this far up: its height less the panel's.
inline constexpr double CONTENT_HEIGHT = 1160, PANEL_HEIGHT = 320;

// The stages a challenge may be made of: those whose record in the slot holds exactly three
// stars, from the lowest stage the editor offers on, ascending.
std::vector<int> stage_choices(const zcore::Value& slot);
// The stage's caption: its number, ". " and its title in capitals ("7. THE TITLE").
std::string stage_caption(int level_idx);

class ChallengeEditorView : public zui::ZView {
 public:
  // The code the editor was last opened on.
  std::optional<std::string> editing_acid;
  // Set by the map before `show`: the stage choices, the any-hero portrait's icon index and the
  // visible size the template is built for.
  std::vector<int> stages;
  int any_hero_icon = 1;
  double sw = 0, sh = 0;
  // Set by the map once a visit: a sound by name, and what closing does.
  std::function<void(const std::string& sound)> play_sound;
  std::function<void()> close;

  // Builds the content afresh and loads the code; nothing without a code (logged). A loaded
  // code whose stage is not among the choices shows (and saves) the first choice.
  void show(const std::optional<std::string>& code);
  // Prepares the grid and loads it from the code (false, logged, for a code that does not
  // decode), and wires done and close.
  bool load_acid(const std::string& code);
  // The scrambled code of the rules the grid shows; nothing (logged) without a stage or when
  // the built code would not validate.
  std::optional<std::string> get_acid();
  // Done: replaces the code the editor was opened on with the built one in the "created" list
  // (stored with the current time) and closes; false, the editor left open and the slot
  // unchanged, when no valid code can be built.
  bool save();

  // The rule grid of the content, or nullptr before the first `show`.
  zui::ZView* grid();
  zui::ZView* scroll_view();

  // The code's fields that no picker of the grid shows.
  static constexpr const char* UNSHOWN_FIELDS[] = {"tower_5_level", "hero2", "hero2_level"};

 private:
  // The record the grid was last loaded from.
  std::optional<AcidData> loaded_;
};

// Registers the editor's class.
void register_classes();

}  // namespace challenge_editor
