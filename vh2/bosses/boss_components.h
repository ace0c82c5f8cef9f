// The values the story bosses' scripts read beyond their attack records, held in small
// components of the entity's set: the genie's ("efreeti_boss"), the great ape's
// ("gorilla_boss", its lianas' "gorilla_liana"), the shadow lord's ("umbra_boss"), the saurian
// king's hammer ("saurian_king_hammer"), the final villain's taunts ("umbra_guy_taunt") and the
// shadow lord's pieces ("umbra_piece") and portals ("umbra_portal").
// Typed access: e.get<EfreetiBoss>() and so on; a stage sets the ape's perches and the shadow
// lord's home node through them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "all/components/types.h"

class EntityDb;

using BossPoints = std::vector<Point>;
// The genie: its bans once it fights (during its entrance it bans everything), where its small
// genies rise (the first two always, the first three or four while it is below the threshold).
#define EFREETI_BOSS_FIELDS(F)        \
  F(uint32_t, bans_in_battlefield, 0) \
  F(BossPoints, spawn_points)         \
  F(double, spawn_hp_threshold, 3000) \
  F(int, spawn_batches, 2)
struct EfreetiBoss {
  EFREETI_BOSS_FIELDS(VH_MEMBER)
  VH_REFLECTED(EfreetiBoss)
};

using NodeRanges = std::vector<std::vector<int>>;
// The great ape: how far on it lands from the right-hand perch, how many nodes ahead of it the
// other path must still run for it to leap onto a perch, how long it stays up there, the two
// perches (set by the stage), where its lianas may hang (per path: the first range's first and
// last node, then the second's) and the chance of the first range, and its heal.
#define GORILLA_BOSS_FIELDS(F)             \
  F(int, jump_down_advance_nodes, 10)      \
  F(int, nodes_limit, 30)                  \
  F(double, on_tower_time, 9)              \
  F(std::optional<Point>, tower_pos_left)  \
  F(std::optional<Point>, tower_pos_right) \
  F(NodeRanges, liana_node_ranges)         \
  F(double, liana_first_range_chance, 0.7) \
  F(double, heal_hp, 500)                  \
  F(double, heal_below_factor, 0.9)
struct GorillaBoss {
  GORILLA_BOSS_FIELDS(VH_MEMBER)
  VH_REFLECTED(GorillaBoss)
};

// A liana the ape sends: what it drops, from where on either side it hangs, and when.
#define GORILLA_LIANA_FIELDS(F)                       \
  F(std::string, spawn_name, "gorilla_small_falling") \
  F(Point, spawn_offset_right)                        \
  F(Point, spawn_offset_left)                         \
  F(double, spawn_time, 0)                            \
  F(std::optional<Point>, spawn_dest)                 \
  F(double, delay, 0)
struct GorillaLiana {
  GORILLA_LIANA_FIELDS(VH_MEMBER)
  VH_REFLECTED(GorillaLiana)
};

// A place on a path: its path and node index.
#define BOSS_NODE_FIELDS(F) \
  F(int, pi, 1)             \
  F(int, ni, 1)
struct BossNode {
  BOSS_NODE_FIELDS(VH_MEMBER)
  VH_REFLECTED(BossNode)
};

using BossNodes = std::vector<BossNode>;
using BossNodePairs = std::vector<BossNodes>;
using Cooldowns = std::vector<double>;
using HolderNames = std::vector<std::string>;
using PathIndexes = std::vector<int>;
using PieceCounts = std::vector<int>;
// The shadow lord. Cooldown lists are indexed by its pieces alive (1 to 10); 0 disables the
// attack. Portals open at the first node of a random left pair and of a random right pair;
// it teleports between its home node and the battlefield nodes; its pieces fly to a random
// node of the destination paths, away from both ends, and are called back after
// `pieces_cooldown` or once the pieces alive fall to the next callback count.
#define UMBRA_BOSS_FIELDS(F)                        \
  F(int, pieces, 10)                                \
  F(std::string, piece_entity, "enemy_umbra_piece") \
  F(std::optional<BossNode>, home_node)             \
  F(uint32_t, bans_at_home, 0)                      \
  F(uint32_t, bans_in_battlefield, 0)               \
  F(uint32_t, bans_in_pieces, 0)                    \
  F(Cooldowns, portal_cooldowns_home)               \
  F(Cooldowns, portal_cooldowns_battlefield)        \
  F(BossNodePairs, portal_nodes_left)               \
  F(BossNodePairs, portal_nodes_right)              \
  F(int, portal_count_min, 3)                       \
  F(double, portal_add_per_missing_piece, 0.4)      \
  F(Cooldowns, teleport_cooldowns_home)             \
  F(Cooldowns, teleport_cooldowns_battlefield)      \
  F(int, max_side_jumps, 3)                         \
  F(BossNodes, nodes_battlefield)                   \
  F(double, ray_max_y_offset, 10)                   \
  F(Cooldowns, tower_ray_cooldowns_home)            \
  F(Cooldowns, tower_ray_cooldowns_battlefield)     \
  F(HolderNames, inner_towers)                      \
  F(HolderNames, lower_towers)                      \
  F(Point, pieces_launch_min)                       \
  F(Point, pieces_launch_max)                       \
  F(PathIndexes, pieces_paths)                      \
  F(int, pieces_node_from_start, 20)                \
  F(int, pieces_node_from_end, 50)                  \
  F(double, pieces_cooldown, 30)                    \
  F(PieceCounts, callback_pieces)                   \
  F(int, min_pieces_to_respawn, 3)                  \
  F(std::optional<int>, last_taunt_id)
struct UmbraBoss {
  UMBRA_BOSS_FIELDS(VH_MEMBER)
  VH_REFLECTED(UmbraBoss)
};

using StrikeDamages = std::vector<double>;
// The saurian king's hammer beyond its attack record (`timed_attacks.list[1]`): strike n's
// damage at the centre and at the edge, the inner reach of full damage, and where the cracks of
// odd and even strikes show (the x mirrored with the king).
#define SAURIAN_KING_HAMMER_FIELDS(F)                        \
  F(StrikeDamages, max_damages)                              \
  F(StrikeDamages, min_damages)                              \
  F(double, max_damage_radius, 50)                           \
  F(BossPoints, fx_offsets)                                  \
  F(std::string, decal, "decal_saurian_king_hammer")         \
  F(std::string, shake, "aura_screen_shake")
struct SaurianKingHammer {
  SAURIAN_KING_HAMMER_FIELDS(VH_MEMBER)
  VH_REFLECTED(SaurianKingHammer)
};

using TauntRange = std::vector<int>;
using LineHeights = std::vector<double>;
// The final stage's villain: its taunts by number (ordinary, with the ray, after lost lives;
// each a first and last number), where its speech boxes stand, how long they stay, the break
// after a taunt (half of it before a lost-life taunt) and the time mark of the last one.
#define UMBRA_GUY_TAUNT_FIELDS(F)                                \
  F(double, cooldown, 20)                                        \
  F(std::string, format, "FINAL_BOSS_GUY_TAUNT_%04d")            \
  F(TauntRange, normal_idx)                                      \
  F(TauntRange, attack_idx)                                      \
  F(TauntRange, lost_life_idx)                                   \
  F(Point, normal_pos)                                           \
  F(Point, death_pos)                                            \
  F(double, duration, 4)                                         \
  F(double, attack_duration, 1.25)                               \
  F(std::string, shoutbox, "decal_umbra_guy_shoutbox")           \
  F(int, long_text_bytes, 40)                                    \
  F(double, ts, 0)
struct UmbraGuyTaunt {
  UMBRA_GUY_TAUNT_FIELDS(VH_MEMBER)
  VH_REFLECTED(UmbraGuyTaunt)
};

// A piece of the burst final boss: its speed when called back, how long it lies after its fall
// (shorter from the second burst on), its bans once it walks, and the boss's marks on it (called
// back; back home and fused).
#define UMBRA_PIECE_FIELDS(F)                                            \
  F(double, max_speed_called, 199.68)                                    \
  F(double, piece_respawn_delay, 35.0 / 30 + 3)                          \
  F(double, piece_respawn_delay_repeating, 35.0 / 30)                    \
  F(uint32_t, bans_walking, 0)                                           \
  F(bool, call_back, false)                                              \
  F(bool, recovered, false)
struct UmbraPiece {
  UMBRA_PIECE_FIELDS(VH_MEMBER)
  VH_REFLECTED(UmbraPiece)
};

// A portal of the shadow lord: the node pair its minions enter on (a random one of them, the
// node index moved by up to `ni_var`) and the effect shown 1 px below each new minion.
#define UMBRA_PORTAL_FIELDS(F) \
  F(BossNodes, allowed_nodes)  \
  F(int, ni_var, 3)            \
  F(std::optional<std::string>, spawn_fx)
struct UmbraPortal {
  UMBRA_PORTAL_FIELDS(VH_MEMBER)
  VH_REFLECTED(UmbraPortal)
};

namespace vh2_templates {
// Registers the components above (once per run) and gives the registry their defaults.
void register_boss_components(EntityDb& E);
}  // namespace vh2_templates
