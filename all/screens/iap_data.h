// The item shop's data: the six bag items it sells, with the index that names their pictures
// and texts ("%04i") and their price in gems, and the cheapest price (the world map hides its
// badge of gems to spend below it).
//
//   const iap_data::ShopItem* item = iap_data::find("hearts");   // {"hearts", 5, 350}
//   i18n::_(iap_data::indexed("INAPP_NAME_", item->item_idx));   // "INAPP_NAME_0005"
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace iap_data {

inline constexpr int cheapest_item_cost = 50;

struct ShopItem {
  std::string_view name;
  int item_idx;
  int price;
};

// In the order of their index.
inline constexpr std::array<ShopItem, 6> shop_data{{
    {"atomic_bomb", 1, 999},
    {"atomic_freeze", 2, 250},
    {"dynamite", 3, 50},
    {"freeze", 4, 50},
    {"hearts", 5, 350},
    {"coins", 6, 850},
}};

// The item of that name, or nullptr.
const ShopItem* find(std::string_view name);

// `prefix` and the index in four digits ("inaps_Icons_" and 5 give "inaps_Icons_0005").
std::string indexed(std::string_view prefix, int idx);

}  // namespace iap_data
