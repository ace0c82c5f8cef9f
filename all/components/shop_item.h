// The shop items' own fields: the reward the HUD pays for coins and hearts, the atomic bomber's
// flight (its destinations set by the HUD when the item is used), what the atomic freeze
// freezes and with which modifier, whether it took over the ice slabs of one it replaced, and
// how many slab pictures its decals choose from.
// A component of the entity's set: e.get<ShopItem>(), or "shop_item" by name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "all/components/types.h"

#define SHOP_ITEM_FIELDS(F)                                      \
  F(std::optional<double>, reward)                               \
  F(std::optional<double>, plane_transit_duration)               \
  F(std::optional<Point>, plane_dest)                            \
  F(std::optional<Point>, bomb_dest)                             \
  F(std::optional<std::vector<std::string>>, excluded_templates) \
  F(std::optional<uint32_t>, vis_flags)                          \
  F(std::optional<uint32_t>, vis_bans)                           \
  F(std::optional<std::string>, mod)                             \
  F(std::optional<bool>, reuse_slabs)                            \
  F(std::optional<int>, decals_count)
struct ShopItem {
  SHOP_ITEM_FIELDS(VH_MEMBER)
  VH_REFLECTED(ShopItem)
};
