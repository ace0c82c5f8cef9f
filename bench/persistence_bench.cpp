// The save text of a full slot: written, read back strictly, and a content catalogue read by the
// data reader.
#include <benchmark/benchmark.h>

#include <string>

#include "lib/zcore/data_reader.h"
#include "lib/zcore/persistence.h"
#include "lib/zcore/save_reader.h"
#include "lib/zcore/value.h"

namespace {

using zcore::Value;

// A slot well into the game: 25 stage records, 16 heroes with five skills each, 60 seen marks.
Value make_slot() {
  Value slot = Value::table();
  slot.set("gems", 1234);
  slot.set("version_string", "1.4.2");
  slot.set("difficulty", 2);
  Value levels = Value::table();
  for (int i = 1; i <= 23; ++i) {
    // Each record mixes integer keys with a string key. Stars run from 1 to 3: stage 1 gets 2,
    // stage 2 gets 3, stage 3 gets 1.
    levels.set(i, Value::map({{1, 3}, {2, 2}, {3, 1}, {"stars", 1 + i % 3}}));
  }
  // Two endless records with keys far from 1 to 23, so the levels table has a gap in its integer
  // keys. Each holds a table per difficulty, for example difficulty 1 with score 123457 and 31
  // waves.
  for (int i : {81, 82}) {
    Value endless = Value::table();
    for (int d = 1; d <= 3; ++d) {
      endless.set(d, Value::map({{"high_score", 123456 + d}, {"waves_survived", 30 + d}}));
    }
    levels.set(i, endless);
  }
  slot.set("levels", levels);
  Value upgrades = Value::table();
  for (const char* u : {"archers", "barracks", "engineers", "mages", "rain", "reinforcements"}) {
    upgrades.set(u, 3);
  }
  slot.set("upgrades", upgrades);
  Value seen = Value::table();
  for (int i = 0; i < 60; ++i) seen.set("enemy_or_tower_" + std::to_string(i), true);
  slot.set("seen", seen);
  slot.set("bag", Value::map({{"potion", 3}, {"freeze", 1}, {"dynamite", 2}}));
  Value achievements = Value::table();
  for (int i = 0; i < 30; ++i) achievements.set("ACHIEVEMENT_" + std::to_string(i), true);
  slot.set("achievements", achievements);
  Value status = Value::table();
  for (int h = 0; h < 16; ++h) {
    Value skills = Value::table();
    for (int s = 0; s < 5; ++s) skills.set("skill_" + std::to_string(s), s % 4);
    // The xp is whole for even heroes and fractional for odd ones (hero_1 has 1000.5, hero_2 has
    // 2001), so number formatting meets both. The skill levels above run 0, 1, 2, 3, 0.
    status.set("hero_" + std::to_string(h), Value::map({{"xp", 1000.5 * h}, {"skills", skills}}));
  }
  slot.set("heroes", Value::map({{"selected", "hero_alric"}, {"status", status}}));
  slot.set(
      "last_victory",
      Value::map({{"level_idx", 7}, {"level_difficulty", 2}, {"level_mode", 1}, {"stars", 3}}));
  return slot;
}

void BM_SerializeSlot(benchmark::State& state) {
  // Built once outside the loop, so only the writing is timed. The byte rate takes the length of
  // the last text as that of every iteration, which holds because the slot is not changed between
  // them.
  Value slot = make_slot();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = zcore::persistence::serialize_to_string(slot);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["text_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_SerializeSlot);

void BM_ReadSlot(benchmark::State& state) {
  std::string text = zcore::persistence::serialize_to_string(make_slot());
  for (auto _ : state) {
    zcore::SaveReadResult r = zcore::read_save_text(text);
    // SkipWithError does not leave the loop body; the rest of this iteration still runs and the
    // loop ends at its next check.
    if (!r.ok) state.SkipWithError(r.error.c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadSlot);

// Times writing and strict reading together, including the freeing of the text and of the read
// result at the end of each iteration.
void BM_SlotRoundTrip(benchmark::State& state) {
  Value slot = make_slot();
  for (auto _ : state) {
    std::string text = zcore::persistence::serialize_to_string(slot);
    zcore::SaveReadResult r = zcore::read_save_text(text);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_SlotRoundTrip);

// Tables made and freed: a copy of the slot, then a chain of nested tables as deep as a
// damaged file could make one.
void BM_CopyAndReleaseSlot(benchmark::State& state) {
  Value slot = make_slot();
  for (auto _ : state) {
    // Copying a Value by assignment shares its table, so a deep copy is needed to make new ones.
    // The copy dies at the end of the loop body, which puts its release inside the timing.
    Value copy = zcore::deep_copy(slot);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyAndReleaseSlot);

void BM_ReleaseDeepChain(benchmark::State& state) {
  for (auto _ : state) {
    Value head = Value::table();
    Value cur = head;
    for (int i = 0; i < 10000; ++i) {
      Value next = Value::table();
      // Push first, then step down: cur and the entry just pushed are the same table, so the next
      // push nests one level deeper. After the loop, head leads to 10000 tables, each held by its
      // parent.
      cur.push(next);
      cur = next;
    }
    // The innermost table is let go first, leaving head as the last outside hold on the chain.
    // Clearing head then releases all 10001 tables in one go, where a release that recursed per
    // table would go just as deep in the stack.
    cur = Value();
    head = Value();
  }
}
BENCHMARK(BM_ReleaseDeepChain)->Unit(benchmark::kMicrosecond);

// An atlas catalogue of 2000 rows in the catalogue form.
std::string make_catalogue() {
  std::string text = "return {\n";
  for (int i = 1; i <= 2000; ++i) {
    // The longest row is under 200 characters, so the buffer has room to spare; snprintf would cut
    // a longer one short instead of overrunning it.
    char row[400];
    // The values vary by row: row 10 has trim 3 and a quad at 10,10. Every tenth row also carries
    // an alias, the same name each time, and one that no row uses as its key since they stop at
    // 2000.
    std::snprintf(row, sizeof row,
                  "[\"hero_alien_%04d\"] = {size={200,132}, trim={%d,3,4,5}, "
                  "a_name=\"go_hero_alien-1.png\", a_size={1024,1024}, f_quad={%d,%d,190,120}, "
                  "alias={%s}},\n",
                  i, i % 7, i % 800, i % 700, i % 10 == 0 ? "\"hero_alien_9999\"," : "");
    text += row;
  }
  return text + "}\n";
}

void BM_ReadCatalogue(benchmark::State& state) {
  std::string text = make_catalogue();
  zcore::DataEnv env = zcore::DataEnv::with_helpers();
  // The argument switches the recording of origins off (0) or on (1), so the two runs over the
  // same text show what it costs.
  env.record_origins = state.range(0) != 0;
  for (auto _ : state) {
    std::optional<Value> v = zcore::read_data_text(text, "catalogue.tbl", &env);
    if (!v) state.SkipWithError("catalogue did not read");
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadCatalogue)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
