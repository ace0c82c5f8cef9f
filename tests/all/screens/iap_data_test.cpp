/*
 * Checks the shop's item table through its lookup by name: the index and price of six known items,
 * that the table holds no others, and the zero-padded four-digit suffix of numbered names.
 */
#include "all/screens/iap_data.h"

#include <gtest/gtest.h>

namespace {

TEST(IapData, TheSixItemsWithTheirIndexesAndPrices) {
  struct Case {
    const char* name;
    int idx, price;
  } cases[] = {{"atomic_bomb", 1, 999}, {"atomic_freeze", 2, 250}, {"dynamite", 3, 50},
               {"freeze", 4, 50},       {"hearts", 5, 350},        {"coins", 6, 850}};
  for (const Case& c : cases) {
    const iap_data::ShopItem* item = iap_data::find(c.name);
    // An unknown name finds nothing, so the assert ends the test before the item is read.
    ASSERT_TRUE(item) << c.name;
    EXPECT_EQ(item->item_idx, c.idx) << c.name;
    EXPECT_EQ(item->price, c.price) << c.name;
    EXPECT_GE(item->price, iap_data::cheapest_item_cost) << c.name;
  }
  EXPECT_EQ(iap_data::shop_data.size(), 6u);
  EXPECT_EQ(iap_data::cheapest_item_cost, 50);
  EXPECT_FALSE(iap_data::find("gold"));
  EXPECT_EQ(iap_data::indexed("INAPP_NAME_", 5), "INAPP_NAME_0005");
  EXPECT_EQ(iap_data::indexed("inaps_Icons_", 12), "inaps_Icons_0012");
}

}  // namespace
