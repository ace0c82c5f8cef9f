// The world map's keys of development builds.
#include <algorithm>

#include "all-phone/map/map_progress.h"
#include "all-phone/map/screen_map.h"
#include "all/editor/debug_view_editor.h"
#include "all/storage.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "platform/event.h"
#include "globals.h"

namespace {

using zcore::Value;

zcore::Logger& log() {
  return map_progress::logger();
}

constexpr int GEMS_STEP = 100, GEMS_MOST = 10000;

// The slot's stage records, counted from 1 without a gap.
int stage_records(const Value& slot) {
  // Probes n + 1 before counting it, so the loop ends at the first stage without a record: with
  // records for 1, 2 and 3 it returns 3, and with none it returns 0.
  int n = 0;
  while (map_progress::level_record(slot, n + 1).is_table()) ++n;
  return n;
}

// Stages 1 to n - 1 won in campaign at difficulty 2 with 1 to 3 stars, each also in heroic and
// in iron at even chance; stage n opened, not played.
Value made_up_levels(int n) {
  Value levels = Value::table();
  // For n = 1 the loop does not run and the table holds just the empty record of stage 1.
  for (int i = 1; i < n; ++i) {
    Value rec = Value::table();
    rec.set(1, 2);
    if (zcore::random(2) == 1) rec.set(2, 2);
    if (zcore::random(2) == 1) rec.set(3, 2);
    rec.set("stars", zcore::random(1, 3));
    levels.set(i, rec);
  }
  // An empty table still passes is_table(), which is how an opened stage differs from one that has
  // no record at all.
  levels.set(n, Value::table());
  return levels;
}

}  // namespace

void ScreenMap::inject_view_editor() {
  if (!DEBUG) return;
  const debug_view_editor::Flags& f = debug_view_editor::flags();
  // The first flag that is set wins, so with several set just one view gets the editor.
  const char* id = f.DBG_HERO_ROOM_EDITOR    ? "hero_room_view"
                   : f.DBG_CHALLENGES_EDITOR ? "challenges_view"
                   : f.DBG_SHOP_EDITOR       ? "shop_view"
                   : f.DBG_MAP_EDITOR        ? "gems_store_view"
                                             : nullptr;
  if (!id) return;
  if (zframe::zui::ZView* v = view(id))
    debug_view_editor::inject_editor(*v, debug_view_editor::host("screen_map"), "screen_map");
}

// Returns true once a key is taken, even if there was no slot or stage to act on, and false for
// other keys, for repeats of the stage keys and while there is no map view. The gems key is tested
// first, so holding it down keeps stepping.
bool ScreenMap::debug_key(const std::string& key, bool isrepeat) {
  if (key == "g") {
    Value slot = storage.load_slot();
    if (!slot.is_table()) return true;
    const bool add = platform::event::is_key_down("lshift");
    // Left shift adds, no shift subtracts, and the result stays in range: 50 gems less 100 gives
    // 0, and 9950 plus 100 gives 10000.
    const int gems =
        std::clamp(slot["gems"].int_or(0) + (add ? GEMS_STEP : -GEMS_STEP), 0, GEMS_MOST);
    slot.set("gems", gems);
    if (!storage.save_slot(slot)) log().error("the gems could not be saved");
    update_gems();
    return true;
  }
  if (isrepeat || !map_view || (key != "r" && key != "n" && key != "s" && key != "h" && key != "i"))
    return false;
  // Zero means no test stage is chosen yet; the first key then starts from the progress on show,
  // at stage 1 at the least.
  if (debug_test_stage == 0) debug_test_stage = std::max(1, stage_records(shown_progress()));
  Value slot = shown_progress();
  if (!slot.is_table()) return true;
  map_progress::UnlockData data;
  if (key == "r" || key == "n") {
    // "r" goes back to stage 1 and "n" moves one on, stopping at the last stage of the rules.
    debug_test_stage = key == "r" ? 1 : std::min(debug_test_stage + 1, rules.last_level);
    const int n = debug_test_stage;
    // The shown progress is copied in depth before its levels are replaced, so the original tables
    // stay as they were.
    slot = zcore::deep_copy(slot);
    slot.set("levels", made_up_levels(n));
    data.new_level = n;
    if (n > 1) data.show_stars_level = n - 1;
    data.unlocked_levels = {n};
    // Stage 16 opens stage 19 along with itself, so the list becomes 16, 19.
    if (n == 16) data.unlocked_levels.push_back(19);
  } else {
    // The remaining keys change the stage before the test stage, and at stage 1 there is none.
    if (debug_test_stage <= 1) return true;
    const int before = debug_test_stage - 1;
    slot = zcore::deep_copy(slot);
    Value rec = map_progress::level_record(slot, before);
    if (!rec.is_table()) return true;
    if (key == "s") {
      data.show_stars_level = before;
      // The old count is kept before the record changes: 2 stars are noted as 2 and become 3,
      // while 3 stay 3.
      data.star_count_before = rec["stars"].int_or(0);
      rec.set("stars", std::clamp(data.star_count_before + 1, 1, 3));
    } else {
      rec.set(key == "h" ? 2 : 3, 2);
      (key == "h" ? data.heroic_level : data.iron_level) = before;
    }
  }
  // The made-up progress stays in memory, so the saved slot keeps the player's own.
  debug_slot = slot;
  unlock_data_ = data;
  log().info("debug: test stage %d, key %s", debug_test_stage, key);
  map_view->clear_flags();
  map_view->show_flags();
  return true;
}
