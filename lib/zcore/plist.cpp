/*
 * Reads property lists in binary or XML form into Values and writes Values as XML. parse picks a
 * reader by the first bytes; both readers recurse from the top object, limit the nesting depth and
 * give up on malformed input by throwing through fail, which parse turns into a log line and a nil
 * result. The binary reader finds objects by number through an offset table and also limits how
 * far shared objects may expand. Writing is one recursive function that keeps the set of tables
 * currently open, so that it stops at cycles.
 */
#include "lib/zcore/plist.h"

#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include <pugixml.hpp>

#include "lib/zcore/log.h"

namespace zcore::plist {

namespace {

// Bound during static initialisation, so log::root() has to work before main starts.
Logger& log_ = log::root().child("zcore.plist");

struct ParseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

template <typename... Args>
[[noreturn]] void fail(std::string_view fmt, const Args&... args) {
  // If formatting yields nothing, the bare format string becomes the message, so the exception is
  // thrown either way.
  auto text = checked_sprintf(fmt, args...);
  throw ParseError(text ? *text : std::string(fmt));
}

// The number a text spells, as the scripting language's tonumber reads it: blanks around it,
// an optional sign, then a decimal number with optional fraction and exponent, or a
// hexadecimal integer. Anything else (names such as inf or nan included) spells none.
std::optional<double> number_of_text(std::string_view s) {
  auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  if (s.empty()) return std::nullopt;
  bool negative = false;
  if (s.front() == '+' || s.front() == '-') {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Needs at least one character after the prefix: "0x" alone drops to the decimal check and is
  // refused at the x. " -0x10 " gives -16, the sign having been taken off above.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    double v = 0;
    for (char c : s) {
      int d;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else
        return std::nullopt;
      v = v * 16 + d;
    }
    return negative ? -v : v;
  }
  // Validate the decimal form first: from_chars alone would accept "inf" and "nan".
  size_t i = 0, digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  // Digits are counted on both sides of the point together, so "5." and ".5" pass while "." does
  // not.
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  // The C locale's reader, whatever locale the process runs in; overflow gives infinity.
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  // strtod_l needs a terminated string, which a string_view does not promise.
  std::string text(s);
  double v = strtod_l(text.c_str(), nullptr, c_locale);
  return negative ? -v : v;
}

// ---------------------------------------------------------------------------------------
// Binary form

class BinaryReader {
 public:
  explicit BinaryReader(std::string_view buf) : buf_(buf) {}

  Value read() {
    // Trailer: the last 32 bytes.
    if (buf_.size() < 32) fail("the buffer is too small for a trailer");
    // Offsets into the trailer: 6 and 7 hold the widths of a table entry and of an object
    // reference, 8 the object count, 16 the number of the top object, 24 the position of the
    // offset table.
    size_t t = buf_.size() - 32;
    offset_size_ = byte_at(t + 6);
    ref_size_ = byte_at(t + 7);
    num_objects_ = uint_at(t + 8, 8);
    uint64_t top = uint_at(t + 16, 8);
    table_pos_ = uint_at(t + 24, 8);
    // Both width checks come before the table check, which divides by offset_size_. They also keep
    // uint_at within the 8 bytes that its result can hold.
    if (offset_size_ < 1 || offset_size_ > 8) fail("offset size %d not supported", offset_size_);
    if (ref_size_ < 1 || ref_size_ > 8) fail("reference size %d not supported", ref_size_);
    // The offset table must lie whole inside the buffer.
    if (table_pos_ > buf_.size() || num_objects_ > (buf_.size() - table_pos_) / offset_size_) {
      fail("offset table of %llu entries at %llu lies outside the buffer",
           static_cast<unsigned long long>(num_objects_),
           static_cast<unsigned long long>(table_pos_));
    }
    // One flag per object. The check above bounds num_objects_ by the buffer's size, so a forged
    // count cannot force a huge allocation. The top number itself is checked in read_object.
    on_stack_.assign(num_objects_, 0);
    return read_object(top, 0);
  }

 private:
  uint8_t byte_at(uint64_t pos) const {
    if (pos >= buf_.size())
      fail("read outside the buffer at %llu", static_cast<unsigned long long>(pos));
    return static_cast<uint8_t>(buf_[pos]);
  }

  void need(uint64_t pos, uint64_t n) const {
    // Compares n with what is left after pos, because pos + n could overflow.
    if (pos > buf_.size() || n > buf_.size() - pos) {
      fail("read of %llu bytes outside the buffer at %llu", static_cast<unsigned long long>(n),
           static_cast<unsigned long long>(pos));
    }
  }

  // An unsigned big-endian integer of 1 to 8 bytes.
  uint64_t uint_at(uint64_t pos, int n) const {
    need(pos, n);
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<uint8_t>(buf_[pos + i]);
    return v;
  }

  double real_at(uint64_t pos, int n) const {
    // uint_at has already put the bytes in order, so copying the bits gives the right value
    // whatever the host's byte order. Only widths 4 and 8 are meant.
    uint64_t bits = uint_at(pos, n);
    if (n == 4) {
      uint32_t b32 = static_cast<uint32_t>(bits);
      float f;
      std::memcpy(&f, &b32, sizeof f);
      return f;
    }
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }

  void budget_bytes(uint64_t n) {
    // Counts text each time it is copied out, not once per object: a 1 MB string referenced 20
    // times costs 20 MB and fails, although the file itself is small.
    bytes_ += n;
    if (bytes_ > (1u << 24)) fail("the list expands to more than %d bytes of text", 1 << 24);
  }

  // The count of a sized object and the position of its payload.
  std::pair<uint64_t, uint64_t> count_at(uint64_t pos, int detail) {
    // Counts up to 14 sit in the marker itself. With 15, an integer marker and the count follow:
    // the bytes 5f 10 14 mean 20 units, with the payload starting at pos + 3.
    if (detail < 15) return {static_cast<uint64_t>(detail), pos + 1};
    uint8_t marker = byte_at(pos + 1);
    if ((marker >> 4) != 1) {
      log_.error("count marker 0x%02x at offset %llu is not an integer marker", marker,
                 static_cast<unsigned long long>(pos + 1));
    }
    int m = marker & 0x0f;
    // The count takes 2^m bytes, so m = 3 is the largest that fits in 64 bits.
    if (m > 3) fail("counts of length %d not supported", 1 << m);
    int size = 1 << m;
    return {uint_at(pos + 2, size), pos + 2 + size};
  }

  Value read_object(uint64_t ref, int depth) {
    if (ref >= num_objects_)
      fail("start_pos is nil for table_offset:%x", static_cast<unsigned long long>(ref));
    if (depth > max_depth) fail("objects nest deeper than %d", max_depth);
    // Only containers still being read are flagged, so an object may be used in several places but
    // not inside itself. Each use is read afresh and gives a separate Value.
    if (on_stack_[ref]) fail("object %llu references itself", static_cast<unsigned long long>(ref));
    // Counts visits, not distinct objects. Thirty arrays that each refer twice to the next would
    // otherwise expand to about 2^30 visits within the depth limit.
    if (++objects_ > max_objects) fail("the list expands to more than %ld objects", max_objects);
    // The check on ref keeps this read inside the offset table. byte_at then proves that pos lies
    // in the buffer, so the small additions to pos below cannot wrap.
    uint64_t pos = uint_at(table_pos_ + ref * offset_size_, offset_size_);
    uint8_t marker = byte_at(pos);
    int kind = marker >> 4, detail = marker & 0x0f;
    switch (kind) {
      case 0:
        if (detail == 0 || detail == 15) return Value();
        if (detail == 8) return Value(false);
        if (detail == 9) return Value(true);
        return Value("Error : Unknown object type - 0");
      case 1: {
        int size = detail <= 3 ? 1 << detail : 0;
        if (size == 0) {
          // An unsupported width is logged and read as 0, so one odd number does not discard the
          // whole list.
          log_.error("integers of length 2^%d not supported", detail);
          return Value(0);
        }
        uint64_t v = uint_at(pos + 1, size);
        // Only the 8-byte form is signed: the single byte ff is 255, while eight bytes of ff are
        // -1. Beyond 2^53 the double may round the integer.
        if (size == 8) return Value(static_cast<double>(static_cast<int64_t>(v)));
        return Value(static_cast<double>(v));
      }
      case 2:
        if (detail == 2) return Value(real_at(pos + 1, 4));
        if (detail == 3) return Value(real_at(pos + 1, 8));
        log_.error("real numbers of length %s not supported",
                   detail < 16 ? std::to_string(1L << detail) : std::string("?"));
        return Value(0);
      case 3:
        if (detail != 3) log_.error("dates of detail %d not supported; reading 8 bytes", detail);
        // A date comes out as its raw stored number, with no change of epoch.
        return Value(real_at(pos + 1, 8));
      case 4:
      case 5:
      case 6: {
        auto [count, start] = count_at(pos, detail);
        uint64_t n = count;
        // For this kind the count is in two-byte units. It is checked before doubling so that the
        // product cannot overflow.
        if (kind == 6) {
          if (count > buf_.size())
            fail("text of %llu units outside the buffer", static_cast<unsigned long long>(count));
          n = count * 2;
        }
        need(start, n);
        budget_bytes(n);
        // The three kinds all give their raw bytes; two-byte text is not converted to another
        // encoding.
        return Value(std::string(buf_.substr(start, n)));
      }
      case 8: {
        int size = detail + 1;
        if (size != 1 && size != 2 && size != 4 && size != 8) {
          log_.error("identifiers of length %d not supported", size);
          return Value(0);
        }
        return Value(static_cast<double>(uint_at(pos + 1, size)));
      }
      case 10: {
        auto [count, start] = count_at(pos, detail);
        // Bounding count first keeps count * ref_size_ from overflowing in the check that follows.
        if (count > buf_.size() / ref_size_)
          fail("array of %llu entries outside the buffer", static_cast<unsigned long long>(count));
        need(start, count * ref_size_);
        Value list = Value::table();
        on_stack_[ref] = 1;
        for (uint64_t i = 0; i < count; ++i) {
          Value v = read_object(uint_at(start + i * ref_size_, ref_size_), depth + 1);
          // The index comes from the position in the file, so a nil element does not shift the
          // ones after it.
          list.set(Value(static_cast<double>(i + 1)), std::move(v));
        }
        // Cleared on the way out so that a later sibling may refer to the same array. After an
        // exception the flag stays set, but the reader is then discarded.
        on_stack_[ref] = 0;
        return list;
      }
      case 12:
        return Value("TODO: Sets not implemented");
      case 13: {
        auto [count, start] = count_at(pos, detail);
        if (count > buf_.size() / (2 * ref_size_))
          fail("dictionary of %llu entries outside the buffer",
               static_cast<unsigned long long>(count));
        need(start, 2 * count * ref_size_);
        Value dict = Value::table();
        on_stack_[ref] = 1;
        for (uint64_t i = 0; i < count; ++i) {
          Value key = read_object(uint_at(start + i * ref_size_, ref_size_), depth + 1);
          if (key.is_nil())
            fail("dictionary key %llu of object %llu is nil", static_cast<unsigned long long>(i),
                 static_cast<unsigned long long>(ref));
          // All key references come first, then all value references. With 3 entries and 1-byte
          // references, the keys are at start + 0 to 2 and their values at start + 3 to 5.
          Value v = read_object(uint_at(start + (count + i) * ref_size_, ref_size_), depth + 1);
          dict.set(key, std::move(v));
        }
        on_stack_[ref] = 0;
        return dict;
      }
      default:
        return Value("Error : Unknown object type - " + std::to_string(kind));
    }
  }

  std::string_view buf_;
  int offset_size_ = 0, ref_size_ = 0;
  uint64_t num_objects_ = 0, table_pos_ = 0;
  std::vector<uint8_t> on_stack_;
  long objects_ = 0;
  uint64_t bytes_ = 0;
};

// ---------------------------------------------------------------------------------------
// XML form

// The text content of an element: its character data, entities decoded.
std::string text_of(const pugi::xml_node& n) {
  std::string s;
  for (pugi::xml_node c : n.children()) {
    // Text may be split over several nodes, so the pieces are joined: a<![CDATA[<b>]]> gives a<b>.
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) s += c.value();
  }
  return s;
}

bool has_element_children(const pugi::xml_node& n) {
  for (pugi::xml_node c : n.children()) {
    if (c.type() == pugi::node_element) return true;
  }
  return false;
}

Value read_element(const pugi::xml_node& n, int depth) {
  if (depth > max_depth) fail("elements nest deeper than %d", max_depth);
  std::string_view name = n.name();
  // Elements without child elements are handled by name or as a number. An empty dict or array
  // also lands here and, having no number in it, becomes nil.
  if (!has_element_children(n)) {
    std::string text = text_of(n);
    if (name == "string" || name == "date" || name == "data") {
      if (text.empty()) return Value();
      return Value(std::move(text));
    }
    if (name == "true") return Value(true);
    if (name == "false") return Value(false);
    // Covers integer and real alike, and any other leaf name: the text decides, not the element.
    // Text that spells no number gives nil.
    if (auto d = number_of_text(text)) return Value(*d);
    return Value();
  }
  if (name == "dict") {
    Value dict = Value::table();
    // A null node means that a key is expected next. Elements are paired by position, and the name
    // of the one in the key's place is not checked.
    pugi::xml_node key;
    for (pugi::xml_node c : n.children()) {
      if (c.type() != pugi::node_element) continue;
      if (!key) {
        key = c;
        continue;
      }
      std::string k = text_of(key);
      if (k.empty())
        fail("key element without text at offset %lld", static_cast<long long>(key.offset_debug()));
      dict.set(Value(std::move(k)), read_element(c, depth + 1));
      key = pugi::xml_node();
    }
    // A last key without a value is dropped if it has text; an empty one fails, as it does inside
    // a pair.
    if (key && text_of(key).empty()) {
      fail("key element without text at offset %lld", static_cast<long long>(key.offset_debug()));
    }
    return dict;
  }
  if (name == "array") {
    Value list = Value::table();
    double i = 1;
    for (pugi::xml_node c : n.children()) {
      if (c.type() != pugi::node_element) continue;
      list.set(Value(i), read_element(c, depth + 1));
      i += 1;
    }
    return list;
  }
  return Value();
}

Value read_xml(std::string_view buf) {
  pugi::xml_document doc;
  // The encoding is fixed as UTF-8 and not detected. The text that read_element keeps is copied
  // into Values, so nothing refers to doc after the return.
  pugi::xml_parse_result r =
      doc.load_buffer(buf.data(), buf.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!r) fail("%s at offset %lld", r.description(), static_cast<long long>(r.offset));
  pugi::xml_node plist = doc.child("plist");
  if (!plist) fail("no plist element");
  pugi::xml_node dict = plist.child("dict");
  // Only a dict is accepted directly under plist; an array there gives nil without an error.
  if (!dict) {
    log_.debug("plist element holds no dict");
    return Value();
  }
  return read_element(dict, 0);
}

// ---------------------------------------------------------------------------------------
// Writer

std::string number_text(double d) {
  char buf[64];
  // Keeps 14 significant digits, so whole numbers show no fraction: 3 is written as 3.
  std::snprintf(buf, sizeof buf, "%.14g", d);
  return buf;
}

std::string escape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    // These three are enough because the result is placed between tags and never inside an
    // attribute.
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void write_xml(std::string& out, const Value& t, int level,
               std::unordered_set<const Table*>& open) {
  std::string indent(level > 0 ? level : 0, '\t');
  switch (t.type()) {
    case Value::Type::Boolean:
      out += indent + (t.as_bool() ? "<true/>\n" : "<false/>\n");
      return;
    case Value::Type::Number:
      out += indent + "<real>" + number_text(t.as_number()) + "</real>\n";
      return;
    case Value::Type::String:
      out += indent + "<string>" + escape(t.as_string()) + "</string>\n";
      return;
    case Value::Type::Table:
      break;
    default:
      return;
  }
  const Table* tab = t.as_table().get();
  // open holds the tables from the outermost down to this one, so its size is the nesting depth. A
  // table met inside itself is logged and left out.
  if (open.count(tab) || static_cast<int>(open.size()) >= max_depth) {
    log_.error("table %s holds itself or nests too deep; not written again", t.describe());
    return;
  }
  open.insert(tab);
  // A table with a list part becomes an array, any other a dict, including an empty one. At level
  // 0 the table {a = 1} gives a dict line, the key and the real each behind one tab, and the
  // closing line.
  if (tab->length() > 0) {
    out += indent + "<array>\n";
    tab->for_each([&](const Value&, const Value& v) { write_xml(out, v, level + 1, open); });
    out += indent + "</array>\n";
  } else {
    out += indent + "<dict>\n";
    std::string inner(level + 1, '\t');
    tab->for_each([&](const Value& k, const Value& v) {
      std::string key;
      if (k.is_string())
        key = k.as_string();
      else if (k.is_number())
        key = number_text(k.as_number());
      else if (k.is_bool())
        key = k.as_bool() ? "true" : "false";
      else
        return;  // a table as a key has no text
      out += inner + "<key>" + escape(key) + "</key>\n";
      write_xml(out, v, level + 1, open);
    });
    out += indent + "</dict>\n";
  }
  // Removed on leaving, so a table used by two siblings is written in full both times.
  open.erase(tab);
}

}  // namespace

Value parse(std::string_view buffer) {
  // Six bytes are needed for the longest header compared below.
  if (buffer.size() < 6) {
    log_.error("Buffer is nil or too small");
    return Value();
  }
  try {
    // The version digits after bplist are not looked at. Both headers must start at the first
    // byte, so a blank line before the XML declaration makes the buffer unknown.
    if (buffer.substr(0, 6) == "bplist") return BinaryReader(buffer).read();
    if (buffer.substr(0, 5) == "<?xml") return read_xml(buffer);
  } catch (const std::exception& e) {
    // The readers' failures end here, so a caller sees nil both for a broken buffer and for one
    // that holds no value.
    log_.error("Error parsing buffer: %s", e.what());
    return Value();
  }
  log_.error("Unknown buffer header");
  return Value();
}

std::string to_xml(const Value& t, int level) {
  std::string out;
  // Starts empty for each call, so the depth limit counts from t and not from level, which only
  // sets the indentation.
  std::unordered_set<const Table*> open;
  write_xml(out, t, level, open);
  return out;
}

std::string to_plist(const Value& t) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n";
  // Written at level 0, so the top element lines up with the plist tags around it.
  out += to_xml(t, 0);
  out += "</plist>\n";
  return out;
}

}  // namespace zcore::plist
