// The level editor's operations on a stage's path curves (development builds only). They change
// `PathDb`'s lists in place (`path_curves`, `path_connections`, `active_paths`), so `save_curves`
// writes what the editor shows. Paths and nodes are counted from 1; an index that does not fit an
// operation's rule (not an anchor, not an end, too few segments, out of range) changes nothing.
// A curve of n segments has 3n + 1 nodes: anchors 1, 4, 7, ..., the out-handle of anchor a at
// a + 1, the in-handle of anchor a at a - 1, and one width per anchor.
//
//   PathDb& db = path_db();
//   const int pi = path_edit::create_path(db);      // one segment from (512, 384)
//   path_edit::extend_path(db, pi, 4);              // an anchor 100 units right of the end
//   path_edit::set_node_pos(db, pi, 4, 700, 400);   // handles follow, the curve stays smooth
//
// Main loop only (the editor's tools call these).
#pragma once

#include <optional>
#include <vector>

#include "all/path_db.h"

namespace game_editor::path_edit {

// The width of both anchors of a new path.
inline constexpr double NEW_PATH_WIDTH = 40;

bool is_anchor(int ni);
// Paths counted from 1; a node index fits when it lies in the path's node list.
bool has_path(const PathDb& db, int pi);
bool has_node(const PathDb& db, int pi, int ni);

// Rebuilds the segments of every curve (structural changes) or of one curve.
void update_curves(PathDb& db, std::optional<int> pi = {});

// The width of anchor ni.
bool set_node_width(PathDb& db, int pi, int ni, double width);
// Moves node ni to (x, y): an anchor takes its handles along; a handle turns its opposite handle
// to the far side of the anchor, keeping that handle's distance, so the curve stays smooth.
bool set_node_pos(PathDb& db, int pi, int ni, double x, double y);
// At the first or last node: a new segment at that end, to the point or 100 units outwards.
bool extend_path(PathDb& db, int pi, int ni, std::optional<zcore::Point> at = {});
// At an inner anchor: a new anchor in the segment before it or after it (the one the point lies
// towards), or 50 units right of it in the segment after it.
bool subdivide_path(PathDb& db, int pi, int ni, std::optional<zcore::Point> at = {});
// Deletes the path; every other connection keeps its curves, one into the removed path is cleared.
bool remove_path(PathDb& db, int pi);
// A new one-segment path from the reference screen's centre, active, unconnected; its index.
int create_path(PathDb& db);
// Deletes an anchor with its two handles (paths of more than one segment).
bool remove_path_node(PathDb& db, int pi, int ni);
// Appends a copy of the path, active, unconnected; its index (0 for an unknown path).
int duplicate_path(PathDb& db, int pi);
// Reverses the path's nodes and widths.
bool flip_path(PathDb& db, int pi);
// Moves the path to index `to`; every connection keeps its curves.
bool change_path_idx(PathDb& db, int pi, int to);
// The path continues into `target`; a target out of 1..count clears it. A connection that would
// close a loop of connections is refused and logged (the battle's loader would cut it).
bool set_path_connection(PathDb& db, int pi, int target);
bool set_path_active(PathDb& db, int pi, bool active);
// The sampled node lists of one path (centre and side lines) for the paths overlay's preview.
std::optional<std::vector<PathDb::Path>> preview_path_points(const PathDb& db, int pi);

}  // namespace game_editor::path_edit
