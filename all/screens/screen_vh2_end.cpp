/*
 * Plays the closing sequence as a chain of steps over two sub-screens. The phase string names the
 * step that next_item will start next, not the one on screen. Each sub-screen gets a callback that
 * calls next_item again, so finishing one starts the following one, and the last call hands a
 * switch to the map to the callback given to init. Updates, drawing and input go through one raw
 * pointer to the active sub-screen, which the shared pointers keep alive.
 */
#include "all/screens/screen_vh2_end.h"

#include "all/sound_db.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/log.h"
#include "lib/zframe/asset_files.h"

namespace screen_vh2_end {

namespace {

using zcore::Value;

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("screen_vh2_end");
  return l;
}

}  // namespace

ScreenVh2End::ScreenVh2End() {
  required_sounds = {"common", "music_screen_vh2_end"};
  required_textures = {"screen_credits", "comic_5", "comic_6"};
  ref_res = texture_size_alias("iphone");
  read_file = [](const std::string& path) { return zframe::asset_files::read(path); };
  play_sound = [](const std::string& id, bool once) {
    sound::SoundOptions o;
    if (once) o.loop = false;
    sound_db.queue(id, o);
  };
  stop_all_sounds = [] { sound_db.stop_all(); };
}

void ScreenVh2End::init(double w, double h, DoneCallback done) {
  sw = w;
  sh = h;
  done_ = std::move(done);
  // Sub-screens assigned before init, or left from an earlier run, are used again instead of being
  // replaced.
  if (!comics) comics = std::make_shared<screen_comics::ScreenComics>();
  if (!credits) credits = std::make_shared<screen_credits::ScreenCredits>();
  comics->host = this;
  comics->fade_in.reset();
  active_screen = nullptr;
  phase = "comic5";
  next_item();
}

void ScreenVh2End::start_comic(int number) {
  const std::string path = VH_PATH_GAME_TARGET + fmt::sprintf("/data/comics/%02i.csv", number);
  // An unset reader and a failed read are treated alike: the error is logged and the comic starts
  // with an empty script.
  std::optional<std::string> text = read_file ? read_file(path) : std::nullopt;
  if (!text) log().error("the comic script %s is missing", path);
  comics->comic_data = text.value_or("");
  comics->level_idx.reset();
  active_screen = comics.get();
  comics->init(sw, sh, [this](const ScreenSwitch&) { next_item(); });
}

void ScreenVh2End::next_item() {
  if (phase == "comic5") {
    // The phase advances before the sub-screen starts, so a callback run from inside its init
    // already finds the following step.
    phase = "credits";
    if (play_sound) play_sound("MusicEndVictory", true);
    // The window opens white and turns black over a second; comic 6 keeps the record, whose
    // colour is black by then.
    comics->fade_in = screen_comics::ComicFadeIn{1, platform::Color{255, 255, 255, 255}};
    start_comic(5);
  } else if (phase == "credits") {
    phase = "comic6";
    if (play_sound) play_sound("MusicEndCredits", true);
    active_screen = credits.get();
    // The credits' own outcome (the save slots) is not followed: comic 6 is.
    credits->init(
        sw, sh, [this](const ScreenSwitch&) { next_item(); }, true);
  } else if (phase == "comic6") {
    phase = "done";
    if (play_sound) play_sound("MusicSuspense", false);
    start_comic(6);
  } else if (phase == "done") {
    // An empty phase matches no branch, so further calls do nothing until init sets it again.
    phase = "";
    if (stop_all_sounds) stop_all_sounds();
    active_screen = nullptr;
    if (!done_) return;
    // Moving the callback out first lets it destroy or re-initialise this screen without touching
    // the function being run.
    DoneCallback done = std::move(done_);
    done_ = nullptr;
    MapArgs map;
    map.level_idx = 15;
    done(ScreenSwitch::to(Screen::map, map));
  }
}

void ScreenVh2End::update(double dt) {
  if (active_screen) active_screen->update(dt);
}

void ScreenVh2End::draw() {
  if (active_screen) active_screen->draw();
}

bool ScreenVh2End::on_input(const platform::Event& e) {
  if (!active_screen) return false;
  // The credits have no gamepad handler of their own: their rows in the input state machine
  // take the buttons.
  if (e.type == platform::EventType::gamepadpressed && active_screen != comics.get()) return false;
  return active_screen->on_input(e);
}

void ScreenVh2End::destroy() {
  if (comics) comics->destroy();
  if (credits) credits->destroy();
  active_screen = nullptr;
  done_ = nullptr;
}

void register_screen() {
  director::register_screen("screen_vh2_end", [] { return std::make_shared<ScreenVh2End>(); });
}

}  // namespace screen_vh2_end
