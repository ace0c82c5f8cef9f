// The font substitution table: per locale, which face each font alias uses and how its size
// and vertical placement are adjusted. Data: all-phone/data/font_subst.tbl.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/zcore/value.h"

namespace shell {
class Main;
}

namespace font_subst {

struct Entry {
  std::string alias;
  std::string face;
  zcore::Value adj;  // the adjustments record, or nil (applied as {size = 1})
};

struct Table {
  std::vector<Entry> global;
  std::vector<Entry> default_list;
  std::map<std::string, std::vector<Entry>, std::less<>> by_locale;
};

// Reads a table from its data value; malformed entries are logged and skipped.
Table parse(const zcore::Value& data, std::string_view source = "font_subst");
// The table of the data file, read on first use; `reload` reads it afresh (development builds
// do on every locale switch).
const Table& table(bool reload = false);
// The file the table is read from.
std::string data_path();

// The entries to apply for a locale, in order: the global list, then the locale's own list or
// the default list.
std::vector<Entry> entries_for(const Table& t, std::string_view locale);

// Makes this table the shell's source of font substitutions, so each locale switch applies
// the locale's entries. Start-up calls it once.
void install(shell::Main& main);

}  // namespace font_subst
