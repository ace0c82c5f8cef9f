/*
 * Exercises a property list reader that takes binary and XML input through one parse call, and a
 * writer that produces XML. Binary inputs are put together by a small builder, which makes it easy
 * to produce damaged ones: cycles, dangling references, false counts. A refused input gives nil
 * and a logged message, so those tests check both. The writer tests compare exact fragments and
 * feed the output back to the parser.
 */
#include "lib/zcore/plist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lib/zcore/log.h"
#include "tests/support/expected_errors.h"
#include "tests/support/log_lines.h"

using zcore::Value;
namespace plist = zcore::plist;

namespace {

// Builds binary property lists object by object: each object is its encoded bytes; build()
// lays out header, objects, offset table and trailer.
class Bplist {
 public:
  // The returned index is the number by which other objects refer to this one. The root is
  // normally added first, because build takes object 0 as the top by default.
  int add(std::string bytes) {
    objects_.push_back(std::move(bytes));
    return static_cast<int>(objects_.size()) - 1;
  }
  // The sizes go into the trailer as given. References were encoded earlier, when their object was
  // added, so ref_size has to match the size used there, and offset_size has to be wide enough for
  // the largest offset.
  std::string build(uint64_t top = 0, int offset_size = 1, int ref_size = 1) const {
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    for (const std::string& o : objects_) {
      // Taken before the bytes are appended, so the first object gets 8, the length of the header.
      offsets.push_back(out.size());
      out += o;
    }
    uint64_t table = out.size();
    for (uint64_t off : offsets) out += be(off, offset_size);
    // The trailer is 32 bytes: six unused, two one-byte sizes, then object count, top object and
    // table position at eight bytes each. The reader finds it from the end of the buffer.
    out += std::string(6, '\0');
    out += static_cast<char>(offset_size);
    out += static_cast<char>(ref_size);
    out += be(objects_.size(), 8);
    out += be(top, 8);
    out += be(table, 8);
    return out;
  }
  // Writes the low n bytes of v, most significant first. For 0x1234 and n = 2, the loop stores
  // 0x34 in the last byte and then 0x12 before it. Higher bytes are dropped.
  static std::string be(uint64_t v, int n) {
    std::string s(n, '\0');
    for (int i = n - 1; i >= 0; --i, v >>= 8) s[i] = static_cast<char>(v & 0xff);
    return s;
  }
  // Lengths below 15 fit in the low half of the marker. From 15 on the marker is 0x5f and a
  // one-byte integer follows, so 200 becomes 5f 10 c8; that form holds up to 255.
  static std::string ascii(const std::string& s) {
    if (s.size() < 15) return std::string(1, static_cast<char>(0x50 | s.size())) + s;
    return "\x5f\x10" + be(s.size(), 1) + s;
  }
  static std::string int1(uint8_t v) { return "\x10" + be(v, 1); }
  // The kind goes in the high half of the marker and the count in the low half, with 15 meaning
  // that a two-byte count follows. An array (kind 10) of one reference to object 1 is a1 01; with
  // 128 references it starts af 11 00 80.
  static std::string refs(int marker_kind, std::vector<int> r, int ref_size = 1) {
    std::string s(1, static_cast<char>((marker_kind << 4) | (r.size() < 15 ? r.size() : 15)));
    if (r.size() >= 15) s += "\x11" + be(r.size(), 2);
    for (int x : r) s += be(x, ref_size);
    return s;
  }
  // Key references come first, then the values in the same order. There must be as many values as
  // keys, and fewer than 15 references in all, since a longer list would get a separate count
  // holding the total.
  static std::string dict(std::vector<int> keys, std::vector<int> values) {
    std::vector<int> all = keys;
    all.insert(all.end(), values.begin(), values.end());
    std::string s = refs(13, all);
    // The marker from refs counts keys and values together, while a dictionary stores the number
    // of pairs: four pairs give d8, corrected here to d4.
    s[0] = static_cast<char>(0xd0 | keys.size());
    return s;
  }

 private:
  // The position in this list is the object number used in references and in the offset table.
  std::vector<std::string> objects_;
};

using test_support::last_error_has;

}  // namespace

TEST(PlistBinary, IntegersAreUnsignedExceptEightBytes) {
  Bplist c;
  // Keys sit at the odd object numbers and values at the even ones, in the order added below.
  c.add(Bplist::dict({1, 3, 5, 7}, {2, 4, 6, 8}));
  for (auto s :
       {Bplist::ascii("small"), Bplist::int1(200), Bplist::ascii("minus"),
        "\x13" + std::string(8, '\xff'), Bplist::ascii("short"), std::string("\x11\xff\xfe"),
        Bplist::ascii("word"), std::string("\x12\xff\xff\xff\xff")}) {
    c.add(s);
  }
  Value v = plist::parse(c.build());
  ASSERT_TRUE(v.is_table());
  EXPECT_EQ(v["small"], Value(200));
  // Eight bytes of ff are read as signed and give -1, whereas four bytes of ff give 4294967295.
  EXPECT_EQ(v["minus"], Value(-1));
  EXPECT_EQ(v["short"], Value(65534));
  EXPECT_EQ(v["word"], Value(4294967295.0));
}

TEST(PlistBinary, OneByteReferencesAreUnsigned) {
  std::vector<int> r;
  // These numbers have the top bit set in one byte; read as signed, 128 would become -128 and
  // point at no object.
  for (int i = 128; i < 256; ++i) r.push_back(i);
  Bplist c;
  c.add(Bplist::refs(10, r));
  for (int i = 1; i < 256; ++i) c.add(Bplist::int1(static_cast<uint8_t>(i)));
  // Offsets need two bytes: the integers start at 140 and the last one lies at 648. References
  // still fit in one.
  Value v = plist::parse(c.build(0, 2, 1));
  ASSERT_TRUE(v.is_table());
  ASSERT_EQ(v.length(), 128);
  EXPECT_EQ(v[1], Value(128));
  EXPECT_EQ(v[128], Value(255));
}

TEST(PlistBinary, ScalarKinds) {
  test_log::ExpectErrors expected({"zcore.plist.ERROR"});
  float f = 1.5f;
  uint32_t fb;
  // Copies the bit pattern into an integer, so that the builder can write it most significant byte
  // first whatever the host's byte order.
  std::memcpy(&fb, &f, 4);
  double d = -2.25;
  uint64_t db;
  std::memcpy(&db, &d, 8);
  double nan = std::nan("");
  uint64_t nb;
  std::memcpy(&nb, &nan, 8);
  std::string long_text(200, 'x');
  // Unsupported sizes, such as a real of 2 bytes or an integer of 16, read as 0, and unknown kinds
  // as a descriptive text, so one odd object does not spoil the whole list. Identifiers are plain
  // big-endian numbers: 01 02 is 258. Inputs with zero bytes carry explicit lengths.
  struct Case {
    const char* what;
    std::string bytes;
    Value expect;
  } cases[] = {
      {"false", "\x08", Value(false)},
      {"true", "\x09", Value(true)},
      {"single", "\x22" + Bplist::be(fb, 4), Value(1.5)},
      {"double", "\x23" + Bplist::be(db, 8), Value(-2.25)},
      {"real of 2 bytes", std::string("\x21\x00\x01", 3), Value(0)},
      {"date", "\x33" + Bplist::be(db, 8), Value(-2.25)},
      {"date of odd detail", "\x30" + Bplist::be(db, 8), Value(-2.25)},
      {"data", std::string("\x43\x00\x01\x02", 4), Value(std::string("\x00\x01\x02", 3))},
      {"text of 200 bytes", Bplist::ascii(long_text), Value(long_text)},
      {"utf-16 stays raw", std::string("\x62\x00h\x00i", 5), Value(std::string("\x00h\x00i", 4))},
      {"identifier", "\x81\x01\x02", Value(258)},
      {"identifier of 3 bytes", "\x82\x01\x02\x03", Value(0)},
      {"integer of 16 bytes", "\x14" + std::string(16, '\1'), Value(0)},
      {"set", "\xc1\x00", Value("TODO: Sets not implemented")},
      {"kind 7", "\x70", Value("Error : Unknown object type - 7")},
      {"kind 15", "\xf0", Value("Error : Unknown object type - 15")},
      {"kind 0 detail 3", "\x03", Value("Error : Unknown object type - 0")},
  };
  for (const Case& c : cases) {
    Bplist b;
    // The scalar is wrapped in a one-element array and is found at index 1.
    b.add(Bplist::refs(10, {1}));
    b.add(c.bytes);
    Value v = plist::parse(b.build());
    ASSERT_TRUE(v.is_table()) << c.what;
    EXPECT_TRUE(zcore::deep_equal(v[1], c.expect)) << c.what << ": " << v[1].describe();
  }
  Bplist b;
  b.add(Bplist::refs(10, {1}));
  b.add("\x23" + Bplist::be(nb, 8));
  Value v = plist::parse(b.build());
  // NaN is kept out of the table above, because a deep comparison with itself would not hold.
  EXPECT_TRUE(v[1].is_number() && std::isnan(v[1].as_number()));
}

TEST(PlistBinary, NullsLeaveGapsAndSharedObjectsReadTwice) {
  Bplist b;
  // The root array refers to object 3 twice, and object 2 is a null.
  int arr = b.add(Bplist::refs(10, {1, 2, 3, 3}));
  (void)arr;
  b.add(Bplist::int1(7));
  // Built by count, since a literal holding one zero byte would make an empty string.
  b.add(std::string(1, '\0'));
  b.add(Bplist::dict({4}, {5}));
  b.add(Bplist::ascii("k"));
  b.add(Bplist::int1(1));
  Value v = plist::parse(b.build());
  ASSERT_TRUE(v.is_table());
  EXPECT_EQ(v[1], Value(7));
  // The null takes up its index, so the dictionaries after it stay at 3 and 4 and do not move
  // down.
  EXPECT_TRUE(v[2].is_nil());
  ASSERT_TRUE(v[3].is_table());
  EXPECT_TRUE(zcore::deep_equal(v[3], v[4]));
  EXPECT_NE(v[3], v[4]);  // read anew, not shared
}

TEST(PlistBinary, MalformedListsAreRefused) {
  test_log::ExpectErrors expected({"zcore.plist.ERROR"});
  Bplist cyclic;
  // Object 0 is an array whose one element is object 0.
  cyclic.add(Bplist::refs(10, {0}));
  Bplist dangling;
  // Reference 5 points past the end of a list with one object.
  dangling.add(Bplist::refs(10, {5}));
  Bplist nil_key;
  // The null serves as key and value; the key is what gets the list refused.
  nil_key.add(Bplist::dict({1}, {1}));
  nil_key.add(std::string(1, '\0'));
  Bplist short_text;
  short_text.add(Bplist::refs(10, {1}));
  // The marker announces 255 bytes and three follow. The literal is split because a, b and c are
  // hex digits and would be taken into the escape.
  short_text.add(
      "\x5f\x10\xff"
      "abc");
  // A chain of arrays nested past the limit.
  Bplist deep;
  // References are two bytes wide, matching the sizes passed to build below, so that the chain is
  // not held to 256 objects.
  for (int i = 0; i < plist::max_depth + 10; ++i) deep.add(Bplist::refs(10, {i + 1}, 2));
  deep.add(Bplist::int1(1));
  // Every array references the next one twice: 2^40 reads if followed.
  Bplist laughs;
  // The input is small and has neither a cycle nor excessive depth, so it takes a limit on the
  // number of objects read to stop it.
  for (int i = 0; i < 40; ++i) laughs.add(Bplist::refs(10, {i + 1, i + 1}));
  laughs.add(Bplist::int1(1));
  // Complete in header, table and trailer, and wrong only in its text length. The truncated case
  // reuses it: 50 bytes less 20 leaves 30, fewer than the trailer needs, though the header is
  // still recognized.
  std::string good = short_text.build();
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"too small", "bpli", "Buffer is nil or too small"},
      {"unknown header", "hello world", "Unknown buffer header"},
      {"blank before xml", " <?xml version=\"1.0\"?><plist/>", "Unknown buffer header"},
      {"bom before xml", "\xef\xbb\xbf<?xml version=\"1.0\"?><plist/>", "Unknown buffer header"},
      {"no trailer", "bplist00abc", "Error parsing buffer: "},
      {"cycle", cyclic.build(), "references itself"},
      {"reference without entry", dangling.build(), "start_pos is nil for table_offset:5"},
      {"nil key", nil_key.build(), "Error parsing buffer: dictionary key"},
      {"text past the end", good, "outside the buffer"},
      {"deep nesting", deep.build(0, 2, 2), "nest deeper"},
      {"exponential references", laughs.build(), "more than"},
      {"truncated", good.substr(0, good.size() - 20), "Error parsing buffer: "},
  };
  for (const Case& c : cases) {
    Value v = plist::parse(c.bytes);
    EXPECT_TRUE(v.is_nil()) << c.what;
    EXPECT_TRUE(last_error_has(c.message))
        << c.what << ": "
        << (zcore::log::last_log_msgs().empty() ? std::string("no error")
                                                : zcore::log::last_log_msgs().front());
  }
}

TEST(PlistBinary, HugeCountsAndOffsetsAreRefused) {
  test_log::ExpectErrors expected({"zcore.plist.ERROR"});
  // Offset table claiming 2^60 objects, array claiming 2^40 elements.
  std::string trailer = std::string(6, '\0') + "\x01\x01" + Bplist::be(1ULL << 60, 8) +
                        Bplist::be(0, 8) + Bplist::be(8, 8);
  // The whole input is 41 bytes, so an offset table of 2^60 entries cannot lie inside it.
  EXPECT_TRUE(plist::parse("bplist00\x08" + trailer).is_nil());
  EXPECT_TRUE(last_error_has("offset table"));
  Bplist b;
  // Marker af says that a count follows, and 13 introduces it as an eight-byte integer. Here the
  // offset table is sound and the array itself claims too much.
  b.add("\xaf\x13" + Bplist::be(1ULL << 40, 8));
  EXPECT_TRUE(plist::parse(b.build()).is_nil());
  EXPECT_TRUE(last_error_has("outside the buffer"));
}

TEST(PlistXml, ElementsReadByTheirNames) {
  std::string doc = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>int</key><integer>42</integer>
  <key>str</key><string>42</string>
  <key>real</key><real>-0.5e1</real>
  <key>hex</key><integer>0x10</integer>
  <key>bad</key><integer>12abc</integer>
  <key>inf</key><real>inf</real>
  <key>empty_dict</key><dict/>
  <key>empty_str</key><string></string>
  <key>blank</key><string>   </string>
  <key>yes</key><true/>
  <key>no</key><false/>
  <key>when</key><date>2011-05-06T10:00:00Z</date>
  <key>blob</key><data>AAEC</data>
  <key>amp &amp; co</key><string>a &lt;b&gt; &amp; c</string>
  <key>list</key><array><integer>1</integer><string></string><integer>3</integer></array>
  <key>nested</key><dict><key>slot_0</key><dict><key>gems</key><integer>5</integer></dict></dict>
  <key>other</key><foo><bar>1</bar></foo>
</dict>
</plist>)";
  // The same entry point as for binary lists; the start of the buffer selects the format.
  Value v = plist::parse(doc);
  ASSERT_TRUE(v.is_table());
  EXPECT_EQ(v["int"], Value(42));
  // The element name decides the type, so 42 in a string element stays text.
  EXPECT_EQ(v["str"], Value("42"));
  EXPECT_EQ(v["real"], Value(-5));
  EXPECT_EQ(v["hex"], Value(16));
  // The whole text has to be a number; the leading 12 is not taken on its own.
  EXPECT_TRUE(v["bad"].is_nil());
  EXPECT_TRUE(v["inf"].is_nil());
  // Empty dictionaries and strings read as nil, so a caller cannot tell them from a missing key.
  EXPECT_TRUE(v["empty_dict"].is_nil());
  EXPECT_TRUE(v["empty_str"].is_nil());
  EXPECT_TRUE(v["blank"].is_nil());  // white space only is no content
  EXPECT_EQ(v["yes"], Value(true));
  EXPECT_EQ(v["no"], Value(false));
  EXPECT_EQ(v["when"], Value("2011-05-06T10:00:00Z"));
  // Data elements keep their Base64 text and are not decoded to bytes, unlike data in binary
  // lists.
  EXPECT_EQ(v["blob"], Value("AAEC"));
  // Entities are resolved in keys as well as in values.
  EXPECT_EQ(v["amp & co"], Value("a <b> & c"));
  EXPECT_EQ(v["list"][1], Value(1));
  // The empty string leaves a gap, and the 3 after it keeps its position.
  EXPECT_TRUE(v["list"][2].is_nil());
  EXPECT_EQ(v["list"][3], Value(3));
  EXPECT_EQ(v.at({"nested", "slot_0", "gems"}), Value(5));
  EXPECT_TRUE(v["other"].is_nil());
}

TEST(PlistXml, DocumentShapes) {
  test_log::ExpectErrors expected({"zcore.plist.ERROR"});
  struct Case {
    const char* what;
    std::string doc;
    bool nil;
    const char* message;  // expected error, or nullptr
  } cases[] = {
      {"array at the top",
       "<?xml version=\"1.0\"?><plist><array><integer>1</integer></array></plist>", true, nullptr},
      {"no plist element", "<?xml version=\"1.0\"?><dict><key>a</key><true/></dict>", true,
       "Error parsing buffer: no plist element"},
      {"malformed", "<?xml version=\"1.0\"?><plist><dict><key>a</key>", true,
       "Error parsing buffer: "},
      {"key without text", "<?xml version=\"1.0\"?><plist><dict><key></key><true/></dict></plist>",
       true, "key element without text"},
      {"minimal", "<?xml version=\"1.0\"?><plist><dict><key>a</key><true/></dict></plist>", false,
       nullptr},
  };
  for (const Case& c : cases) {
    Value v = plist::parse(c.doc);
    EXPECT_EQ(v.is_nil(), c.nil) << c.what;
    // Without a message the log is not examined, so the array case shows a nil result but does not
    // prove that nothing was logged.
    if (c.message) {
      EXPECT_TRUE(last_error_has(c.message)) << c.what;
    }
  }
  // Opening and closing tags balance, so the document is well formed and depth is the one reason
  // to refuse it.
  std::string deep = "<?xml version=\"1.0\"?><plist><dict>";
  for (int i = 0; i < plist::max_depth + 5; ++i) deep += "<key>k</key><dict>";
  deep += "<key>k</key><true/>";
  for (int i = 0; i < plist::max_depth + 5; ++i) deep += "</dict>";
  deep += "</dict></plist>";
  EXPECT_TRUE(plist::parse(deep).is_nil());
  EXPECT_TRUE(last_error_has("nest deeper"));
}

TEST(PlistWriter, WritesXmlThatReadsBack) {
  Value t = Value::table();
  t.set("name", "a&b");
  t.set("count", 3);
  t.set("ratio", 0.5);
  t.set("on", true);
  t.set("list", Value::list({1, "two", false}));
  Value inner = Value::table();
  // Chosen to survive fourteen-digit formatting exactly, as is 0.5 above; a third would come back
  // changed and fail the final comparison.
  inner.set("x", 1e15);
  t.set("inner", inner);
  std::string text = plist::to_plist(t);
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC "
                       "\"-//Apple//DTD PLIST 1.0//EN\" ",
                       0),
            0u);
  EXPECT_NE(text.find("\n<plist version=\"1.0\">\n<dict>\n"), std::string::npos);
  EXPECT_NE(text.find("\t<string>a&amp;b</string>\n"), std::string::npos);
  // A whole number is written as a real as well. Reading gives the same number either way.
  EXPECT_NE(text.find("\t<real>3</real>\n"), std::string::npos);
  EXPECT_NE(text.find("\t\t<real>1e+15</real>\n"), std::string::npos);
  // The two closing lines are 8 and 9 characters with their newlines, 17 together.
  EXPECT_EQ(text.substr(text.size() - 17), "</dict>\n</plist>\n");
  Value back = plist::parse(text);
  EXPECT_TRUE(zcore::deep_equal(back, t)) << text;
}

TEST(PlistWriter, ElementForms) {
  test_log::ExpectErrors expected({"zcore.plist.ERROR"});
  // The second argument is the indentation depth in tabs.
  EXPECT_EQ(plist::to_xml(Value(true), 1), "\t<true/>\n");
  EXPECT_EQ(plist::to_xml(Value(1.0 / 3), 0), "<real>0.33333333333333</real>\n");
  // Nil has no element of its own and gives no output at all.
  EXPECT_EQ(plist::to_xml(Value(), 0), "");
  // A table without entries could be a list or a map; it is written as a dictionary.
  EXPECT_EQ(plist::to_xml(Value::table(), 0), "<dict>\n</dict>\n");
  Value mixed = Value::list({"a"});
  // The value b stays in the array as a second element; what is lost is its name.
  mixed.set("k", "b");  // keys beyond the list are dropped in an array
  EXPECT_EQ(plist::to_xml(mixed, 0),
            "<array>\n\t<string>a</string>\n\t<string>b</string>\n</array>\n");
  Value self = Value::table();
  self.set("me", self);
  // The writer stops at a table it is already inside, so the key appears without a value and the
  // recursion ends.
  EXPECT_EQ(plist::to_xml(self, 0), "<dict>\n\t<key>me</key>\n</dict>\n");
  // Done after writing, since the self reference is the case under test.
  zcore::break_cycles(self);
}
