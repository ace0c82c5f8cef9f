/*
 * Turns stat numbers into bucket keys or format strings and, except for the damage range and the
 * dash of a missing cooldown, looks them up with i18n::_, so wording lives in the translation
 * tables and thresholds live here. The bucket tests run from the highest threshold down and the
 * first match wins, so their order matters. incoming_wave_report tallies a wave group first by
 * template, then by name key, and translates only while it builds the lines. Texts follow the
 * locale current at the call.
 */
#include "all/gui_utils.h"

#include <cmath>
#include <map>

#include "all/components/script.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/i18n.h"
#include "all/wave_db.h"
#include "constants.h"
#include "lib/zcore/format.h"

namespace gui_utils {

namespace {

// The translated text is itself the format, so a translation must keep the number placeholder. A
// locale without the text still works, because the key that comes back is a valid format.
std::string format1(const std::string& key, double n) {
  return zcore::format_values(i18n::_(key), {zcore::Value(n)});
}

// Changes only a to z, so the bytes of multi-byte characters, digits and underscores pass through.
std::string ascii_upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

}  // namespace

// The 0.9 test is strict: 0.9 gives 3, 0.95 gives 4 and 1 gives 9. Values between the steps fall
// to the lower bucket, so 0.305 gives 1.
int armor_bucket(std::optional<double> v) {
  if (!v) return 0;
  if (*v >= 1) return 9;
  if (*v > 0.9) return 4;
  if (*v >= 0.61) return 3;
  if (*v >= 0.31) return 2;
  if (*v >= 0.01) return 1;
  return 0;
}

std::string lives_desc(std::optional<double> v) {
  if (!v) return i18n::_("None");
  return format1(*v < 2 ? "%d Life" : "%d Lives", *v);
}

std::string armor_value_desc(std::optional<double> v, bool short_form) {
  return i18n::_((short_form ? "CArmorSmall" : "CArmor") + std::to_string(armor_bucket(v)));
}

std::string cooldown_value_desc(std::optional<double> v) {
  if (!v) return "-";
  const double s = *v;
  return i18n::_(s >= 2     ? "CReload0"
                 : s >= 1.5 ? "CReload1"
                 : s >= 0.8 ? "CReload2"
                 : s >= 0.5 ? "CReload3"
                            : "CReload4");
}

std::string speed_value_desc(std::optional<double> v) {
  if (!v) return i18n::_("None");
  return i18n::_(*v >= 45 ? "CSpeed2" : *v >= 21 ? "CSpeed1" : "CSpeed0");
}

// The thresholds apply to the doubled value: 200 becomes 400 and gives "CRange3", 179 becomes 358
// and gives "CRange1".
std::string range_value_desc(std::optional<double> v) {
  if (!v) return i18n::_("None");
  const double d = *v * 2;
  return i18n::_(d >= 460   ? "CRange4"
                 : d >= 400 ? "CRange3"
                 : d >= 360 ? "CRange2"
                 : d >= 320 ? "CRange1"
                            : "CRange0");
}

std::string damage_value_desc(std::optional<double> min, std::optional<double> max) {
  // Written as a negated comparison so that a NaN maximum also ends as "None".
  if (!min || !max || !(*max > 0)) return i18n::_("None");
  return zcore::format_values("%i-%i",
                              {zcore::Value(std::floor(*min)), zcore::Value(std::floor(*max))});
}

std::optional<std::string> difficulty_desc(int i) {
  static const char* keys[] = {"LEVEL_SELECT_DIFFICULTY_CASUAL", "LEVEL_SELECT_DIFFICULTY_NORMAL",
                               "LEVEL_SELECT_DIFFICULTY_VETERAN",
                               "LEVEL_SELECT_DIFFICULTY_IMPOSSIBLE"};
  if (i < 1 || i > 4) return std::nullopt;
  return i18n::_(keys[i - 1]);
}

std::optional<std::string> difficulty_completed_desc(int i, bool short_form) {
  if (short_form) return difficulty_desc(i);
  static const char* keys[] = {"C_DIFFICULTY_EASY", "C_DIFFICULTY_NORMAL", "C_DIFFICULTY_HARD",
                               "C_DIFFICULTY_IMPOSSIBLE"};
  if (i < 1 || i > 4) return std::nullopt;
  return i18n::_(keys[i - 1]);
}

std::string template_name_key(const std::string& template_name) {
  EntityPtr t = entity_db.get_template(template_name);
  if (t && t->info && t->info->i18n_key) return *t->info->i18n_key + "_NAME";
  return ascii_upper(template_name) + "_NAME";
}

std::string incoming_wave_report(const WaveGroup& group, int path_index, int game_mode,
                                 const NameKeyFn& name_key) {
  std::map<std::string, int> by_template;
  for (const WaveRecord& w : group.waves) {
    if (w.path_index != path_index) continue;
    for (const SpawnRow& row : w.spawns) {
      // Needed before the alternating count below, which starts with a run of 1 and would report
      // one creep for an empty row.
      if (row.max <= 0) continue;
      if (!(row.creep_aux && row.max_same > 0)) {
        by_template[row.creep] += row.max;
        continue;
      }
      // The spawner's alternation: runs of max_same, switching kind between runs.
      bool aux = false;
      // The first creep is already in the run, hence the loop from 2. With max 7 and max_same 3
      // the runs are 3 creep, 3 creep_aux, 1 creep, so 4 and 3 are counted.
      int run = 1;
      for (int i = 2; i <= row.max; ++i) {
        if (run >= row.max_same) {
          by_template[aux ? *row.creep_aux : row.creep] += run;
          aux = !aux;
          run = 0;
        }
        ++run;
      }
      // The last run is never added inside the loop, even when it is full.
      by_template[aux ? *row.creep_aux : row.creep] += run;
    }
  }
  // Templates that share a name key merge into one line here.
  std::map<std::string, int> by_name;
  for (const auto& [tpl, count] : by_template)
    if (count > 0) by_name[name_key(tpl)] += count;
  std::string out;
  for (const auto& [key, count] : by_name) {
    if (!out.empty()) out += "\n";
    const std::string name = i18n::_(key);
    if (game_mode == GAME_MODE_IRON)
      out += zcore::format_values("%s ??", {zcore::Value(name)});
    else
      out += zcore::format_values("%s x %i", {zcore::Value(name), zcore::Value(count)});
  }
  return out;
}

}  // namespace gui_utils
