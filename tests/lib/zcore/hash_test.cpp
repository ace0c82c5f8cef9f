#include "lib/zcore/hash.h"

#include <gtest/gtest.h>

namespace {

TEST(Hash, Fnv1aKnownValues) {
  struct Case {
    std::string_view text;
    uint32_t hash;
  };
  for (Case c : {Case{"", 2166136261u}, Case{"a", 0xe40c292cu}, Case{"foobar", 0xbf9cf968u},
                 Case{std::string_view("\xff\x00", 2), 0x6e1e20cau}}) {
    EXPECT_EQ(zcore::fnv1a(c.text), c.hash) << c.text;
  }
  static_assert(zcore::fnv1a("") == 2166136261u);
}

}  // namespace
