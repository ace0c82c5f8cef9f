/*
 * Builds the path of the slot data file and turns that file into a value that is handed out only
 * once its shape has been checked.
 */
#include "vh2/slot_template.h"

#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"

namespace slot_template {

namespace {

zcore::Logger& log_ = zcore::log::root().child("slot_template");

}  // namespace

std::string path() {
  std::string rel = VH_PATH_GAME + "/data/slot_template.tbl";
  // With VH_PATH_GAME as "/g" the result is "/g/data/slot_template.tbl" as it stands; with "g" it
  // becomes VH_FULLPATH_BASE followed by "/g/data/slot_template.tbl".
  if (!rel.empty() && rel[0] == '/') return rel;
  return VH_FULLPATH_BASE + "/" + rel;
}

std::optional<zcore::Value> load(const std::string& file) {
  std::optional<zcore::Value> t = zcore::read_data_file(file);
  if (!t) {
    log_.error("slot template %s could not be read", file);
    return std::nullopt;
  }
  if (!t->is_table()) {
    log_.error("slot template %s is not a table", file);
    return std::nullopt;
  }
  for (const char* k : {"levels", "upgrades", "heroes", "bag", "achievements", "seen"}) {
    if (!(*t)[k].is_table()) {
      log_.error("slot template %s has no table under %s", file, k);
      return std::nullopt;
    }
  }
  // Must follow the loop, which has already shown that heroes is a table and can be indexed for
  // status.
  if (!(*t)["gems"].is_number() || !(*t)["heroes"]["status"].is_table()) {
    log_.error("slot template %s lacks gems or heroes.status", file);
    return std::nullopt;
  }
  return t;
}

}  // namespace slot_template
