// script_utils: the per-source holds that shield a unit for a span.
#include <string>

#include "all/components/all.h"
#include "all/components/unit_holds.h"
#include "all/script_utils.h"
#include "all/script_utils_holds.h"

namespace script_utils {

namespace {

// The unit's effective values: its own joined with every hold's.
void apply(Entity* e, const UnitHolds& h) {
  // Replacing holds are gathered first because one of them changes the base that the plain holds
  // add to. With own bans 1, a replacing hold of 4 and a plain hold of 2, the unit gets 4|2 = 6;
  // once the replacing hold is popped it gets 1|2 = 3.
  uint32_t replaced = 0;
  bool any_replaces = false;
  for (const auto& [source, hold] : h.holds) {
    if (!hold.replaces_own) continue;
    replaced |= hold.bans;
    any_replaces = true;
  }
  uint32_t bans = any_replaces ? replaced : h.own_bans;
  uint32_t immune_to = h.own_immune_to;
  bool ignore = h.own_ignore_damage;
  for (const auto& [source, hold] : h.holds) {
    if (!hold.replaces_own) bans |= hold.bans;
    immune_to |= hold.immune_to;
    ignore = ignore || hold.ignore_damage;
  }
  if (e->vis) e->vis->bans = bans;
  if (e->health) {
    e->health->immune_to = immune_to;
    e->health->ignore_damage = ignore;
  }
}

}  // namespace

void hold_push(Entity* e, std::string_view source, Shield shield) {
  if (!e) return;
  UnitHolds* h = e->get<UnitHolds>();
  if (!h) {
    // Own values are captured only when the component is created, before a hold has touched them.
    // Capturing them on a later push would take shielded values for the unit's own.
    h = &e->add<UnitHolds>();
    if (e->vis) h->own_bans = e->vis->bans;
    if (e->health) {
      h->own_immune_to = e->health->immune_to;
      h->own_ignore_damage = e->health->ignore_damage;
    }
  }
  // One entry per source: pushing the same source again overwrites its hold, so a single pop ends
  // it.
  UnitHold& hold = h->holds[std::string(source)];
  hold.bans = shield.bans;
  hold.immune_to = shield.immune_to;
  hold.ignore_damage = shield.ignore_damage;
  hold.replaces_own = false;
  apply(e, *h);
}

void hold_push_replacing(Entity* e, std::string_view source, uint32_t bans) {
  hold_push(e, source, Shield{.bans = bans});
  UnitHolds* h = e ? e->get<UnitHolds>() : nullptr;
  if (!h) return;
  // hold_push has just cleared this flag, so it is set afterwards and the values are joined a
  // second time.
  h->holds[std::string(source)].replaces_own = true;
  apply(e, *h);
}

void hold_pop(Entity* e, std::string_view source) {
  if (!e) return;
  UnitHolds* h = e->get<UnitHolds>();
  if (!h) return;
  auto it = h->holds.find(std::string(source));
  if (it == h->holds.end()) return;
  h->holds.erase(it);
  // This must run before the component goes: with no holds left it writes the own values back.
  apply(e, *h);
  if (h->holds.empty()) e->remove<UnitHolds>();
}

bool is_held(const Entity* e, std::string_view source) {
  const UnitHolds* h = e ? e->get<UnitHolds>() : nullptr;
  return h && h->holds.count(std::string(source));
}

}  // namespace script_utils
