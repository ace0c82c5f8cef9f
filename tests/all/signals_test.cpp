#include "all/signals.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "constants.h"

namespace {

TEST(SignalNames, AreDistinctAndSeenByData) {
  std::set<std::string_view> names;
  for (const auto& [constant, text] : SIGNAL_NAMES) {
    EXPECT_TRUE(names.insert(text).second) << constant;
  }
  EXPECT_EQ(SIGNAL_NAMES[0].first, "SGN_DIRECTOR_ITEM_SHOWN");
  EXPECT_EQ(SIGNAL_NAMES[0].second, SGN_DIRECTOR_ITEM_SHOWN.name);
  // The texts are what data and remote senders use: a renamed text breaks them.
  EXPECT_EQ(SGN_PS_PUSH_NOTI_PERMISSION_FINISHED.name,
            "platform-service-push-noti-permission-finished");
  // Data files name the signals by their constants, beside the other constants.
  for (const char* target : {"phone", ""}) {
    zcore::Value t = with_signal_names(constants_table(target));
    EXPECT_EQ(t["SGN_SHOP_SHOWN"], zcore::Value(SGN_SHOP_SHOWN.name)) << target;
    EXPECT_EQ(t["SGN_PS_PUSH_NOTI_PERMISSION_FINISHED"],
              zcore::Value(SGN_PS_PUSH_NOTI_PERMISSION_FINISHED.name))
        << target;
    EXPECT_EQ(t["NULL"], zcore::Value("__NULL__")) << target;
  }
}

}  // namespace
