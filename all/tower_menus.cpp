/*
 * Turns the tower menu data into typed items and answers, from live battle state, what a selected
 * tower's ring shows and allows. Control runs from `reload` through `read` to `read_item`, which
 * drops bad items one by one; `ring` then pairs an entry's items with lock flags.
 * `disabled_reason` weighs a button against pending orders and `gold_left`, and `confirm` asks it
 * again before writing a request onto the entity. The loaded table is one shared object, and
 * buttons point into it, so a ring has to be built again after each `reload`.
 */
#include "all/tower_menus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "all/components/all.h"
#include "all/components/build_site.h"
#include "all/entity_db.h"
#include "all/i18n.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/stage.h"
#include "all/systems_tower_upgrade.h"
#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"

namespace tower_menus {

namespace {

using zcore::Value;

// Made with the module, so that its level can be set before its first line.
zcore::Logger& log_ = zcore::log::root().child("tower_menus");
zcore::Logger& log() {
  return log_;
}

// Searched in both directions, by word and by action. The size is written out, so it has to grow
// with the list and no further: a spare slot would be value-initialised to `Action::upgrade` with
// an empty word, and an empty action word would then read as an upgrade.
constexpr std::array<std::pair<Action, std::string_view>, 9> ACTION_WORDS = {{
    {Action::upgrade, "tw_upgrade"},
    {Action::unblock, "tw_unblock"},
    {Action::sell, "tw_sell"},
    {Action::rally, "tw_rally"},
    {Action::point, "tw_point"},
    {Action::buy_soldier, "tw_buy_soldier"},
    {Action::buy_attack, "tw_buy_attack"},
    {Action::upgrade_power, "upgrade_power"},
    {Action::none, "tw_none"},
}};

// Empty means no override, so setting an empty path goes back to the computed one.
std::string& path_override() {
  static std::string p;
  return p;
}

// `reload` assigns into this one object, so a reference to the table stays good across reloads,
// while pointers to the items inside it do not.
Table& current_table() {
  static Table t;
  return t;
}

Text translated(const std::string& key) {
  return Text{key, i18n::_(key)};
}

// A missing text and one of the wrong type both come out as nothing, without an error: tooltips
// are optional.
std::optional<Text> text_at(const Value& v, const char* field) {
  if (!v[field].is_string()) return std::nullopt;
  return translated(v[field].as_string());
}

// Whether the action needs an argument: a name, or (buying an attack) a number.
bool takes_name(Action a) {
  return a == Action::upgrade || a == Action::unblock || a == Action::buy_soldier ||
         a == Action::upgrade_power;
}

// One item of the table, or nothing (with the reason) when it cannot be used.
std::optional<Item> read_item(const Value& v, std::string* why) {
  Item it;
  const std::optional<zcore::DataOrigin> o = zcore::data_origin(v);
  it.line = o ? o->line : 0;
  // A field that is not a string takes the same way out as an unknown word, so both are reported
  // below with what was found.
  std::optional<Action> a =
      v["action"].is_string() ? action_by_word(v["action"].as_string()) : std::nullopt;
  if (!a) {
    *why = "unknown action " + v["action"].describe();
    return std::nullopt;
  }
  it.action = *a;
  const Value& arg = v["action_arg"];
  if (it.action == Action::buy_attack) {
    // Attack numbers start at 1 because `item_price` subtracts 1 to index the list. The upper
    // bound depends on the entity's own attacks, so it is not checked here.
    if (!arg.is_integer() || arg.int_or(0) < 1) {
      *why = "tw_buy_attack needs an attack number, not " + arg.describe();
      return std::nullopt;
    }
    it.attack = arg.int_or(0);
  } else if (takes_name(it.action)) {
    if (!arg.is_string() || arg.as_string().empty()) {
      *why = std::string(action_word(it.action)) + " needs a name, not " + arg.describe();
      return std::nullopt;
    }
    it.arg = arg.as_string();
  }
  // A place that is missing or not an integer becomes 0, which the range check below then refuses.
  it.place = v["place"].is_integer() ? v["place"].int_or(0) : 0;
  if (it.place < 1 || it.place > 9) {
    *why = "place " + v["place"].describe() + " is not on the ring (1 to 9)";
    return std::nullopt;
  }
  // Values of another type are passed over and leave the field empty; of these three, only the
  // image is required afterwards.
  for (auto [field, to] : {std::pair{"image", &it.image}, std::pair{"check", &it.check},
                           std::pair{"halo", &it.halo}}) {
    if (v[field].is_string()) *to = v[field].as_string();
  }
  if (it.image.empty()) {
    *why = "no image";
    return std::nullopt;
  }
  if (v["preview"].is_string()) it.preview = v["preview"].as_string();
  const Value& sounds = v["sounds"];
  for (int i = 1; sounds.is_table() && i <= sounds.length(); ++i) {
    if (sounds[i].is_string()) it.sounds.push_back(sounds[i].as_string());
  }
  it.tt_title = text_at(v, "tt_title");
  it.tt_desc = text_at(v, "tt_desc");
  it.tt_phrase = text_at(v, "tt_phrase");
  const Value& list = v["tt_list"];
  // An entry is pushed even when both its texts are missing, so that positions keep matching
  // levels: with a blank second entry, the third still sits at index 2, where `power_tooltip`
  // looks for it.
  for (int i = 1; list.is_table() && i <= list.length(); ++i) {
    std::optional<Text> title = text_at(list[i], "tt_title");
    std::optional<Text> desc = text_at(list[i], "tt_desc");
    it.tt_list.push_back(Tooltip{title.value_or(Text{}), desc.value_or(Text{})});
  }
  it.no_upgrade_lights = v["no_upgrade_lights"].is_bool() && v["no_upgrade_lights"].as_bool();
  return it;
}

bool is_holder(const Entity& e) {
  return static_cast<bool>(e.tower_holder);
}

// The power a power button raises, or null.
template <class E>
auto power_of(E& e, const Item& item) -> decltype(&e.powers->begin()->second) {
  // The result points into the entity's own map. It is a template so that `confirm`, which holds a
  // mutable entity, can raise the power through it, while `reason` only reads.
  if (!e.powers || !item.arg) return nullptr;
  auto it = e.powers->find(*item.arg);
  return it == e.powers->end() ? nullptr : &it->second;
}

// Without a level or a list of locked towers nothing is locked; otherwise the name has to match
// exactly.
bool locked_by_stage(const Store& store, const std::string& name) {
  if (!store.level || !store.level->locked_towers) return false;
  const std::vector<std::string>& l = *store.level->locked_towers;
  return std::find(l.begin(), l.end(), name) != l.end();
}

// The refund written into its text, or nothing when the text does not hold exactly one
// directive that takes it (a translation that dropped it would hide the amount).
std::optional<std::string> with_refund(const std::string& format, int refund) {
  int directives = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    // A doubled percent sign is literal text, so both characters are skipped together. "%%%s"
    // counts one directive and passes; "%s of %s" counts two and is refused, since there is only
    // one value to write.
    if (i + 1 < format.size() && format[i + 1] == '%') {
      ++i;
    } else {
      ++directives;
    }
  }
  if (directives != 1) return std::nullopt;
  return zcore::checked_sprintf(format, std::to_string(refund));
}

}  // namespace

std::optional<Action> action_by_word(std::string_view word) {
  for (const auto& [a, w] : ACTION_WORDS) {
    if (w == word) return a;
  }
  return std::nullopt;
}

std::string_view action_word(Action a) {
  for (const auto& [x, w] : ACTION_WORDS) {
    if (x == a) return w;
  }
  return "?";
}

// Levels count from 1, so level 3 reads index 2. A level that exists without items gives a pointer
// to an empty entry, which is not the same as null: `ring` then returns an empty list instead of
// nothing.
const Entry* Table::find(std::string_view type, int level) const {
  auto it = types.find(type);
  if (it == types.end() || level < 1 || level > static_cast<int>(it->second.size())) {
    return nullptr;
  }
  return &it->second[static_cast<size_t>(level - 1)];
}

// Counts one entry for each level of each type, levels without items included.
int Table::entry_count() const {
  int n = 0;
  for (const auto& [type, levels] : types) n += static_cast<int>(levels.size());
  return n;
}

int Table::item_count() const {
  int n = 0;
  for (const auto& [type, levels] : types) {
    for (const Entry& e : levels) n += static_cast<int>(e.size());
  }
  return n;
}

// The override wins, then a path that is already absolute; otherwise the base is put in front,
// with a slash added only if it lacks one. An empty base leaves the path relative.
std::string path() {
  if (!path_override().empty()) return path_override();
  const std::string rel = VH_PATH_GAME + "/data/tower_menus_data.tbl";
  if (!rel.empty() && rel[0] == '/') return rel;
  std::string base = VH_FULLPATH_BASE;
  if (!base.empty() && base.back() != '/') base += "/";
  return base + rel;
}

// Takes effect at the next `path()` call; the table already loaded stays as it is until `reload`.
void set_path(std::string file) {
  path_override() = std::move(file);
}

Table read(const Value& data, const std::string& file) {
  Table t;
  t.file = file;
  if (!data.is_table()) {
    log().error("%s: the tower menu table is not a table", file);
    return t;
  }
  data.as_table()->for_each([&](const Value& type, const Value& levels) {
    if (!type.is_string() || !levels.is_table()) {
      log().error("%s: tower type %s has no list of levels", file, type.describe());
      return;
    }
    std::vector<Entry>& out = t.types[type.as_string()];
    for (int level = 1; level <= levels.length(); ++level) {
      // The entry is added before its items are looked at, so a level with unusable content still
      // takes its slot and later levels keep their index. The reference holds because `out` does
      // not grow again until the next level.
      Entry& entry = out.emplace_back();
      const Value& items = levels[level];
      for (int i = 1; items.is_table() && i <= items.length(); ++i) {
        std::string why;
        // A dropped item leaves no gap to fill, since each item carries its own place on the ring.
        if (std::optional<Item> it = read_item(items[i], &why)) {
          entry.push_back(std::move(*it));
        } else {
          log().error("%s: item %d of %s level %d left out: %s", zcore::describe_origin(items[i]),
                      i, type.as_string(), level, why);
        }
      }
    }
  });
  return t;
}

const Table& reload() {
  const std::string file = path();
  std::string err;
  std::optional<Value> data = zcore::read_data_file(file, nullptr, &err);
  if (!data) {
    log().error("the tower menu table %s could not be read: %s", file, err);
    // The previous table is not kept on failure. The path is still recorded, so the empty table
    // tells which file it stands for.
    current_table() = Table{};
    current_table().file = file;
  } else {
    current_table() = read(*data, file);
  }
  return current_table();
}

const Table& current() {
  return current_table();
}

// ---- the ring ---------------------------------------------------------------------------------

bool tower_limit_reached(const Store& store) {
  // A limit of 5 is reached with the fifth tower, and a limit of 0 from the start. Each call walks
  // all entities.
  if (!store.level || !store.level->tower_count) return false;
  int n = 0;
  for (const auto& [id, e] : store.entities) {
    if (e->tower && !is_holder(*e)) ++n;
  }
  return n >= *store.level->tower_count;
}

std::optional<std::vector<Button>> ring(const Table& table, const Entity& e, const Store& store) {
  if (!e.tower || !e.tower->type) return std::nullopt;
  // A tower without a level uses the entries of level 1.
  const Entry* entry = table.find(*e.tower->type, e.tower->level.value_or(1));
  if (!entry) return std::nullopt;
  // Worked out once for the whole ring because it walks the store, and skipped altogether when the
  // entity is not a holder.
  const bool holder_full = is_holder(e) && tower_limit_reached(store);
  std::vector<Button> out;
  for (const Item& it : *entry) {
    if (it.action == Action::sell && !e.tower->can_be_sold) continue;
    Button b{it.place, &it, false};
    if (it.action == Action::upgrade) {
      // Only upgrades can be locked: repairing a blocked holder stays open even when the tower
      // limit is reached.
      b.locked = holder_full || (it.arg && locked_by_stage(store, *it.arg));
    }
    out.push_back(b);
  }
  return out;
}

const Item* ring_item(const Table& table, const Entity& e, const Store& store,
                      const std::vector<Action>& actions, const std::optional<std::string>& arg) {
  // The button list is local, but its item pointers lead into `table`, so the result outlives this
  // call. A sale that `ring` left out cannot be found here either.
  const std::optional<std::vector<Button>> buttons = ring(table, e, store);
  if (!buttons) return nullptr;
  for (const Button& b : *buttons) {
    const bool kind = actions.empty() ||
                      std::find(actions.begin(), actions.end(), b.item->action) != actions.end();
    // A bought attack is named by its number ("3").
    const bool same =
        !arg || b.item->arg == arg || (b.item->attack && std::to_string(*b.item->attack) == *arg);
    // The first match in table order wins. An argument "3" matches the item for attack 3, while
    // "03" does not, as the number is compared as text.
    if (kind && same) return b.item;
  }
  return nullptr;
}

std::optional<double> item_price(const Item& item, const Entity& e) {
  switch (item.action) {
    case Action::upgrade: {
      EntityPtr t = item.arg ? entity_db.get_template(*item.arg) : nullptr;
      if (!t) return std::nullopt;
      // A construction site is only a step towards a tower, so the price comes from the template
      // it builds. If that template is unknown there is no price, not the site's own.
      if (const BuildSite* site = t->get<BuildSite>(); site && site->build_name) {
        t = entity_db.get_template(*site->build_name);
      }
      if (!t || !t->tower) return std::nullopt;
      return t->tower->price;
    }
    case Action::unblock:
      if (!e.tower_holder) return std::nullopt;
      return e.tower_holder->unblock_price;
    case Action::buy_soldier: {
      EntityPtr t = item.arg ? entity_db.get_template(*item.arg) : nullptr;
      if (!t || !t->unit) return std::nullopt;
      return t->unit->price;
    }
    case Action::buy_attack: {
      // Guards the index below against a table that names more attacks than this entity has; the
      // lower bound was checked when the item was read.
      if (!e.attacks || !item.attack || *item.attack > static_cast<int>(e.attacks->list.size())) {
        return std::nullopt;
      }
      return e.attacks->list[static_cast<size_t>(*item.attack - 1)].price;
    }
    case Action::upgrade_power: {
      if (!e.powers || !item.arg) return std::nullopt;
      auto it = e.powers->find(*item.arg);
      if (it == e.powers->end()) return std::nullopt;
      return power_price(it->second);
    }
    default:
      return std::nullopt;
  }
}

// Starts from the player's gold and subtracts each pending order. With 300 gold, an upgrade of 110
// and a soldier of 75 waiting, 115 is left. Power levels are not counted, because `confirm` takes
// their gold at once. The result is not held at zero and can be negative.
int gold_left(const Store& store) {
  auto template_of = [](const std::string& name) {
    const auto t = entity_db.entities.find(name);
    return t != entity_db.entities.end() && t->second ? t->second.get() : nullptr;
  };
  int promised = 0;
  auto promise_of = [&](const EntityPtr& e) {
    // Orders on an entity about to be removed reserve no gold.
    if (e->pending_removal) return;
    if (e->tower && e->tower->upgrade_to) {
      if (const Entity* t = template_of(*e->tower->upgrade_to); t && t->tower)
        promised += upgrade_price(*e, *t);
    }
    // A camp pays its soldier once its door is open.
    if (e->barrack && e->barrack->unit_bought) {
      if (const Entity* t = template_of(*e->barrack->unit_bought); t && t->unit)
        promised += whole_price(t->unit->price);
    }
    // A bought attack whose point is chosen is paid as the tower fires it.
    if (e->user_selection && e->user_selection->new_pos && e->attacks) {
      // An argument that is not a number becomes 0 and fails the range check, so point selections
      // that are not for a bought attack reserve nothing.
      const int n = static_cast<int>(e->user_selection->arg.value.number_or(0));
      if (n >= 1 && n <= static_cast<int>(e->attacks->list.size()))
        promised += whole_price(e->attacks->list[static_cast<size_t>(n - 1)].price.value_or(0));
    }
  };
  each_entity(store, [&](int, const EntityPtr& e) { promise_of(e); });
  return store.player_gold - promised;
}

namespace {

// Why the button cannot be pressed; the gold left taken from `gold` (computed when not given)
// only when the button has a price.
std::optional<std::string> reason(const Item& item, const Entity& e, const Store& store,
                                  std::optional<int> gold) {
  // The checks run in order and the first that holds is returned.
  if (item.action == Action::none) return "never enabled";
  // A pending change or sale blocks everything except rally and point, so one order cannot
  // overwrite another before the systems serve it.
  if (e.tower && (e.tower->upgrade_to || e.tower->sell) && item.action != Action::rally &&
      item.action != Action::point) {
    return "its last order is not carried out yet";
  }
  if (item.action == Action::point && e.user_selection && !e.user_selection->allowed) {
    return "the tower takes no point now";
  }
  if (item.action == Action::upgrade && item.arg && locked_by_stage(store, *item.arg)) {
    return "locked by the stage";
  }
  if (item.action == Action::buy_soldier && e.barrack && e.barrack->unit_bought) {
    return "its last purchase is not carried out yet";
  }
  if (item.action == Action::buy_soldier && e.barrack &&
      static_cast<int>(e.barrack->soldiers.size()) >= e.barrack->max_soldiers) {
    return "the camp is full";
  }
  if (item.action == Action::upgrade && is_holder(e) && tower_limit_reached(store)) {
    return "the stage's tower limit is reached";
  }
  // Has to come before the price check: at its highest level a power has no price, and a button
  // without a price passes that check. `confirm` also relies on the power having been found here.
  if (item.action == Action::upgrade_power) {
    const Power* power = power_of(e, item);
    if (!power) return "no such power";
    if (power->level >= power->max_level) return "at its highest level";
  }
  // A fraction is rounded up, so a price of 70.5 asks for 71 gold. Free or unpriced items never
  // cause the walk over all entities that `gold_left` makes.
  if (std::optional<double> price = item_price(item, e);
      price && *price > 0 && std::ceil(*price) > (gold ? *gold : gold_left(store))) {
    return "not enough gold";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> disabled_reason(const Item& item, const Entity& e, const Store& store) {
  return reason(item, e, store, std::nullopt);
}

// Here `gold_left` is the amount passed in, not the function. It goes stale with the next
// confirmed order, so it should be taken again after one.
std::optional<std::string> disabled_reason(const Item& item, const Entity& e, const Store& store,
                                           int gold_left) {
  return reason(item, e, store, gold_left);
}

bool confirm(const Item& item, const EntityPtr& e, Store& store) {
  // Checked again at the moment of pressing, because an earlier order may have used the gold or
  // filled the camp since the button was drawn.
  if (!e || !e->tower || disabled_reason(item, *e, store)) return false;
  switch (item.action) {
    case Action::upgrade:
    case Action::unblock:
      if (!item.arg) return false;
      // Upgrades, builds and repairs share this one field. From here on `gold_left` counts the
      // price, and `reason` refuses further changes until the field is cleared.
      e->tower->upgrade_to = *item.arg;
      signals::emit(SGN_TOWER_BUILT);
      break;
    case Action::sell:
      e->tower->sell = true;
      break;
    case Action::buy_soldier:
      if (!item.arg || !e->barrack) return false;
      e->barrack->unit_bought = *item.arg;
      log().debug("(%s) %s buys %s", e->id, e->template_name, *item.arg);
      break;
    case Action::buy_attack:
      // Paid when the tower fires it, through the gold left then.
      if (!item.attack || !e->user_selection) return false;
      e->user_selection->in_progress = true;
      // An old point must not be taken for this attack's target. It also means that `gold_left`
      // reserves the price only once a new point is chosen.
      e->user_selection->new_pos.reset();
      e->user_selection->arg = Value(*item.attack);
      break;
    case Action::upgrade_power: {
      // Dereferenced without a test because `disabled_reason` above has already refused an item
      // whose power does not exist.
      Power& power = *power_of(*e, item);
      // Read before the level is raised: for a first purchase this is `price_base`, while
      // afterwards it would give `price_inc`.
      const double price = power_price(power).value_or(0);
      // Payment comes before the changes, so a refused payment leaves the level and the sum spent
      // as they were.
      if (!pay_gold(&store, price, *item.arg)) return false;
      e->tower->spent += price;
      power.level += 1;
      power.changed = true;
      log().debug("(%s) %s bought power %s level %d for %.0f gold", e->id, e->template_name,
                  *item.arg, power.level, price);
      signals::emit(SGN_TOWER_POWER_UPGRADED, e, &power);
      break;
    }
    default:
      return false;
  }
  // Reached only by the cases that break, so a refused action or a rally or point item makes no
  // sound.
  for (const std::string& id : item.sounds) sound_db.queue(id);
  return true;
}

// With a base of 250, an increment of 100 and a highest level of 3, the levels cost 250, 100 and
// 100, and then there is no price.
std::optional<double> power_price(const Power& power) {
  if (power.level >= power.max_level) return std::nullopt;
  return power.level == 0 ? power.price_base : power.price_inc;
}

const Tooltip* power_tooltip(const Item& item, const Power& power) {
  if (power.level >= power.max_level || item.tt_list.empty()) return nullptr;
  const int n = static_cast<int>(item.tt_list.size());
  // With two entries and a highest level of 3, level 0 shows entry 1, level 1 shows entry 2, and
  // level 2 asks for entry 3 and is held at 2.
  const int entry = std::clamp(power.level + 1, 1, n);
  return &item.tt_list[static_cast<size_t>(entry - 1)];
}

SaleText sale_text(const Entity& tower, const Store& store) {
  static const std::string TITLE = "Sell Tower";
  static const std::string DESC = "Sell this tower and get a %s GP refund.";
  const int refund = refund_of(&store, tower);
  SaleText s;
  s.title = i18n::_(TITLE);
  const std::string format = i18n::_(DESC);
  if (std::optional<std::string> text = with_refund(format, refund)) {
    s.desc = std::move(*text);
  } else {
    log().error("the translation of \"%s\" does not take one refund: %s", DESC, format);
    // The English text goes through the same check, and the bare text is the last resort, so a
    // description is still shown if formatting fails.
    s.desc = with_refund(DESC, refund).value_or(DESC);
  }
  return s;
}

}  // namespace tower_menus
