#include "vh2/power_aliases.h"

#include <utility>

#include "all/entity_db.h"

void register_power_aliases(EntityDb& E) {
  for (const auto& [alias, power] : {std::pair{"user_power_1", "power_fireball_control"},
                                     std::pair{"user_power_2", "power_reinforcements_control"}}) {
    // get_template logs a power that the generic templates did not register.
    if (EntityPtr t = E.get_template(power)) E.set_template(alias, t);
  }
}
