/*
 * Carries out the requests set on towers (sell, destroy, upgrade_to) and scales mage bolt damage
 * by the number of mage towers. A request swaps one entity for another: the replacement takes over
 * the site's data, its insertion and the old one's removal are queued, a signal goes out, and
 * soldiers, dust or sound follow. Gold amounts go through whole_price, except the refund after the
 * first wave. The unscaled bolt damage lives in one static map, which the init of game_upgrades
 * empties.
 */
#include "all/systems_tower_upgrade.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/build_site.h"
#include "all/entity_db.h"
#include "all/game_module.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/systems.h"
#include "all/utils_blocking.h"
#include "all/utils_unit.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"

// Rounds up, so 70.2 costs 71; zero and negative prices are free.
int whole_price(double price) {
  return price > 0 ? static_cast<int>(std::ceil(price)) : 0;
}

namespace {

using utils::first_sprite;

// The first sprite of sites and towers names its frame by the stage's terrain style.
void fill_terrain_style(Entity& e, int style) {
  Sprite* s = first_sprite(e);
  // A name without a placeholder is already complete. With style 3, a name ending in "_%d" would
  // end in "_3".
  if (!s || s->name.find('%') == std::string::npos) return;
  if (auto filled = zcore::checked_sprintf(s->name, style)) {
    s->name = *filled;
  } else {
    // The name stays unfilled when the format does not accept one integer.
    systems_log().error("sprite name %s of %s takes no style number", s->name, e.template_name);
  }
}

// What a replacement takes over from the entity it replaces, whatever the replacement is.
void take_over_site(Entity& to, const Entity& from) {
  if (to.pos && from.pos) *to.pos = *from.pos;
  // The position has been copied by now even if one side is no tower; what follows needs the tower
  // component on both.
  if (!to.tower || !from.tower) return;
  to.tower->holder_id = from.tower->holder_id;
  to.tower->flip_x = from.tower->flip_x;
  to.tower->default_rally_pos = from.tower->default_rally_pos;
  if (from.tower->terrain_style) {
    to.tower->terrain_style = from.tower->terrain_style;
    fill_terrain_style(to, *from.tower->terrain_style);
  }
  if (to.ui && from.ui) to.ui->nav_mesh_id = from.ui->nav_mesh_id;
}

// Modifiers refer to their target by id, so those left behind would still point at the tower that
// is leaving.
void remove_modifiers_of(Store* store, const Entity& tower) {
  for (const auto& [id, m] : store->entities) {
    if (m->modifier && m->modifier->target_id == tower.id) simulation.queue_remove_entity(m);
  }
}

// A dust effect at the entity's position plus the offset, its animation starting now.
void queue_dust(Store* store, const char* name, const Entity& at, Point offset) {
  EntityPtr fx = entity_db.create_entity(name);
  // Without the template the dust is dropped and the swap goes on.
  if (!fx) return;
  if (fx->pos && at.pos) {
    fx->pos->x = at.pos->x + offset.x;
    fx->pos->y = at.pos->y + offset.y;
  }
  if (Sprite* s = first_sprite(*fx)) s->ts = store->tick_ts;
  simulation.queue_insert_entity(fx);
}

void play_sell_sound(const Entity& tower) {
  if (!tower.sound_events || tower.sound_events->sell.empty()) return;
  const SoundIds& ids = tower.sound_events->sell;
  // The random number is used as a 1-based index, hence the minus 1. A single id is taken without
  // drawing a number.
  const std::string& id = ids.size() == 1 ? ids.front() : ids[zcore::random(int(ids.size())) - 1];
  const zcore::Value& args = tower.sound_events->sell_args.value;
  if (args.is_table()) {
    sound_db.queue(id, sound::SoundOptions::from_value(args));
  } else {
    sound_db.queue(id);
  }
}

// ---- barracks -------------------------------------------------------------------------------

// A soldier of the new barrack standing where the old one stood, doing what it did.
EntityPtr successor(Store* store, const Entity& old_s, const std::string& type,
                    const Entity& barrack) {
  // Health is not among the things copied: the successor keeps what its own template gives it.
  EntityPtr s = entity_db.create_entity(type);
  if (!s) return nullptr;
  if (s->info && old_s.info) s->info->i18n_key = old_s.info->i18n_key;
  if (s->pos && old_s.pos) *s->pos = *old_s.pos;
  if (s->motion && old_s.motion) {
    s->motion->dest = old_s.motion->dest;
    s->motion->arrived = old_s.motion->arrived;
  }
  const Sprite* from =
      old_s.render && !old_s.render->sprites.empty() ? &old_s.render->sprites.front() : nullptr;
  if (Sprite* to = first_sprite(*s); to && from) {
    to->flip_x = from->flip_x;
    to->flip_y = from->flip_y;
    // Name, start time and run count are copied together, so the animation goes on where the old
    // soldier's stood instead of starting over.
    to->name = from->name;
    to->loop = from->loop;
    to->ts = from->ts;
    to->runs = from->runs;
  }
  if (s->nav_rally && old_s.nav_rally) {
    s->nav_rally->pos = old_s.nav_rally->pos;
    s->nav_rally->center = old_s.nav_rally->center;
    s->nav_rally->new_ = old_s.nav_rally->new_;
  }
  if (s->melee && old_s.melee) {
    // Attacks are paired by position, which carries their cooldowns over. With 2 old and 3 new
    // attacks the first two take the old times and the third keeps its own.
    const size_t n = std::min(s->melee->attacks.size(), old_s.melee->attacks.size());
    for (size_t i = 0; i < n; ++i) s->melee->attacks[i].ts = old_s.melee->attacks[i].ts;
  }
  if (!s->soldier) s->soldier.emplace();
  s->soldier->tower_id = barrack.id;
  return s;
}

// Both towers must have a barrack. The first pass creates successors and passes on or releases
// what the old soldiers block; the second retires the old ones, so blocking is dealt with while
// they still count as living.
void hand_over_soldiers(Store* store, Entity& old_t, Entity& new_t) {
  if (old_t.barrack->rally_pos) new_t.barrack->rally_pos = old_t.barrack->rally_pos;
  std::vector<EntityPtr> soldiers = old_t.barrack->soldiers;
  const int max_soldiers = new_t.barrack->max_soldiers;
  auto& list = new_t.barrack->soldiers;
  for (size_t k = 0; k < soldiers.size(); ++k) {
    const int i = static_cast<int>(k) + 1;
    const EntityPtr& old_s = soldiers[k];
    if (!old_s || (old_s->health && old_s->health->dead)) continue;
    if (!old_s->soldier) old_s->soldier.emplace();
    // A barrack with room for 2 gives the third soldier no successor: its target is released here
    // and the second pass removes it.
    if (i > max_soldiers) {
      utils::unblock_target(store, *old_s);
      continue;
    }
    EntityPtr s = successor(store, *old_s, new_t.barrack->soldier_type, new_t);
    if (!s) continue;
    utils::replace_blocker(store, *old_s, *s);
    // Slot i keeps its place: a dead soldier leaves its slot empty for the barrack to refill.
    if (list.size() < k + 1) list.resize(k + 1);
    // With soldiers 1 and 3 alive and room for both, list[0] and list[2] are filled and list[1]
    // stays null.
    list[k] = s;
    simulation.queue_insert_entity(s);
  }
  for (const EntityPtr& old_s : soldiers) {
    if (!old_s || (old_s->health && old_s->health->dead)) continue;
    // Marked dead as well as queued, so code that tests `dead` stops counting it without waiting
    // for the removal.
    if (old_s->health) old_s->health->dead = true;
    simulation.queue_remove_entity(old_s);
  }
}

// ---- requests -------------------------------------------------------------------------------

bool is_build_animation(const Entity& e) {
  return e.tower && e.tower->type && *e.tower->type == "build_animation";
}

// When both flags are set, selling wins. Selling adds the refund, the removal of modifiers, dust
// and a sound; destruction just swaps the tower for a site.
void sell_or_destroy(Store* store, const EntityPtr& tower) {
  const bool selling = tower->tower->sell;
  EntityPtr site = entity_db.create_entity("tower_holder");
  if (!site) {
    // Without a holder the build site would be lost for the rest of the battle.
    systems_log().error("cannot turn (%s) %s back into a build site", tower->id,
                        tower->template_name);
    // Clearing both flags drops the request; otherwise it would be tried and logged again on the
    // next tick.
    tower->tower->sell = false;
    tower->tower->destroy = false;
    return;
  }
  if (selling) {
    store->player_gold += refund_of(store, *tower);
    remove_modifiers_of(store, *tower);
  }
  // Done before the site is queued, so its insertion hooks find the position and terrain style in
  // place.
  take_over_site(*site, *tower);
  simulation.queue_insert_entity(site);
  simulation.queue_remove_entity(tower);
  signals::emit(SGN_TOWER_REMOVED, tower, site);
  systems_log().debug("(%s) %s %s: (%s) a build site again", tower->id, tower->template_name,
                      selling ? "sold" : "destroyed", site->id);
  if (selling) {
    queue_dust(store, "fx_tower_sell_dust", *site, Point{0, 35});
    play_sell_sound(*tower);
  }
}

}  // namespace

// The price is settled by case, in this order: starting a construction costs the price of the
// tower it will build, finishing one costs nothing, a holder with an unblock price costs that
// price, and anything else costs the new tower's own price. `new_t` must have a tower component
// for the last case.
int upgrade_price(const Entity& old_t, const Entity& new_t) {
  if (is_build_animation(new_t)) {
    const BuildSite* site = new_t.get<BuildSite>();
    const std::optional<std::string> name = site ? site->build_name : std::nullopt;
    EntityPtr built = name ? entity_db.get_template(*name) : nullptr;
    if (!built || !built->tower) {
      systems_log().error("construction site %s builds no known tower (%s)", new_t.template_name,
                          name.value_or("none"));
      return 0;
    }
    return whole_price(built->tower->price);
  }
  // Paid when the construction started.
  if (is_build_animation(old_t)) return 0;
  if (old_t.tower_holder && old_t.tower_holder->unblock_price > 0) {
    return whole_price(old_t.tower_holder->unblock_price);
  }
  return whole_price(new_t.tower->price);
}

namespace {

// The template and the price are checked before anything in the battle changes. On failure the
// request is cleared, so it is not repeated each tick, and the new entity is simply never queued.
void upgrade(Store* store, const EntityPtr& old_t) {
  const std::string to = *old_t->tower->upgrade_to;
  EntityPtr new_t = entity_db.create_entity(to);
  if (!new_t || !new_t->tower) {
    systems_log().error("cannot upgrade (%s) %s to %s", old_t->id, old_t->template_name, to);
    old_t->tower->upgrade_to.reset();
    return;
  }
  // Worked out while both entities are at hand, since the price depends on what is replaced as
  // well as on what replaces it.
  const int price = upgrade_price(*old_t, *new_t);
  if (!can_pay_gold(store, price)) {
    systems_log().info("upgrade of (%s) %s to %s dropped: it costs %d and the player has %d",
                       old_t->id, old_t->template_name, to, price, store->player_gold);
    old_t->tower->upgrade_to.reset();
    return;
  }
  remove_modifiers_of(store, *old_t);
  take_over_site(*new_t, *old_t);
  simulation.queue_insert_entity(new_t);
  simulation.queue_remove_entity(old_t);
  signals::emit(SGN_TOWER_UPGRADED, new_t, old_t);
  pay_gold(store, price, to);
  systems_log().debug("(%s) %s upgraded to (%s) %s for %d gold", old_t->id, old_t->template_name,
                      new_t->id, to, price);

  const bool unblocking = old_t->tower_holder && old_t->tower_holder->blocked;
  // `spent` adds up over upgrades and is what a refund is based on: a tower with 70 spent,
  // upgraded for 110, carries 180. A construction site takes the price, and the finished tower
  // adds 0 to it. Gold paid to unblock a holder is left out, so it is not refunded.
  if (!unblocking) new_t->tower->spent = old_t->tower->spent + price;

  if (new_t->barrack) {
    if (old_t->barrack) {
      hand_over_soldiers(store, *old_t, *new_t);
    } else {
      // No soldiers to take over, so the barrack starts from the default rally point that
      // take_over_site copied from the old site.
      new_t->barrack->rally_pos = new_t->tower->default_rally_pos;
    }
  }
  // Starting a construction raises no dust; the finished tower does, unless it hides it.
  if (!is_build_animation(*new_t) && !new_t->tower->hide_dust) {
    queue_dust(store, "fx_tower_buy_dust", *new_t, Point{0, 10});
  }
}

// ---- the mage upgrade -----------------------------------------------------------------------

const char* const MAGE_TYPES[] = {"mage", "archmage", "necromancer"};
// The bullet templates the upgrade scales. A name the registry lacks, or one without a bullet, is
// skipped.
const char* const BOLTS[] = {"bolt_1", "bolt_2", "bolt_3", "bolt_archmage", "bolt_necromancer"};

bool is_mage_tower(const Entity& e) {
  if (!e.tower || !e.tower->type) return false;
  return std::find(std::begin(MAGE_TYPES), std::end(MAGE_TYPES), *e.tower->type) !=
         std::end(MAGE_TYPES);
}

// A tower being inserted is not counted yet, while one being removed still is; the two hooks
// correct for this with +1 and -1.
int inserted_mage_towers(const Store* store) {
  int n = 0;
  for (const auto& [id, e] : store->entities) {
    if (is_mage_tower(*e)) ++n;
  }
  return n;
}

// The bolts' damage before the upgrade scaled it, per bolt template of this battle's registry.
struct Unscaled {
  double min = 0, max = 0;
};
std::map<std::string, Unscaled>& unscaled_bolts() {
  static std::map<std::string, Unscaled> m;
  return m;
}

// The damage factors when this battle grants the upgrade, else nothing.
std::vector<double> mage_damage_factors() {
  // An empty list means the upgrade is not in force, and both hooks stop on it.
  const UpgradeRecord* u = game_module().get_upgrade("mage_brilliance");
  return u ? u->damage_factors : std::vector<double>{};
}

void remember_unscaled() {
  for (const char* name : BOLTS) {
    EntityPtr t = entity_db.get_template(name);
    if (!t || !t->bullet) continue;
    unscaled_bolts()[name] = Unscaled{t->bullet->damage_min.value(), t->bullet->damage_max.value()};
  }
}

// `index` is 1-based into the factors, clamped into the list.
void scale_bolts(const std::vector<double>& factors, int index) {
  // With three factors, index 2 picks factors[1], index 5 the last and index 0 the first. The list
  // must not be empty: clamp needs an upper bound of at least 1.
  const double f = factors[static_cast<size_t>(std::clamp(index, 1, int(factors.size())) - 1)];
  for (const char* name : BOLTS) {
    EntityPtr t = entity_db.get_template(name);
    if (!t || !t->bullet) continue;
    auto it = unscaled_bolts().find(name);
    if (it == unscaled_bolts().end()) {
      it =
          unscaled_bolts()
              .emplace(name, Unscaled{t->bullet->damage_min.value(), t->bullet->damage_max.value()})
              .first;
    }
    // Computed from the remembered damage, not the current one, or the factors would compound.
    // From 10, a factor of 1.5 gives 15 and a later 2 gives 20, not 30. The result is rounded up
    // and written to the template, not to a tower.
    t->bullet->damage_min = PerDifficulty(std::ceil(it->second.min * f));
    t->bullet->damage_max = PerDifficulty(std::ceil(it->second.max * f));
  }
}

}  // namespace

int refund_of(const Store* store, const Entity& tower) {
  if (!tower.tower) return 0;
  const double spent = tower.tower->spent;
  // Until the first wave group the full amount comes back. After it the share is rounded to the
  // nearest whole number, halves up: 175 spent at a factor of 0.5 is 87.5 and refunds 88.
  if (store->wave_group_number == 0) return whole_price(spent);
  return static_cast<int>(std::floor(tower.tower->refund_factor * spent + 0.5));
}

bool can_pay_gold(const Store* store, double price) {
  // Negative gold counts as 0, so a free item can be had even in debt.
  return whole_price(price) <= std::max(0, store->player_gold);
}

bool pay_gold(Store* store, double price, std::string_view what) {
  const int p = whole_price(price);
  // A free item succeeds without touching the gold.
  if (p == 0) return true;
  if (!can_pay_gold(store, price)) {
    systems_log().info("%s not bought: it costs %d and the player has %d", std::string(what), p,
                       store->player_gold);
    return false;
  }
  store->player_gold -= p;
  return true;
}

System tower_upgrade_system() {
  System s;
  s.name = "tower_upgrade";
  s.on_update = [](double, double, Store* store) {
    // Most ticks no tower asks for anything: a plain look first.
    bool asked = false;
    for (const auto& [id, e] : entity_list(store)) {
      if (e->tower && !e->pending_removal &&
          (e->tower->sell || e->tower->destroy || e->tower->upgrade_to)) {
        asked = true;
        break;
      }
    }
    if (!asked) return;
    for_each_entity(store, [&](const EntityPtr& e) {
      // A tower already on its way out has had its request carried out.
      if (!e->tower || e->pending_removal) return;
      // Tested first, so a tower asked both to go and to upgrade is sold or destroyed and the
      // upgrade is ignored.
      if (e->tower->sell || e->tower->destroy) {
        sell_or_destroy(store, e);
      } else if (e->tower->upgrade_to) {
        upgrade(store, e);
      }
    });
  };
  return s;
}

System game_upgrades_system() {
  System s;
  s.name = "game_upgrades";
  // The registry was just reloaded by the level system: its bolts are unscaled again.
  s.init = [](Store*) { unscaled_bolts().clear(); };
  s.on_insert = [](const EntityPtr& e, Store* store) {
    if (!is_mage_tower(*e)) return true;
    const std::vector<double> factors = mage_damage_factors();
    if (factors.empty()) return true;
    const int n = inserted_mage_towers(store);
    if (n == 0) {
      // The first mage tower records the damage and scales nothing. The second finds one tower
      // counted and asks for factor 2.
      remember_unscaled();
    } else {
      scale_bolts(factors, n + 1);
    }
    return true;
  };
  s.on_remove = [](const EntityPtr& e, Store* store) {
    if (!is_mage_tower(*e)) return true;
    const std::vector<double> factors = mage_damage_factors();
    if (factors.empty()) return true;
    // The leaving tower is still counted.
    scale_bolts(factors, inserted_mage_towers(store) - 1);
    return true;
  };
  return s;
}
