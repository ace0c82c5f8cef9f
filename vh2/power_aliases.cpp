#include "vh2/power_aliases.h"

#include <string>
#include <utility>

#include "all/entity_db.h"

void register_power_aliases(EntityDb& E) {
  for (const auto& [alias, power] : {std::pair{"user_power_1", "power_fireball_control"},
                                     std::pair{"user_power_2", "power_reinforcements_control"}}) {
    // get_template logs a power that the generic templates did not register.
    if (EntityPtr t = E.get_template(power)) E.set_template(alias, t);
  }
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i);
    // Asked of the registry directly: the soldiers are content still to come, not an error here.
    auto farmer = E.entities.find("re_farmer_" + n);
    if (farmer != E.entities.end() && farmer->second) {
      E.set_template("re_current_" + n, farmer->second);
    }
  }
}
