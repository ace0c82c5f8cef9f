#include <gtest/gtest.h>

#include "lib/zcore/random.h"

// Every test starts from the same random sequence, so failures replay.
class SeedEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { zcore::random_seed(12345); }
};

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new SeedEnvironment);
  return RUN_ALL_TESTS();
}
