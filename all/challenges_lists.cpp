// The challenge lists of the active slot (created, received), the weekly list and completion.
#include <cmath>

#include "all/challenges.h"
#include "all/storage.h"
#include "lib/zcore/log.h"

zcore::Logger& challenges_logger();

namespace {

zcore::Logger& logger() {
  return challenges_logger();
}

bool known_list(std::string_view name) {
  return name == "created" || name == "received";
}

// Turns a stored value into an optional: a missing entry, a text, NaN or infinity all read as
// absent, so rows do not carry a number that compares unpredictably.
std::optional<double> finite_number(const zcore::Value& v) {
  if (v.is_number() && std::isfinite(v.as_number())) return v.as_number();
  return std::nullopt;
}

}  // namespace

// Weekly codes come from remote configuration and use the slot only as a filter; created and
// received codes are the keys of a slot table. An unknown list name gives an empty list without a
// log line, unlike adding and removing.
ChallengeList Challenges::get_from_list(std::string_view list_name, bool decode) const {
  ChallengeList out;
  zcore::Value slot = storage.load_slot();
  if (list_name == "weekly") {
    auto [codes, countdown_to] = filter_schedule(remote("challenges_schedule"));
    out.countdown_to = countdown_to;
    for (const std::string& code : codes) {
      // Decoded even when `decode` is false, because the star check below needs the stage index.
      // The flag only decides whether the row keeps the fields.
      std::optional<AcidData> d = decode_acid(code);
      if (!d) {
        logger().error("could not read challenge data for %s", code);
        continue;
      }
      // Weekly challenges of stages the player has not won stay hidden.
      const zcore::Value& level = slot.at({"levels", d->level_idx.value_or(0)});
      // A code naming stage 5 is listed only if `levels[5]` is a table with more than 0 stars.
      if (!level.is_table() || !(level["stars"].number_or(0) > 0)) continue;
      ChallengeRow row{code, std::nullopt, std::nullopt, std::nullopt};
      if (decode) row.data = std::move(d);
      out.rows.push_back(std::move(row));
    }
  } else if (known_list(list_name)) {
    const zcore::Value& list = slot.at({"challenges_lists", std::string(list_name)});
    if (list.is_table()) {
      list.as_table()->for_each([&](const zcore::Value& key, const zcore::Value& entry) {
        if (!key.is_string()) return;
        ChallengeRow row{key.as_string(), finite_number(entry["ts"]), std::nullopt, std::nullopt};
        // A code that cannot be decoded keeps its row here, with `data` unset, whereas the weekly
        // list drops it.
        if (decode) row.data = decode_acid(row.acid);
        out.rows.push_back(std::move(row));
      });
    }
  }
  sort_list(out.rows);
  return out;
}

void Challenges::add_to_list(std::string_view list_name, std::string_view acid) const {
  if (!known_list(list_name)) {
    logger().error("list_name unknown %s", std::string(list_name));
    return;
  }
  zcore::Value slot = storage.load_slot();
  // Without a slot record nothing is added and nothing is logged.
  if (!slot.is_table()) return;
  zcore::Value lists = slot["challenges_lists"];
  if (!lists.is_table()) {
    lists = zcore::Value::table();
    slot.set("challenges_lists", lists);
  }
  zcore::Value list = lists[std::string(list_name)];
  if (!list.is_table()) {
    list = zcore::Value::table();
    lists.set(std::string(list_name), list);
  }
  // The code is the key, so adding it again renews its time instead of making a second row. The
  // entry is set after `list` was linked into the slot, so saving relies on tables being shared
  // handles. Time is cut to whole seconds: 1000.8 is stored as 1000.
  list.set(std::string(acid), zcore::Value::map({{"ts", std::floor(now())}}));
  storage.save_slot(slot);
}

void Challenges::remove_from_list(std::string_view list_name, std::string_view acid) const {
  if (!known_list(list_name)) {
    logger().error("list_name unknown %s", std::string(list_name));
    return;
  }
  zcore::Value slot = storage.load_slot();
  const zcore::Value& list = slot.at({"challenges_lists", std::string(list_name)});
  if (!list.is_table()) return;
  // Assigning nil takes the entry out. The slot is saved even if the code was not in the list.
  list.set(std::string(acid), zcore::Value());
  storage.save_slot(slot);
}

ChallengeCompletion Challenges::is_completed(std::string_view acid) const {
  ChallengeCompletion c;
  zcore::Value slot = storage.load_slot();
  const zcore::Value& entry = slot.at({"challenges_completed", std::string(acid)});
  // An entry alone does not count as completed; it needs more than 0 stars. `lives` stays unset
  // for entries written by set_completed, which stores only stars and time.
  if (entry.is_table() && entry["stars"].number_or(0) > 0) {
    c.completed = true;
    c.stars = entry["stars"].as_number();
    c.lives = finite_number(entry["lives"]);
  }
  return c;
}

std::vector<ChallengeRow> Challenges::list_completed() const {
  std::vector<ChallengeRow> rows;
  zcore::Value slot = storage.load_slot();
  const zcore::Value& done = slot["challenges_completed"];
  if (done.is_table()) {
    done.as_table()->for_each([&](const zcore::Value& key, const zcore::Value& entry) {
      if (!key.is_string()) return;
      std::optional<int> stars;
      // Entries with 0 stars, or without a star number, are still listed; the latter leave `stars`
      // unset.
      if (entry["stars"].is_number()) {
        stars = zcore::int_field(logger(), entry, "stars", 0,
                                 "slot challenges_completed." + key.as_string());
      }
      rows.push_back({key.as_string(), finite_number(entry["ts"]), stars, std::nullopt});
    });
  }
  sort_list(rows);
  return rows;
}

void Challenges::set_completed(std::string_view acid, double stars) const {
  zcore::Value slot = storage.load_slot();
  if (!slot.is_table()) return;
  zcore::Value done = slot["challenges_completed"];
  if (!done.is_table()) {
    done = zcore::Value::table();
    slot.set("challenges_completed", done);
  }
  const zcore::Value& before = done[std::string(acid)];
  // Keeps the best result. With 3 stars stored, a new result of 2 is dropped; with 2 stored,
  // another 2 replaces the whole entry and renews its time.
  if (before.is_table() && before["stars"].number_or(0) > stars) {
    logger().debug("previous challenge has more stars, skipping save");
    return;
  }
  done.set(std::string(acid), zcore::Value::map({{"stars", stars}, {"ts", std::floor(now())}}));
  storage.save_slot(slot);
}
