#include "lib/zcore/data_reader.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "lib/zcore/log.h"

namespace zcore {

namespace {

struct Parser {
  std::string_view s;
  std::string_view chunk;
  size_t i = 0;
  int line = 1;
  std::string error;

  void skip() {
    for (;;) {
      while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) {
        if (s[i] == '\n') ++line;
        ++i;
      }
      if (s.substr(i, 2) == "--") {
        while (i < s.size() && s[i] != '\n') ++i;
        continue;
      }
      return;
    }
  }
  bool fail(const std::string& m) {
    if (error.empty()) error = m;
    return false;
  }
  bool word(std::string& out) {
    size_t st = i;
    while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
    out = std::string(s.substr(st, i - st));
    return !out.empty();
  }
  bool string(std::string& out) {
    char q = s[i++];
    while (i < s.size() && s[i] != q) {
      char c = s[i++];
      if (c == '\\' && i < s.size()) {
        char e = s[i++];
        switch (e) {
          case 'n': out += '\n'; break;
          case 't': out += '\t'; break;
          default: out += e;
        }
      } else {
        if (c == '\n') ++line;
        out += c;
      }
    }
    if (i >= s.size()) return fail("unfinished string");
    ++i;
    return true;
  }
  bool value(Value& out) {
    skip();
    if (i >= s.size()) return fail("value expected");
    char c = s[i];
    if (c == '{') return table(out);
    if (c == '"' || c == '\'') {
      std::string str;
      if (!string(str)) return false;
      out = Value(str);
      return true;
    }
    if (c == '-' || c == '.' || std::isdigit(static_cast<unsigned char>(c))) {
      const char* b = s.data() + i;
      std::string tmp(s.substr(i, 64));
      char* end = nullptr;
      double d = std::strtod(tmp.c_str(), &end);
      if (end == tmp.c_str()) return fail("bad number");
      i += static_cast<size_t>(end - tmp.c_str());
      (void)b;
      out = Value(d);
      return true;
    }
    std::string w;
    if (!word(w)) return fail(std::string("unexpected '") + c + "'");
    if (w == "true") out = Value(true);
    else if (w == "false") out = Value(false);
    else if (w == "nil") out = Value();
    else return fail("unknown name " + w);
    return true;
  }
  bool table(Value& out) {
    ++i;  // {
    out = Value::table();
    int n = 1;
    for (;;) {
      skip();
      if (i >= s.size()) return fail("unfinished table");
      if (s[i] == '}') {
        ++i;
        return true;
      }
      Value key, v;
      if (s[i] == '[') {
        ++i;
        if (!value(key)) return false;
        skip();
        if (i >= s.size() || s[i] != ']') return fail("']' expected");
        ++i;
        skip();
        if (i >= s.size() || s[i] != '=') return fail("'=' expected");
        ++i;
        if (!value(v)) return false;
      } else {
        size_t save = i;
        int save_line = line;
        std::string w;
        bool named = false;
        if (std::isalpha(static_cast<unsigned char>(s[i])) || s[i] == '_') {
          word(w);
          skip();
          if (i < s.size() && s[i] == '=' && s.substr(i, 2) != "==") {
            ++i;
            named = true;
          }
        }
        if (named) {
          key = Value(w);
          if (!value(v)) return false;
        } else {
          i = save;
          line = save_line;
          key = Value(n++);
          if (!value(v)) return false;
        }
      }
      if (!v.is_nil()) out.set(key, v);
      skip();
      if (i < s.size() && (s[i] == ',' || s[i] == ';')) ++i;
    }
  }
};

Logger& reader_log() {
  static Logger& l = log::root().child("data_reader");
  return l;
}

}  // namespace

std::optional<Value> read_data_text(std::string_view text, std::string_view chunk_name) {
  Parser p;
  p.s = text;
  p.chunk = chunk_name;
  p.skip();
  std::string w;
  size_t save = p.i;
  if (!p.word(w) || w != "return") p.i = save;
  Value v;
  if (!p.value(v)) {
    reader_log().error("%s:%d: %s", std::string(chunk_name), p.line, p.error);
    return std::nullopt;
  }
  return v;
}

std::optional<Value> read_data_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return read_data_text(ss.str(), path);
}

}  // namespace zcore
