// The names under which the battle HUD makes this game's two powers: "user_power_1" is the
// fire rain and "user_power_2" the reinforcements. Each is the same template record under a
// second name, not a copy, so entities made through it keep the power's own template name and
// every later patch of the power (upgrades, difficulty) shows through the alias too, the HUD's
// recharge time included. This game has no third power.
#pragma once

class EntityDb;

// Registers the aliases; run after the generic templates and this game's own, which define and
// adjust the powers.
void register_power_aliases(EntityDb& E);
