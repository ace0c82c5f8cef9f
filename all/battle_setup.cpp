/*
 * Sets up whole battles without a display on top of the program's global databases and storage. A
 * ScratchSave comes first: it installs the game and gives the storage a slot, which the hero
 * lookup behind battle_atlases and battle_sound_groups reads when the request names no hero.
 * load_stage then builds the store, make_game wraps it in a screen, and the atlas list goes to
 * load_assets before the screen starts. Without drawing, the screen gets a backend whose calls do
 * nothing.
 */
#include "all/battle_setup.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include "all/director.h"
#include "all/entity_db.h"
#include "all/render_batches.h"
#include "all/sound_db.h"
#include "all/stage.h"
#include "all/storage.h"
#include "all/storage_io_generic.h"
#include "globals.h"
#include "lib/zcore/log.h"
#include "lib/zframe/animation_db.h"
#include "lib/zframe/image_db.h"

namespace battle_setup {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("battle_setup");
  return l;
}

class NullBatch : public render_utils::Batch {
 public:
  void clear() override {}
  void set_texture(const render_utils::Texture&) override {}
  void set_color(const platform::Color&) override {}
  void add(const platform::Quad&, double, double, double, double, double, double, double) override {
  }
  void draw() override {}
};

class NullBackend : public render_utils::Backend {
 public:
  std::unique_ptr<render_utils::Batch> new_batch(int) override {
    return std::make_unique<NullBatch>();
  }
  // Reports each atlas as present, with a null image, so a renderer without graphics is not told
  // that a texture is missing.
  std::optional<render_utils::Texture> image(const std::string& atlas) override {
    return render_utils::Texture{atlas, nullptr};
  }
  void set_shader(const platform::ShaderPtr&, const zcore::Value&) override {}
  void set_color(const platform::Color&) override {}
};

}  // namespace

ScratchSave::ScratchSave(const std::string& tag, GameModule& game)
    : previous_game_(installed_game_module()) {
  // previous_game_ was read in the initializer list, before this call replaces the installed game.
  // The slot created below is made from the new game's template.
  install_game_module(&game);
  // The process id and a counter keep runs side by side (parallel tests) apart.
  static std::atomic<int> count{0};
  dir_ = std::filesystem::temp_directory_path() /
         (tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(count++));
  std::error_code ec;
  // Process ids are reused, so a folder of the same name may be left from an earlier run.
  // create_directories sets ec afresh, so the log line below reports only a failed creation.
  std::filesystem::remove_all(dir_, ec);
  std::filesystem::create_directories(dir_, ec);
  if (ec) log().error("could not make the save folder %s: %s", dir_.string(), ec.message());
  storage.init(std::make_shared<storage_io::DirectoryFileSystem>(dir_));
  storage.create_slot(1);
  storage.set_active_slot(1);
}

ScratchSave::~ScratchSave() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
  // Nested objects unwind in reverse order, each putting back the game it found.
  install_game_module(previous_game_);
}

std::shared_ptr<Store> load_stage(const Options& o, std::string* error) {
  entity_db.load();
  std::shared_ptr<Store> s = battle_request::make_store(o.request);
  // A request with an empty stage name ends here too, since make_store then loads nothing.
  if (!s->level) {
    if (error) *error = "stage " + o.request.level_name + " could not be loaded";
    return nullptr;
  }
  return s;
}

std::shared_ptr<Game> make_game(std::shared_ptr<Store> store, const Options& o) {
  auto g = std::make_shared<Game>();
  g->request = o.request;
  g->battle_store = std::move(store);
  g->item_name = "game";
  if (!o.draw) {
    g->render_backend = [] { return null_backend(); };
    g->draw_enabled = false;
  }
  return g;
}

namespace {

// The hero the battle is for: the request's, else the slot's selected one.
std::optional<std::string> battle_hero(const Game& game) {
  std::optional<std::string> hero = game.request.selected_hero;
  if (!hero) {
    const zcore::Value& h = storage.load_slot()["heroes"]["selected"];
    if (h.is_string()) hero = h.as_string();
  }
  return hero;
}

}  // namespace

std::vector<std::string> battle_atlases(const Game& game) {
  std::vector<std::string> out = game.required_textures;
  if (game.battle_store && game.battle_store->level) {
    const std::vector<std::string>& own = game.battle_store->level->required_textures;
    out.insert(out.end(), own.begin(), own.end());
  }
  // The hero's atlas is its name behind a prefix: hero_alric gives go_hero_alric. It is added
  // before the locale replacement, which therefore covers the joined list.
  if (std::optional<std::string> hero = battle_hero(game)) out.push_back("go_" + *hero);
  return director::replace_locale(out);
}

std::vector<std::string> battle_sound_groups(const Game& game) {
  std::vector<std::string> out = game.required_sounds;
  if (game.battle_store && game.battle_store->level) {
    const std::vector<std::string>& own = game.battle_store->level->required_sounds;
    out.insert(out.end(), own.begin(), own.end());
  }
  // The sound group carries the hero's bare name, unlike the atlas.
  if (std::optional<std::string> hero = battle_hero(game)) out.push_back(*hero);
  return out;
}

void load_sounds(const std::vector<std::string>& groups) {
  if (!sound_db.initialized) {
    sound_db.init(std::string(VH_BINARY_DIR) + "/assets/" + std::string(VH_GAME) + "-" +
                  std::string(VH_TARGET) + "/sounds");
  }
  for (const std::string& g : groups) sound_db.load_group_now(g);
}

// The size name has to match the images folder used in load_assets.
double battle_texture_scale() { return texture_scale("iphonehd", "game", REF_H); }

void load_assets(const std::vector<std::string>& atlases, bool pages) {
  const std::string assets = std::string(VH_BINARY_DIR) + "/assets/";
  // The phone's texture size, at the scale the game's battle screen loads it, so a drawn battle
  // looks as in the game (a frame's scale sizes its drawing only; names and sizes resolve the
  // same at any scale).
  const std::string game(VH_GAME);
  const std::string folder = assets + game + "-" + std::string(VH_TARGET) + "/images/iphonehd";
  const double scale = battle_texture_scale();
  for (const std::string& a : atlases) {
    if (pages) {
      zframe::image_db.queue_load_atlas(scale, folder, a);
    } else {
      zframe::image_db.load_catalogue(scale, folder, a);
    }
  }
  // Page images arrive through a queue, so this polls it for at most 20000 sleeps of a millisecond
  // (20 seconds or somewhat more) and then goes on. Catalogues are not waited for.
  for (int k = 0; pages && k < 20000 && !zframe::image_db.queue_load_done(); ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  zframe::animation_db.table_path = zframe::game_table_file(assets, game);
  // The game's own table, read afresh: a release build reads its table once, so a table a test
  // gave before would stay.
  const bool reload = zframe::animation_db.reload_each_load;
  zframe::animation_db.reload_each_load = true;
  zframe::animation_db.load();
  zframe::animation_db.reload_each_load = reload;
}

std::unique_ptr<render_utils::Backend> null_backend() {
  return std::make_unique<NullBackend>();
}

}  // namespace battle_setup
