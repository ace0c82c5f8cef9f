// The end sequence, after stage 15's victory in campaign mode: comic 5 opening from white, the
// ending credits, comic 6, then the world map ({next_item_name = "map", level_idx = 15}). It
// has no views of its own: the comic player and the credits screen are its sub-screens, one
// active at a time, each started by the previous one's callback; frames and input go to the
// active one (a gamepad button only to the comic: the credits take theirs through the input
// state machine, which the director feeds whatever screen is shown).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "all/director.h"
#include "all/screens/screen_comics.h"
#include "all/screens/screen_credits.h"

namespace screen_vh2_end {

class ScreenVh2End final : public director::Item {
 public:
  ScreenVh2End();

  void init(double w, double h, DoneCallback done) override;
  // Starts the step the phase names; every sub-screen's callback (its outcome ignored).
  void next_item();
  void update(double dt) override;
  void draw() override;
  bool on_input(const platform::Event& e) override;
  void destroy() override;

  // The steps: "comic5", "credits", "comic6", then "done".
  std::string phase;
  double sw = 0, sh = 0;
  std::shared_ptr<screen_comics::ScreenComics> comics;
  std::shared_ptr<screen_credits::ScreenCredits> credits;
  director::Item* active_screen = nullptr;

  // The game's phone data by default; tests give their own.
  std::function<std::optional<std::string>(const std::string& path)> read_file;
  std::function<void(const std::string& id, bool once)> play_sound;
  std::function<void()> stop_all_sounds;

 private:
  void start_comic(int number);

  DoneCallback done_;
};

// Registers the module "screen_vh2_end" with the director.
void register_screen();

}  // namespace screen_vh2_end
