/*
 * Finds a shop item by exact name and builds zero-padded picture and text names.
 */
#include "all/screens/iap_data.h"

#include <cstdio>

namespace iap_data {

const ShopItem* find(std::string_view name) {
  for (const ShopItem& item : shop_data)
    if (item.name == name) return &item;
  return nullptr;
}

std::string indexed(std::string_view prefix, int idx) {
  // Sixteen characters hold any 32-bit int with sign and terminator.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04i", idx);
  return std::string(prefix) + digits;
}

}  // namespace iap_data
