// What a running modifier keeps for its removal (mod_state), and the silences acting on an
// enemy (silence_count).
//
// A modifier may be removed from outside at any moment (a ban, a tunnel, a tower sale); its
// remove hook gives back what the modifier holds at that moment, which this record says: the
// bans it added, the sprites it hid, the still copy it left, the armour it added.
// Components of the entity's set: e.get<ModState>() ("mod_state"), e.get<SilenceCount>()
// ("silence_count").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "all/components/fwd.h"
#include "all/components/types.h"

#define MOD_STATE_FIELDS(F)                                               \
  /* the target's bans before the modifier changed them */                \
  F(std::optional<uint32_t>, prev_bans)                                   \
  /* the target is hidden by the modifier: its sprites, modifiers and */  \
  /* auras in keep mode, not clickable, its health bar hidden */          \
  F(bool, target_hidden, false)                                           \
  F(bool, health_bar_was_hidden, false)                                   \
  /* the freeze: the target's frame names, its still copy, its own end */ \
  F(std::vector<std::string>, frame_names)                                \
  F(EntityPtr, still_copy)                                                \
  F(bool, target_sprites_hidden, false)                                   \
  F(bool, ended, false)                                                   \
  /* the armour an armour buff has added so far */                        \
  F(double, total_factor, 0)
struct ModState {
  MOD_STATE_FIELDS(VH_MEMBER)
  VH_REFLECTED(ModState)
};

// Silences are counted like stuns: the enemy gets its magic back with the last one's removal.
#define SILENCE_COUNT_FIELDS(F) F(int, count, 0)
struct SilenceCount {
  SILENCE_COUNT_FIELDS(VH_MEMBER)
  VH_REFLECTED(SilenceCount)
};
