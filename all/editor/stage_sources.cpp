#include "all/editor/stage_sources.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include <fmt/printf.h>
#include "all/editor/holders_source.h"
#include "all/level_files.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "globals.h"
#include "platform/filesystem.h"

namespace stage_sources {

namespace fs = std::filesystem;
using stage_authoring::Area;
using zcore::Value;

namespace {

// The tools' own folder of stage sources, under the source tree.
constexpr const char* TOOL_SOURCES = "tools/stage/levels";

std::optional<Value> read_source(const std::string& file, std::string* error) {
  const std::optional<std::string> text = platform::fs::read_real(file);
  if (!text) {
    *error = "cannot read " + file;
    return std::nullopt;
  }
  level_files::ReadResult r = level_files::read_text(*text, file, &level_utils::stage_data_env());
  if (!r.ok()) {
    *error = file + ": " + r.error;
    return std::nullopt;
  }
  return r.value;
}

bool write_if_changed(const std::string& file, const std::string& text, std::string* error) {
  if (platform::fs::read_real(file) == text) return true;
  return level_files::write_file(file, text, error);
}

// Where the text's next token starts, past blanks and "--" comments.
size_t skip_blanks(const std::string& t, size_t at) {
  while (at < t.size()) {
    if (std::isspace(static_cast<unsigned char>(t[at]))) {
      ++at;
    } else if (t.compare(at, 2, "--") == 0) {
      at = t.find('\n', at);
      if (at == std::string::npos) return t.size();
    } else {
      break;
    }
  }
  return at;
}

// The "{" of the record the text returns (its "return" outside comments), when it has one.
std::optional<size_t> record_open(const std::string& t) {
  for (size_t at = skip_blanks(t, 0); at < t.size(); at = skip_blanks(t, at)) {
    if (t.compare(at, 6, "return") == 0) {
      const size_t p = skip_blanks(t, at + 6);
      return p < t.size() && t[p] == '{' ? std::optional<size_t>(p) : std::nullopt;
    }
    at = t.find('\n', at);
    if (at == std::string::npos) break;
  }
  return std::nullopt;
}

// The position of the brace closing the one at `open`, past strings and comments.
std::optional<size_t> closing_brace(const std::string& t, size_t open) {
  int depth = 0;
  for (size_t at = open; at < t.size(); ++at) {
    const char c = t[at];
    if (t.compare(at, 2, "--") == 0) {
      at = t.find('\n', at);
      if (at == std::string::npos) return std::nullopt;
    } else if (c == '"' || c == '\'') {
      for (++at; at < t.size() && t[at] != c; ++at)
        if (t[at] == '\\') ++at;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return at;
    }
  }
  return std::nullopt;
}

// The "{" of the record's key `key` (at the record's own level), when it has one.
std::optional<size_t> key_table(const std::string& t, size_t record, const std::string& key) {
  int depth = 0;
  for (size_t at = record; at < t.size(); ++at) {
    if (t.compare(at, 2, "--") == 0) {
      at = t.find('\n', at);
      if (at == std::string::npos) return std::nullopt;
    } else if (t[at] == '{') {
      ++depth;
    } else if (t[at] == '}') {
      if (--depth == 0) return std::nullopt;
    } else if (depth == 1 && t.compare(at, key.size(), key) == 0 &&
               (at == 0 || !(std::isalnum(static_cast<unsigned char>(t[at - 1])) || t[at - 1] == '_'))) {
      size_t p = skip_blanks(t, at + key.size());
      if (p >= t.size() || t[p] != '=') continue;
      p = skip_blanks(t, p + 1);
      if (p < t.size() && t[p] == '{') return p;
    }
  }
  return std::nullopt;
}

std::string area_line(const Area& a) {
  return fmt::sprintf("    { rect = r(%s, %s, %s, %s), value = %d },  -- painted in the level editor\n",
                      level_files::number_text(a.x), level_files::number_text(a.y),
                      level_files::number_text(a.w), level_files::number_text(a.h), a.value);
}

}  // namespace

std::string source_file(const std::string& dir, const std::string& name,
                        const std::string& suffix) {
  return dir + "/" + name + suffix + std::string(level_files::EXT);
}

std::optional<std::string> find_dir(const std::string& name) {
  const std::string beside = fs::path(level_files::level_file(name, "_grid")).parent_path().string();
  const std::string tools = VH_FULLPATH_BASE + "/" + TOOL_SOURCES;
  for (const std::string& dir : {beside, tools}) {
    if (fs::exists(source_file(dir, name, "_curves")) &&
        fs::exists(source_file(dir, name, "_grid_source")))
      return dir;
  }
  return std::nullopt;
}

std::vector<Area> painted_areas(const GridDb& base, const GridDb& painted) {
  std::vector<Area> areas;
  const double c = base.cell_size;
  for (int j = 1; j <= base.grid_h; ++j) {
    std::optional<Area> run;
    auto close = [&] {
      if (run) areas.push_back(*run);
      run.reset();
    };
    for (int i = 1; i <= base.grid_w; ++i) {
      const zcore::Point p = base.cell_pos(i, j);
      const GridDb::CellAt at = painted.cell_type(p.x, p.y);
      const bool inside = p.x >= painted.ox && p.y >= painted.oy &&
                          p.x < painted.ox + painted.grid_w * painted.cell_size &&
                          p.y < painted.oy + painted.grid_h * painted.cell_size;
      if (!inside || at.value == base.get_cell(i, j)) {
        close();
        continue;
      }
      if (run && run->value == at.value) {
        run->w += c;
        continue;
      }
      close();
      run = Area{};
      run->x = base.ox + (i - 1) * c;
      run->y = base.oy + (j - 1) * c;
      run->w = c;
      run->h = c;
      run->value = at.value;
    }
    close();
  }
  return areas;
}

std::optional<std::string> append_areas(const std::string& text, const std::vector<Area>& areas,
                                        std::string* error) {
  if (areas.empty()) return text;
  const size_t ret = text.find("return");
  const size_t record = ret == std::string::npos ? std::string::npos : text.find('{', ret);
  const std::optional<size_t> end =
      record == std::string::npos ? std::nullopt : closing_brace(text, record);
  if (!end) {
    *error = "the grid source has no record";
    return std::nullopt;
  }
  std::string lines;
  for (const Area& a : areas) lines += area_line(a);
  std::string out = text;
  if (const std::optional<size_t> list = key_table(text, record, "areas")) {
    const std::optional<size_t> close = closing_brace(text, *list);
    if (!close) {
      *error = "the grid source's areas are not closed";
      return std::nullopt;
    }
    // Before the line of the closing brace: the new rows follow the source's own.
    size_t at = text.rfind('\n', *close);
    at = at == std::string::npos || at < *list ? *close : at + 1;
    std::string insert = lines;
    if (at == *close) insert = "\n" + lines + "  ";
    out.insert(at, insert);
  } else {
    size_t at = text.rfind('\n', *end);
    at = at == std::string::npos || at < record ? *end : at + 1;
    out.insert(at, "  areas = {\n" + lines + "  },\n");
  }
  return out;
}

namespace {

bool same_curve(const PathDb::PathCurve& a, const PathDb::PathCurve& b) {
  if (a.nodes.size() != b.nodes.size() || a.widths != b.widths) return false;
  for (size_t k = 0; k < a.nodes.size(); ++k) {
    if (std::fabs(a.nodes[k].x - b.nodes[k].x) > 1e-6 || std::fabs(a.nodes[k].y - b.nodes[k].y) > 1e-6)
      return false;
  }
  return true;
}

std::string point_text(const Value& p) {
  const Value& x = p["x"].is_nil() ? p[1] : p["x"];
  const Value& y = p["y"].is_nil() ? p[2] : p["y"];
  return "v(" + level_files::number_text(x.number_or(0)) + ", " +
         level_files::number_text(y.number_or(0)) + ")";
}

std::string list_text(const Value& list, bool points) {
  std::string out = "{ ";
  for (int k = 1; k <= list.length(); ++k) {
    if (k > 1) out += ", ";
    out += points ? point_text(list[k]) : level_files::number_text(list[k].number_or(0));
  }
  return out + " }";
}

// The paths file text a curves source makes, and `db` loaded from it; nothing (with the
// reason) when it cannot be made or read back.
std::optional<std::string> paths_made(const Value& curves, const std::string& name,
                                      const std::string& file, PathDb& db, std::string* error) {
  std::optional<std::string> text = stage_authoring::paths_file_text(curves, error);
  if (!text) return std::nullopt;
  level_files::ReadResult value = level_files::read_text(*text, name + "_paths");
  if (!value.ok() || !db.load_value(value.value, std::nullopt, name + "_paths")) {
    *error = "the paths made from " + file + " cannot be read back";
    return std::nullopt;
  }
  return text;
}

}  // namespace

std::optional<Value> edited_curves_source(const Value& source, const PathDb& edited) {
  PathDb from;
  std::string error;
  if (!stage_authoring::load_curves_source(from, source, &error)) return std::nullopt;
  const bool curves_same =
      from.path_curves.size() == edited.path_curves.size() &&
      std::equal(from.path_curves.begin(), from.path_curves.end(), edited.path_curves.begin(),
                 same_curve);
  std::vector<bool> active = edited.active_paths;
  active.resize(edited.path_curves.size(), true);
  std::vector<bool> source_active = from.active_paths;
  source_active.resize(from.path_curves.size(), true);
  if (curves_same && from.path_connections == edited.path_connections && source_active == active)
    return std::nullopt;
  Value out = Value::table();
  Value curves = Value::table();
  const Value& old_curves = source["curves"];
  for (size_t k = 0; k < edited.path_curves.size(); ++k) {
    const int i = static_cast<int>(k) + 1;
    // A curve the source holds (at its own index, or moved or copied from another) keeps that
    // entry as it stands.
    std::optional<size_t> same;
    if (k < from.path_curves.size() && same_curve(from.path_curves[k], edited.path_curves[k]))
      same = k;
    for (size_t j = 0; !same && j < from.path_curves.size(); ++j)
      if (same_curve(from.path_curves[j], edited.path_curves[k])) same = j;
    if (same) {
      curves.set(i, old_curves[static_cast<int>(*same) + 1]);
      continue;
    }
    const PathDb::PathCurve& c = edited.path_curves[k];
    Value entry = Value::table();
    Value nodes = Value::table();
    for (size_t n = 0; n < c.nodes.size(); ++n)
      nodes.set(static_cast<int>(n) + 1, Value::map({{"x", c.nodes[n].x}, {"y", c.nodes[n].y}}));
    Value widths = Value::table();
    for (size_t n = 0; n < c.widths.size(); ++n) widths.set(static_cast<int>(n) + 1, c.widths[n]);
    entry.set("nodes", nodes);
    entry.set("widths", widths);
    // A curve keeps its sampling when it is the edit of one of the source's.
    if (k < from.path_curves.size() && old_curves[i]["spacing"].is_string())
      entry.set("spacing", old_curves[i]["spacing"]);
    curves.set(i, entry);
  }
  out.set("curves", curves);
  Value connections = Value::table();
  for (const auto& [a, b] : edited.path_connections) connections.set(a, b);
  out.set("connections", connections);
  Value flags = Value::table();
  for (size_t k = 0; k < active.size(); ++k) flags.set(static_cast<int>(k) + 1, static_cast<bool>(active[k]));
  out.set("active", flags);
  return out;
}

namespace {

// One curve entry of a curves source, "{ ... }".
std::string curve_entry_text(const Value& c) {
  std::string entry;
  auto add = [&](const std::string& part) { entry += (entry.empty() ? "" : ", ") + part; };
  if (c["through"].is_table()) add("through = " + list_text(c["through"], true));
  if (c["nodes"].is_table()) add("nodes = " + list_text(c["nodes"], true));
  if (c["width"].is_number()) add("width = " + level_files::number_text(c["width"].as_number()));
  if (c["widths"].is_table()) add("widths = " + list_text(c["widths"], false));
  if (c["spacing"].is_string()) add("spacing = \"" + c["spacing"].as_string() + "\"");
  return "{ " + entry + " }";
}

std::string connections_text(const Value& source) {
  std::string conns;
  for (int k = 1; k <= source["curves"].length(); ++k) {
    const Value& to = source["connections"][k];
    if (to.is_number()) conns += " [" + std::to_string(k) + "] = " + level_files::number_text(to.as_number()) + ",";
  }
  if (!conns.empty()) conns.pop_back();
  return conns.empty() ? "{}" : "{" + conns + " }";
}

std::string active_text(const Value& source) {
  std::string out = "{";
  for (int k = 1; k <= source["active"].length(); ++k)
    out += std::string(k > 1 ? ", " : " ") + (source["active"][k].truthy() ? "true" : "false");
  return out + (source["active"].length() ? " }" : "}");
}

// The connections (or active flags) as the paths read them: nil and an empty table alike, a
// missing flag true.
bool same_connections(const Value& a, const Value& b, int n) {
  for (int k = 1; k <= n; ++k)
    if (a[k].number_or(0) != b[k].number_or(0)) return false;
  return true;
}
bool same_active(const Value& a, const Value& b, int n) {
  for (int k = 1; k <= n; ++k)
    if ((a[k].is_nil() || a[k].truthy()) != (b[k].is_nil() || b[k].truthy())) return false;
  return true;
}

// The start of the line holding `at`, and its indentation.
std::string indent_at(const std::string& t, size_t at) {
  const size_t line = t.rfind('\n', at);
  size_t from = line == std::string::npos ? 0 : line + 1;
  size_t to = from;
  while (to < at && (t[to] == ' ' || t[to] == '\t')) ++to;
  return t.substr(from, to - from);
}

// The "--" comments inside text[from, to), each with its line break.
std::string comments_in(const std::string& t, size_t from, size_t to) {
  std::string out;
  for (size_t at = from; at < to; ++at) {
    if (t[at] == '"' || t[at] == '\'') {
      const char q = t[at];
      for (++at; at < to && t[at] != q; ++at)
        if (t[at] == '\\') ++at;
    } else if (t.compare(at, 2, "--") == 0) {
      size_t end = t.find('\n', at);
      if (end == std::string::npos || end > to) end = to;
      out += t.substr(at, end - at) + "\n";
      at = end;
    }
  }
  return out;
}

struct Span {
  size_t from, to;  // the entry's braces, `to` past the closing one
};

// The entries of the list table whose "{" is at `open` (up to its closing brace `close`).
std::optional<std::vector<Span>> list_entries(const std::string& t, size_t open, size_t close) {
  std::vector<Span> out;
  size_t at = skip_blanks(t, open + 1);
  while (at < close) {
    if (t[at] != '{') return std::nullopt;
    const std::optional<size_t> end = closing_brace(t, at);
    if (!end || *end > close) return std::nullopt;
    out.push_back({at, *end + 1});
    at = skip_blanks(t, *end + 1);
    if (at < close && t[at] == ',') at = skip_blanks(t, at + 1);
  }
  return out;
}

// Replaces the table of the record's key `key`, or adds the key before the record's last line.
void set_key_table(std::string& t, size_t record, const std::string& key,
                   const std::string& table) {
  if (const std::optional<size_t> open = key_table(t, record, key)) {
    if (const std::optional<size_t> close = closing_brace(t, *open)) {
      t.replace(*open, *close + 1 - *open, table);
      return;
    }
  }
  const std::optional<size_t> end = closing_brace(t, record);
  if (!end) return;
  // On a line of its own before the record's closing brace; the entry before it gets the comma
  // it may lack (past comments and strings, which may hold anything).
  size_t last = record;
  for (size_t at = record + 1; at < *end; ++at) {
    if (t.compare(at, 2, "--") == 0) {
      at = t.find('\n', at);
      if (at == std::string::npos || at > *end) break;
    } else if (t[at] == '"' || t[at] == '\'') {
      const char q = t[at];
      for (++at; at < *end && t[at] != q; ++at)
        if (t[at] == '\\') ++at;
      last = at;
    } else if (!std::isspace(static_cast<unsigned char>(t[at]))) {
      last = at;
    }
  }
  size_t line = t.rfind('\n', *end);
  const bool own_line =
      line != std::string::npos && line > last && t.find_first_not_of(" \t", line + 1) == *end;
  std::string add = "  " + key + " = " + table + ",\n";
  if (own_line) {
    t.insert(line + 1, add);
  } else {
    t.insert(*end, "\n" + add);
  }
  if (t[last] != ',' && t[last] != '{') t.insert(last + 1, ",");
}

}  // namespace

std::string curves_source_text(const Value& source) {
  std::string out =
      "-- Curves written by the level editor after its paths were edited.\nreturn {\n  curves = "
      "{\n";
  const Value& curves = source["curves"];
  for (int k = 1; k <= curves.length(); ++k) out += "    " + curve_entry_text(curves[k]) + ",\n";
  out += "  },\n  connections = " + connections_text(source) + ",\n";
  out += "  active = " + active_text(source) + "\n}\n";
  return out;
}

std::optional<std::string> curves_source_edited_text(const std::string& text, const Value& source,
                                                     const Value& edited) {
  const std::optional<size_t> record = record_open(text);
  if (!record) return std::nullopt;
  const std::optional<size_t> open = key_table(text, *record, "curves");
  const std::optional<size_t> close = open ? closing_brace(text, *open) : std::nullopt;
  if (!close) return std::nullopt;
  const std::optional<std::vector<Span>> spans = list_entries(text, *open, *close);
  const Value& old_curves = source["curves"];
  const Value& new_curves = edited["curves"];
  if (!spans || static_cast<int>(spans->size()) != old_curves.length()) return std::nullopt;
  const int n_old = old_curves.length(), n_new = new_curves.length();
  // The source entry an edited entry is (the very table: a curve kept, moved or copied).
  auto kept_entry = [&](const Value& entry) -> std::optional<Span> {
    for (int j = 1; j <= n_old; ++j)
      if (entry == old_curves[j]) return (*spans)[static_cast<size_t>(j - 1)];
    return std::nullopt;
  };

  // The curves table's text, entry by entry: a kept entry (the very source table) as it stands,
  // a changed one in its place with the comments it held in front of it.
  std::string out = text.substr(0, *open + 1);
  size_t copied = *open + 1;
  for (int k = 1; k <= std::min(n_old, n_new); ++k) {
    const Span& s = (*spans)[static_cast<size_t>(k - 1)];
    out += text.substr(copied, s.from - copied);
    if (const std::optional<Span> kept = kept_entry(new_curves[k])) {
      out += text.substr(kept->from, kept->to - kept->from);
    } else {
      const std::string indent = indent_at(text, s.from);
      std::string carried = comments_in(text, s.from, s.to);
      for (size_t at = 0; at < carried.size();) {
        const size_t end = carried.find('\n', at);
        out += carried.substr(at, end + 1 - at) + indent;
        at = end + 1;
      }
      out += curve_entry_text(new_curves[k]);
    }
    copied = s.to;
  }
  if (n_new < n_old) {
    // The removed curves go with their commas; what follows the last one stays.
    copied = (*spans)[static_cast<size_t>(n_old - 1)].to;
    const size_t after = skip_blanks(text, copied);
    if (after < *close && text[after] == ',') copied = after + 1;
    if (n_new > 0) out += ",";
  } else if (n_new > n_old) {
    std::string indent =
        n_old > 0 ? indent_at(text, (*spans)[0].from) : indent_at(text, *open) + "  ";
    std::string added;
    size_t at = copied;
    if (n_old > 0) {
      const size_t after = skip_blanks(text, copied);
      if (after < *close && text[after] == ',') {
        out += text.substr(copied, after + 1 - copied);
        at = after + 1;
      } else {
        out += ",";
      }
    }
    for (int k = n_old + 1; k <= n_new; ++k) {
      const std::optional<Span> kept = kept_entry(new_curves[k]);
      added += "\n" + indent +
               (kept ? text.substr(kept->from, kept->to - kept->from)
                     : curve_entry_text(new_curves[k])) +
               ",";
    }
    out += added;
    copied = at;
  }
  out += text.substr(copied);

  // The connections and active flags, written only when they changed.
  const size_t out_record = *record;  // the text before the curve list is copied unchanged
  if (!same_connections(source["connections"], edited["connections"], std::max(n_old, n_new)))
    set_key_table(out, out_record, "connections", connections_text(edited));
  if (!same_active(source["active"], edited["active"], std::max(n_old, n_new)) || n_new != n_old)
    set_key_table(out, out_record, "active", active_text(edited));
  return out;
}

bool save(const std::string& dir, const std::string& from, const std::string& to,
          const GridDb& painted, std::string* error, const PathDb* edited) {
  const std::string out_dir =
      fs::path(level_files::level_file(to, "_grid")).parent_path().string();
  // Saved as itself, its sources stay where they are; as another stage, they go beside it.
  const std::string src_dir = to == from ? dir : out_dir;
  const std::string curves_file = source_file(dir, from, "_curves");
  const std::string grid_file = source_file(dir, from, "_grid_source");
  const std::string holders_file = source_file(dir, from, "_holders");
  const std::optional<std::string> curves_text = platform::fs::read_real(curves_file);
  const std::optional<std::string> grid_text = platform::fs::read_real(grid_file);
  if (!curves_text || !grid_text) {
    *error = "cannot read the sources of " + from + " in " + dir;
    return false;
  }
  std::optional<Value> curves = read_source(curves_file, error);
  std::optional<Value> grid_src = read_source(grid_file, error);
  if (!curves || !grid_src) return false;
  std::optional<stage_authoring::GridSpec> spec =
      stage_authoring::grid_spec_from_value(*grid_src, error);
  if (!spec) return false;
  // The grid the stage had before its roads were edited: what differs from it was painted.
  PathDb old_paths;
  if (!paths_made(*curves, from, curves_file, old_paths, error)) return false;
  GridDb base;
  stage_authoring::paint_grid(base, *spec, old_paths);
  std::string new_curves_text = *curves_text;
  if (edited) {
    if (std::optional<Value> changed = edited_curves_source(*curves, *edited)) {
      // In place, the source's comments and layout kept; a layout the writer cannot follow
      // (a curve list not made of plain entries) is written whole.
      new_curves_text = curves_source_edited_text(*curves_text, *curves, *changed)
                            .value_or(curves_source_text(*changed));
      // The files are made from the source as written, so the stage tool makes them again.
      level_files::ReadResult back =
          level_files::read_text(new_curves_text, to + "_curves", &level_utils::stage_data_env());
      if (!back.ok()) {
        *error = "the edited curves cannot be read back: " + back.error;
        return false;
      }
      curves = back.value;
    }
  }

  // The paths file, and the paths read back from it, as the stage tool reads them.
  PathDb paths;
  const std::optional<std::string> paths_text = paths_made(*curves, to, curves_file, paths, error);
  if (!paths_text) return false;

  // The painted cells become the grid source's last areas.
  const std::vector<Area> areas = painted_areas(base, painted);
  const std::optional<std::string> new_grid_text = append_areas(*grid_text, areas, error);
  if (!new_grid_text) return false;
  spec->areas.insert(spec->areas.end(), areas.begin(), areas.end());
  GridDb grid;
  stage_authoring::paint_grid(grid, *spec, paths);

  std::optional<std::string> loc_text;
  std::optional<std::string> holders_text = platform::fs::read_real(holders_file);
  if (holders_text) {
    std::optional<Value> holders = read_source(holders_file, error);
    if (!holders) return false;
    loc_text = holders_source::locations_file_text(*holders, paths, grid, error);
    if (!loc_text) return false;
  }

  bool ok = write_if_changed(source_file(src_dir, to, "_curves"), new_curves_text, error) &&
            write_if_changed(source_file(src_dir, to, "_grid_source"), *new_grid_text, error);
  if (ok && holders_text)
    ok = write_if_changed(source_file(src_dir, to, "_holders"), *holders_text, error);
  ok = ok && write_if_changed(level_files::level_file(to, "_paths"), *paths_text, error) &&
       write_if_changed(level_files::level_file(to, "_grid"), grid.save_text(), error);
  if (ok && loc_text) ok = write_if_changed(level_files::level_file(to, "_loc"), *loc_text, error);
  return ok;
}

}  // namespace stage_sources
