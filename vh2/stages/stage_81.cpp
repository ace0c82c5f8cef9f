// Stage 81, the desert's endless stage, played from its data file alone: the file places every
// entity (backgrounds, defend points, wave flags, build sites, braziers, miners, the stargate and
// Xerxes) and carries the rules of every mode; the generator file sends its wave groups without
// end. The module only holds the battle open: it waits for the first group and then yields for
// ever, so the level system never declares a victory and the battle ends in defeat.
#include <memory>

#include "all/store.h"
#include "lib/zcore/co.h"
#include "vh2/stages/stage_module.h"
#include "vh2/stages/stages.h"

namespace vh2_stages {

namespace {

class EndlessStage final : public Stage {
 public:
  zcore::Co<void> update(Store* store) override {
    co_await stage_module::y_wait_for_group(store, 1);
    while (true) co_await zcore::yield();
  }
};

}  // namespace

StagePtr make_endless_stage() {
  return std::make_shared<EndlessStage>();
}

}  // namespace vh2_stages
