// Stages made from sources: a curves source, a grid source and, for some, a holders source
// (stage_authoring.h, holders_source.h), from which the stage tool makes the paths, grid and
// locations files. The level editor saves such a stage through its sources, so that the stage
// files stay what the tool makes of them: the cells painted in the editor are appended to the
// grid source as rectangle areas, and the stage files are made anew with the tool's own
// functions. Development builds write; the battle never runs this.
//
//   if (auto dir = stage_sources::find_dir("level97"))
//     stage_sources::save(*dir, "level97", "level79", grid_db, &error);
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "all/editor/stage_authoring.h"
#include "all/grid_db.h"

namespace stage_sources {

// "<dir>/<name><suffix>.tbl" for the suffixes "_curves", "_grid_source" and "_holders".
std::string source_file(const std::string& dir, const std::string& name, const std::string& suffix);

// The folder of a stage's sources (its curves and grid source): beside its stage files, else
// tools/stage/levels of the source tree; nothing when neither holds them.
std::optional<std::string> find_dir(const std::string& name);

// The cells of `painted` whose value differs from the cell of `base` at the same place, as
// rectangle areas: one per run of equal values along a row of `base`, in row order.
std::vector<stage_authoring::Area> painted_areas(const GridDb& base, const GridDb& painted);

// The grid source text with the areas appended after its own (its comments and layout kept);
// nothing (with the reason) when the text has no record to append to.
std::optional<std::string> append_areas(const std::string& text,
                                        const std::vector<stage_authoring::Area>& areas,
                                        std::string* error);

// Saves stage `from`, whose sources lie in `dir`, as stage `to`: the sources of `to` beside its
// stage files (the grid source with the cells `painted` changes appended), then its paths, grid
// and (with a holders source) locations files made from them. A source that would not change
// is not written. False (with the reason) when a source cannot be read or made into files.
// With `edited` (the editor's curves), a curve that differs from its source entry is written in
// the `nodes`/`widths` form keeping its `spacing`, the connections and active flags as edited;
// an unchanged curve keeps its entry as it stands.
bool save(const std::string& dir, const std::string& from, const std::string& to,
          const GridDb& painted, std::string* error, const PathDb* edited = nullptr);

// The curves source with the edited curves, connections and active flags, or nothing when the
// curves are those of the source.
std::optional<zcore::Value> edited_curves_source(const zcore::Value& source, const PathDb& edited);
// The text of a curves source record (curves, connections, active).
std::string curves_source_text(const zcore::Value& source);
// The curves source `text` (read as `source`) with the edited record `edited` written into it in
// place: each unchanged curve entry, the comments and the layout as they stand, a changed entry
// in its place (with the comments it held put before it), added curves after the last one,
// removed ones dropped, and the connections and active flags rewritten only when they changed.
// Nothing when the text's curve list is not a list of plain entries.
std::optional<std::string> curves_source_edited_text(const std::string& text,
                                                     const zcore::Value& source,
                                                     const zcore::Value& edited);

}  // namespace stage_sources
