// The stat texts: the numbers of a stats record (an entity's `info.fn`), of a difficulty and of
// a wave group as short texts in the current locale. The battle HUD's info bar, the tower
// menu's tooltip and the wave flags' incoming report use them in battle, the world map's
// encyclopedia and stage panel between battles. Plain functions without state; every text goes
// through the translation lookup, which gives the key itself when the locale has no text, so
// the bucket keys ("CArmor3", "CRange4", ...) are the contract with the translation tables.
//
// A missing value (nullopt) is what the rules call "not a number".
#pragma once

#include <functional>
#include <optional>
#include <string>

struct WaveGroup;

namespace gui_utils {

// The armour bucket digit: 9 from 1 up, 4 above 0.9, 3 from 0.61, 2 from 0.31, 1 from 0.01,
// else 0 (also for a missing value).
int armor_bucket(std::optional<double> v);

// "None" for a missing value; "%d Life" below 2 (0 included), else "%d Lives".
std::string lives_desc(std::optional<double> v);
// "CArmorN" or, short, "CArmorSmallN", of the bucket digit.
std::string armor_value_desc(std::optional<double> v, bool short_form);
// "CReload0" (slowest, 2 s and more) to "CReload4" (fastest); "-" for a missing value.
std::string cooldown_value_desc(std::optional<double> v);
// "CSpeed0" to "CSpeed2"; "None" for a missing value.
std::string speed_value_desc(std::optional<double> v);
// "CRange0" to "CRange4" of the doubled radius; "None" for a missing value.
std::string range_value_desc(std::optional<double> v);
// "%i-%i" of both when both are given and max is above 0, else "None".
std::string damage_value_desc(std::optional<double> min, std::optional<double> max);
// Casual, normal, veteran, impossible for 1 to 4; nothing for other values.
std::optional<std::string> difficulty_desc(int i);
// The same with `short_form`; otherwise the completed texts easy, normal, hard, impossible.
std::optional<std::string> difficulty_completed_desc(int i, bool short_form);

// The name key of an enemy template: its `info.i18n_key`, or its upper-cased name, then
// "_NAME". The default reads the loaded templates.
using NameKeyFn = std::function<std::string(const std::string& template_name)>;
std::string template_name_key(const std::string& template_name);

// One line per enemy name coming on the path in the group ("%s x %i"; "%s ??" in iron mode),
// joined by newlines in name-key order; empty when nothing comes on that path. Creeps that
// alternate with a second kind are counted as the wave spawner sends them.
std::string incoming_wave_report(const WaveGroup& group, int path_index, int game_mode,
                                 const NameKeyFn& name_key = template_name_key);

}  // namespace gui_utils
