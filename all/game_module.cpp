#include "all/game_module.h"

#include <chrono>
#include <cmath>

#include "all/achievements.h"
#include "all/entity_db.h"
#include "lib/zframe/animation_db.h"

namespace {

// The family without a game: plain numbers and every hook at its default.
class NoGame final : public GameModule {
 public:
  GameNumbers& numbers() override { return numbers_; }

 private:
  GameNumbers numbers_;
};

GameModule*& installed() {
  static GameModule* game = nullptr;
  return game;
}

}  // namespace

int GameNumbers::gems_per_wave(int stage, int mode, int waves_count) const {
  // A table without wave records has nobody to carry gems (and nothing to divide by).
  if (waves_count <= 0) return 0;
  if (stage < 1 || stage > static_cast<int>(gems_per_level.size())) return 0;
  if (mode < 1 || mode > static_cast<int>(gems_factor_per_mode.size())) return 0;
  const double gems = gems_per_level[static_cast<size_t>(stage - 1)] *
                      gems_factor_per_mode[static_cast<size_t>(mode - 1)];
  // 100 gems at a factor of 0.5 over 15 records give 3 each (50 / 15 = 3.33); the remaining 5 are
  // in no record.
  return static_cast<int>(std::floor(gems / waves_count));
}

std::vector<AchievementRow> GameModule::achievement_rows() {
  return {};
}

const std::map<std::string, UpgradeRecord, std::less<>>& GameModule::upgrade_list() const {
  static const std::map<std::string, UpgradeRecord, std::less<>> none;
  return none;
}

void GameModule::load_animations() {
  zframe::animation_db.load();
}

void GameModule::load_templates() {
  entity_db.load();
}

double GameModule::now() const {
  using namespace std::chrono;
  return static_cast<double>(
      duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

void install_game_module(GameModule* game) {
  // Set before the registration, so a hook that calls game_module() already gets this game.
  installed() = game;
  if (game) game->register_stages();
}

GameModule& game_module() {
  // One object for the whole run: numbers written to it are still there after a game was installed
  // and removed.
  static NoGame alone;
  GameModule* game = installed();
  return game ? *game : alone;
}

GameModule* installed_game_module() {
  return installed();
}
