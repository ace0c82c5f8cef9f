// The names under which the battle HUD makes this game's two powers: "user_power_1" is the
// fire rain and "user_power_2" the reinforcements. Each is the same template record under a
// second name, not a copy, so entities made through it keep the power's own template name and
// every later patch of the power (upgrades, difficulty) shows through the alias too, the HUD's
// recharge time included. This game has no third power.
// "re_current_1" to "re_current_3" name the three looks of the reinforcement soldier in force:
// every template load points them at the militia farmer's ("re_farmer_1" to 3), and the bought
// reinforcement upgrade re-points them. A load thus never keeps an earlier battle's choice.
#pragma once

class EntityDb;

// Registers the aliases; run after the generic templates and this game's own, which define and
// adjust the powers and the soldiers. A soldier look that no template module defines yet gets
// no alias (the reinforcement drop and the HUD report the name they miss).
void register_power_aliases(EntityDb& E);
