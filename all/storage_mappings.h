// Mapping rows that carry the older phone edition's save (a property list read into tables)
// over into this game's slot records and global record.
//
// A row reads a value at a source path in the older record, optionally converts it, and stores
// it at a destination path in the new record:
//   source: names separated by dots; a step may be a double-quoted key in square brackets for
//           keys that hold dots:  leaderboards.savedScores["grp.endless_81_casual"].maxWave
//   destination: names separated by dots; a step may be a number in square brackets:
//           levels[81][1].waves_survived
// A row that cannot be applied is logged and skipped; the other rows still apply.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/zcore/value.h"

struct StorageConfig;

namespace storage_mappings {

// (source value, current destination value, row argument) -> the value to store (nil removes).
using Converter = zcore::Value (*)(const zcore::Value& src, const zcore::Value& current,
                                   const zcore::Value& arg);

struct Row {
  std::string src_k;
  std::string dst_k;
  Converter converter = nullptr;
  zcore::Value arg;
};

// The rules the converters follow; set from storage's configuration before an import.
void configure(const StorageConfig& config);

// The mapping list of that name ("pp_token", "global", "slot_common", "slot_vh2",
// "slot_vh2_endless"), or nullptr when there is none.
const std::vector<Row>* list(std::string_view name);

void do_row(const Row& row, const zcore::Value& src, const zcore::Value& dst);
// slot_common, then "slot_" + game, then "slot_" + game + "_endless" (skipped when absent).
void append_slot(const zcore::Value& old_slot, const zcore::Value& slot);
void append_global(const zcore::Value& old_global, const zcore::Value& global);
void append_pp_token(const zcore::Value& old_token, const zcore::Value& global);

// Converters.
zcore::Value map_difficulty(const zcore::Value& src, const zcore::Value& current,
                            const zcore::Value& arg);
zcore::Value parse_levels(const zcore::Value& src, const zcore::Value& current,
                          const zcore::Value& arg);
zcore::Value parse_endless_levels(const zcore::Value& src, const zcore::Value& current,
                                  const zcore::Value& arg);
zcore::Value set_flag(const zcore::Value& src, const zcore::Value& current,
                      const zcore::Value& arg);
zcore::Value to_bool(const zcore::Value& src, const zcore::Value& current, const zcore::Value& arg);
zcore::Value add(const zcore::Value& src, const zcore::Value& current, const zcore::Value& arg);
zcore::Value table_append(const zcore::Value& src, const zcore::Value& current,
                          const zcore::Value& arg);
zcore::Value hero_code_to_name(const zcore::Value& src, const zcore::Value& current,
                               const zcore::Value& arg);

}  // namespace storage_mappings
