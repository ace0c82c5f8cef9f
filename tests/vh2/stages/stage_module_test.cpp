// The stage form's phase handshake: the wait ends when the set piece answers, and ends with an
// error line when the set piece left the battle (or never entered it) before answering.
#include "vh2/stages/stage_module.h"

#include <gtest/gtest.h>

#include <string>

#include "all/components/all.h"
#include "all/components/stage_phase.h"
#include "all/script_utils.h"
#include "tests/all/battle_test_support.h"

namespace {

using battle_test::Battle;

class PhaseHandshake : public battle_test::BattleTest {};

TEST_F(PhaseHandshake, EndsOnTheAnswerOrWithAnErrorWhenTheSetPieceIsGone) {
  enum class Then { Answers, Removed, Refused };
  struct Case {
    const char* name;
    Then then;
    bool answered;
  } cases[] = {{"answers", Then::Answers, true},
               {"removed", Then::Removed, false},
               {"refused", Then::Refused, false}};
  battle_test::register_template("piece", "{pos = v(0, 0)}");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Battle b({"main_script"});
    EntityPtr e = battle_test::make("piece");
    b.insert(e);
    if (c.then != Then::Refused) b.ticks(1);
    if (c.then == Then::Refused) b.store->pending_inserts.clear();  // refused at its insertion
    LogCapture logs(stage_module::logger("stage_module"));
    zcore::Co<bool> wait = stage_module::y_wait_for_phase(b.store.get(), e, "ready");
    int resumes = 0;
    bool running = wait.resume();
    while (running && resumes < 10) {
      ++resumes;
      if (resumes == 3 && c.then == Then::Answers) stage_module::set_phase(e, "ready");
      if (resumes == 3 && c.then == Then::Removed) script_utils::queue_remove(b.store.get(), e);
      b.ticks(1);
      running = wait.resume();
    }
    ASSERT_FALSE(running);
    EXPECT_EQ(wait.result(), c.answered);
    EXPECT_EQ(logs.count("before its phase ready", "ERROR"), c.answered ? 0u : 1u);
    EXPECT_LE(resumes, 4);
  }
}

}  // namespace
