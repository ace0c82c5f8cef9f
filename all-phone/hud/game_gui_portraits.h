// The hero portraits of the battle HUD: one slot per hero in the upper-left corner, showing the
// hero's health and experience bars and level, darkened while the hero is dead and lightening
// as the respawn nears, and selecting or deselecting the hero when tapped (the HUD's hero move
// mode). The HUD template holds two slots, "hero_portrait_1" and "hero_portrait_2", in
// "hero_portraits_view", each built from the view template "game_gui_hero_portrait".
//
// `update` runs in frame time with the window (also while the battle is paused); it reads the
// battle clock `store.ts`, which stands still in a pause. Main loop only.
#pragma once

#include <string>

#include "all/entity.h"
#include "lib/zframe/zui.h"

namespace game_gui {

class GameGui;
namespace zui = zframe::zui;

// Registers HeroPortrait (from the list of view classes).
void register_portrait_classes();

class HeroPortrait : public zui::ZImageView {
 public:
  // Its update runs while hidden: it shows or removes itself, or runs its own clock.
  HeroPortrait() { update_when_hidden(); }
  // The HUD the slot belongs to (set when the HUD wires its slots).
  GameGui* gui = nullptr;
  // The hero shown; null for a free slot.
  EntityPtr hero_entity;
  std::string portrait_image_name;
  // The level last shown (0 before the first), and the experience at its start and at the next.
  int hero_level = 0;
  double hero_xp_base = 0, hero_xp_next = 0;
  // The battle time of the death shown by the cover.
  double death_start_ts = 0;

  void initialize(const zui::InitArgs& args) override;
  // Binds the slot to the hero and shows it with the hero's picture.
  void set_hero_entity(const EntityPtr& hero);
  // Refreshes the level and the experience bar; true when the shown level changed below 10.
  bool update_xp(const Entity& hero);
  void update(double dt) override;
  // Shows (with its sound) or hides the selection outline.
  void select();
  void deselect();
  bool selected() const;
  // A tap: the selected hero is deselected, another is selected.
  void on_tap();

 private:
  // The child view of that id (the bars, the level, the outline and the cover), asked several
  // times a frame: kept once found, while it is still this portrait's child of that id and the
  // portrait's list of children has not changed its length.
  zui::ZView* part(const char* id);
  struct Part {
    const char* id = nullptr;
    std::weak_ptr<zui::ZObject> ref;
    zui::ZView* view = nullptr;
    size_t children_count = 0;
  };
  std::vector<Part> parts_;
};

}  // namespace game_gui
