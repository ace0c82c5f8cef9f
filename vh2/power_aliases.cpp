// The names under which the battle HUD makes this game's two powers: "user_power_1" is the
// fire rain and "user_power_2" the reinforcements. Each is the same template record under a
// second name, not a copy, so entities made through it keep the power's own template name and
// every later patch of the power (upgrades, difficulty) shows through the alias too, the HUD's
// recharge time included. This game has no third power.
#include "all/entity_db.h"
#include "lib/zcore/log.h"

namespace {

void register_power_aliases(EntityDb& E) {
  for (const auto& [alias, power] : {std::pair{"user_power_1", "power_fireball_control"},
                                     std::pair{"user_power_2", "power_reinforcements_control"}}) {
    // get_template logs a power that the generic templates did not register.
    if (EntityPtr t = E.get_template(power)) E.set_template(alias, t);
  }
}

}  // namespace

// After the generic templates and this game's own, which define and adjust the powers.
VH_TEMPLATE_MODULE(EntityDb::ORDER_GAME_TEMPLATES + 50, "vh2/power_aliases",
                   &register_power_aliases);
