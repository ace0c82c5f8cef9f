/*
 * Builds binary streams record by record and checks how they are parsed and then flattened. Bytes
 * writes the basic encodings, class_record and preamble make whole records from them, and the
 * tests join these into streams. parse turns a stream into a table with the records in order and a
 * library of objects by id; flatten then follows the references from one record and returns plain
 * nested values. Failures show as a nil result together with a message in the log, which
 * error_logged searches.
 */
#include "lib/zcore/dotnet_binary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/zcore/log.h"
#include "tests/support/expected_errors.h"

using zcore::Value;
namespace nrbf = zcore::dotnet_bfds;

namespace {

// Writes streams of the format piece by piece.
struct Bytes {
  std::string s;
  // Keeps only the low byte of v. Like the other writers it returns the object itself, so that
  // calls can be chained in stream order.
  Bytes& u8(int v) {
    s += static_cast<char>(v);
    return *this;
  }
  // Writes the lowest byte first: 42 becomes 2a 00 00 00. The detour through an unsigned value
  // gives negative numbers their two's complement bytes, so -1 is four times ff.
  Bytes& i32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) s += static_cast<char>((u >> (8 * i)) & 0xff);
    return *this;
  }
  // The length goes before the text in groups of seven bits, lowest first, with the high bit set
  // while more follow. A length of 200 is written as c8 01. The loop body runs at least once, so
  // an empty text still gets its length byte 0.
  Bytes& lp(const std::string& text) {
    size_t n = text.size();
    do {
      uint8_t b = n & 0x7f;
      n >>= 7;
      if (n) b |= 0x80;
      s += static_cast<char>(b);
    } while (n);
    s += text;
    return *this;
  }
  Bytes& raw(const std::string& more) {
    s += more;
    return *this;
  }
};

struct Member {
  std::string name;
  int type;           // binary type
  int info;           // primitive type for types 0 and 7
  std::string value;  // the encoded value
};

// A class record with members and types (type 5, or 4 for a system class).
std::string class_record(int id, const std::string& name, const std::vector<Member>& members,
                         int record_type = 5) {
  Bytes b;
  // The parts are grouped by kind, not by member: all names, all type bytes, the extra information
  // of those types that have some, then all values. Order matters because the stream has no other
  // markers. Type 3 adds a class name, type 4 a class name and library id, and types 0 and 7 a
  // primitive type.
  b.u8(record_type).i32(id).lp(name).i32(static_cast<int32_t>(members.size()));
  for (const Member& m : members) b.lp(m.name);
  for (const Member& m : members) b.u8(m.type);
  for (const Member& m : members) {
    if (m.type == 0 || m.type == 7) b.u8(m.info);
    if (m.type == 3) b.lp("System.Object");
    if (m.type == 4) b.lp("Kind").i32(2);
  }
  // Only record type 5 names its library; 2 is the id that preamble gives to the library record. A
  // system class goes straight on to the values.
  if (record_type == 5) b.i32(2);
  for (const Member& m : members) b.raw(m.value);
  return b.s;
}

// The header and the library record before the first class, so that its name stands at 0x2b
// as in the older edition's files.
std::string preamble() {
  // The header takes 1 + 4 * 4 = 17 bytes and the library record 1 + 4 + 1 + 15 = 21, together 38.
  // The type byte and id of the next record take 5 more, so its name starts at 43, which is 0x2b.
  // Another library name length would move it.
  Bytes b;
  b.u8(0).i32(1).i32(-1).i32(1).i32(0);
  b.u8(12).i32(2).lp("Assembly-CSharp");
  return b.s;
}

std::string i32(int32_t v) {
  return Bytes().i32(v).s;
}
// A reference is record type 9 followed by the id of the object it stands for, which may come
// later in the stream.
std::string ref(int id) {
  return Bytes().u8(9).i32(id).s;
}

bool error_logged(std::string_view text) {
  for (const std::string& m : zcore::log::last_log_msgs()) {
    if (m.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

TEST(DotnetBinary, ReadsAndFlattensASaveGame) {
  test_log::ExpectErrors expected({"dotnet_bfds.ERROR"});
  std::string long_text(200, 'z');
  // An enum value is a class record whose one member is value__; flattening must reduce it to the
  // bare number 3.
  std::string enum_rec = class_record(30, "Kind", {{"value__", 0, 8, i32(3)}});
  std::string stream = preamble();
  ASSERT_EQ(stream.size(), 38u);
  stream += class_record(1, "SaveGame",
                         {{"flag", 0, 1, "\x01"},
                          {"count", 0, 8, i32(42)},
                          {"title", 0, 18, Bytes().lp(long_text).s},
                          {"ratio", 0, 6, ""},  // doubles are not read: no bytes taken
                          {"letter", 0, 3, "Q"},
                          {"small", 0, 2, "\xfe"},
                          {"items", 5, 0, ref(10)},
                          {"kind", 4, 0, enum_rec},
                          {"after", 0, 8, i32(-7)}});
  // The element array: three nulls, then two objects.
  Bytes arr;
  // Array 10 announces five elements. Record 13 with count 3 stands for three nulls at once, so
  // only two objects need to follow.
  arr.u8(16).i32(10).i32(5).u8(13).u8(3);
  arr.raw(class_record(20, "Item", {{"n", 0, 8, i32(7)}}));
  // Record type 1 gives its own id, 21, and the id of an earlier object, 20, whose member layout
  // it shares. That is why only the value 8 follows, without names or types.
  arr.u8(1).i32(21).i32(20).raw(i32(8));
  stream += arr.s;
  stream += "\x0b";
  Value parsed = nrbf::parse(stream);
  ASSERT_TRUE(parsed.is_table());
  const Value& records = parsed["records"];
  // The five are header, library, class, array and end. Objects nested inside the class or the
  // array do not count as records of their own.
  ASSERT_EQ(records.length(), 5);
  EXPECT_EQ(records[1]["_type"], Value("SerializationHeaderRecord"));
  EXPECT_EQ(records[1]["HeaderId"], Value(-1));
  EXPECT_EQ(records[2]["LibraryName"], Value("Assembly-CSharp"));
  EXPECT_EQ(records[5]["_type"], Value("MessageEnd"));
  const Value& array = records[4];
  EXPECT_TRUE(array.at({"elements", 1}).is_nil());
  EXPECT_TRUE(array.at({"elements", 3}).is_nil());
  EXPECT_EQ(array.at({"elements", 4, "Name"}), Value("Item"));
  EXPECT_EQ(array.at({"elements", 5, "_type"}), Value("ClassWithId"));
  EXPECT_TRUE(error_logged("member value parsing not implemented for primitive type 6"));

  // The parsed table is passed along with the record because the items member holds only a
  // reference to id 10, which has to be looked up.
  Value save = nrbf::flatten(parsed, records[3]);
  ASSERT_TRUE(save.is_table());
  EXPECT_EQ(save["_type"], Value("ClassWithMemberAndTypes"));
  EXPECT_EQ(save["_name"], Value("SaveGame"));
  EXPECT_EQ(save["_id"], Value(1));
  EXPECT_EQ(save["flag"], Value(true));
  EXPECT_EQ(save["count"], Value(42));
  EXPECT_EQ(save["title"], Value(long_text));
  EXPECT_TRUE(save["ratio"].is_nil());
  EXPECT_EQ(save["letter"], Value("Q"));
  // The byte fe is read without a sign, so it is 254 and not -2.
  EXPECT_EQ(save["small"], Value(254));
  EXPECT_EQ(save["kind"], Value(3));
  EXPECT_EQ(save["after"], Value(-7));
  const Value& items = save["items"];
  // Flattening drops the three nulls and closes the gap: elements 4 and 5 of the array become
  // items 1 and 2.
  ASSERT_EQ(items.length(), 2);
  EXPECT_EQ(items[1]["n"], Value(7));
  EXPECT_EQ(items[2]["n"], Value(8));
  EXPECT_EQ(items["_type"], Value("ArraySingleObject"));
}

TEST(DotnetBinary, ArrayListsFlattenToTheirElements) {
  std::string stream = preamble();
  stream += class_record(1, "SaveGame",
                         {{"list", 4, 0,
                           class_record(5, "System.Collections.ArrayList",
                                        {{"_size", 0, 8, i32(1)}, {"_items", 5, 0, ref(6)}}, 4)}});
  // The array with id 6 that _items refers to comes only after the class that uses it.
  stream += Bytes().u8(16).i32(6).i32(1).s + class_record(7, "Item", {{"n", 0, 8, i32(9)}});
  stream += "\x0b";
  Value parsed = nrbf::parse(stream);
  ASSERT_TRUE(parsed.is_table());
  Value save = nrbf::flatten(parsed, parsed["records"][3]);
  ASSERT_TRUE(save.is_table());
  // The list's own members _size and _items are gone: index 1 leads straight to the first element.
  EXPECT_EQ(save.at({"list", 1, "n"}), Value(9));
  // The library is indexed by object id, so the list is found under 5 although it was nested
  // inside another record.
  EXPECT_EQ(parsed.at({"library", 5, "_type"}), Value("SystemClassWithMemberAndTypes"));
}

TEST(DotnetBinary, StreamsEndWhereTheyStop) {
  test_log::ExpectErrors expected({"dotnet_bfds.ERROR"});
  std::string base = preamble() + class_record(1, "SaveGame", {{"n", 0, 8, i32(1)}});
  // No end-of-message record: the records read so far.
  Value parsed = nrbf::parse(base);
  ASSERT_TRUE(parsed.is_table());
  EXPECT_EQ(parsed["records"].length(), 3);
  // A record type that is not read stops the stream there.
  parsed = nrbf::parse(base + "\x07" + "trailing junk");
  ASSERT_TRUE(parsed.is_table());
  EXPECT_EQ(parsed["records"].length(), 3);
  EXPECT_TRUE(error_logged("ReadRecord not implemented for type 7"));
  // An unknown type stops too.
  parsed = nrbf::parse(base + "\x63");
  ASSERT_TRUE(parsed.is_table());
  EXPECT_EQ(parsed["records"].length(), 3);
}

TEST(DotnetBinary, BadStreamsAreRefused) {
  test_log::ExpectErrors expected({"dotnet_bfds.ERROR"});
  std::string pre = preamble();
  std::string deep = class_record(1, "SaveGame", {{"n", 0, 8, i32(1)}});
  std::string nested = class_record(999, "Leaf", {{"n", 0, 8, i32(1)}});
  // Each round wraps the record so far into another class, which takes the nesting past max_depth.
  for (int i = 0; i < nrbf::max_depth + 5; ++i)
    nested = class_record(100 + i, "Node", {{"c", 4, 0, nested}});
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"15 bytes", std::string(15, 'a'), "Buffer is nil or too small"},
      {"other class", pre + class_record(1, "SaveGamX", {}),
       "check_str at 0x2b is not SaveGame: SaveGamX"},
      {"short of the check", pre.substr(0, 30), "Error parsing buffer: "},
      {"unknown metadata", pre + class_record(1, "SaveGame", {}) + Bytes().u8(1).i32(2).i32(99).s,
       "No class in _library matches MetadataId 99"},
      {"bad length prefix", pre + Bytes().u8(5).i32(1).s + "\x88\x88\x88\x88\x88\x01",
       "Invalid LengthPrefixedString at offset 43"},
      {"wrong member reference", pre + class_record(1, "SaveGame", {{"r", 3, 0, "\x0b"}}),
       "MemberReference has wrong RecordTypeEnum"},
      {"truncated", (pre + deep).substr(0, pre.size() + deep.size() - 2), "outside the buffer"},
      {"huge text", pre + class_record(1, "SaveGame", {{"t", 0, 18, "\xff\xff\xff\xff\x0f"}}),
       "outside the buffer"},
      {"negative count", pre + Bytes().u8(5).i32(1).lp("SaveGame").i32(-5).s,
       "negative member count"},
      {"deep nesting", pre + class_record(1, "SaveGame", {{"c", 4, 0, nested}}), "nest deeper"},
      {"nested unknown record", pre + class_record(1, "SaveGame", {{"c", 4, 0, "\x63"}}),
       "unknown record type 99"},
  };
  for (const Case& c : cases) {
    // Unlike a stream that merely stops between records, these give nothing at all, not even the
    // records read before the error. The same unknown type 99 that ends a stream quietly at the
    // top level is an error inside a member.
    EXPECT_TRUE(nrbf::parse(c.bytes).is_nil()) << c.what;
    EXPECT_TRUE(error_logged(c.message))
        << c.what << ": "
        << (zcore::log::last_log_msgs().empty() ? std::string("no error")
                                                : zcore::log::last_log_msgs().front());
  }
}

TEST(DotnetBinary, FlatteningFailures) {
  test_log::ExpectErrors expected({"dotnet_bfds.ERROR"});
  // Member self leads to array 10, whose single element refers to 10 again, so following the
  // references would never end by itself.
  std::string stream =
      preamble() + class_record(1, "SaveGame", {{"self", 5, 0, ref(10)}, {"gone", 3, 0, ref(77)}});
  stream += Bytes().u8(16).i32(10).i32(1).s + ref(10);  // an array whose element is itself
  stream += "\x0b";
  Value parsed = nrbf::parse(stream);
  ASSERT_TRUE(parsed.is_table());
  EXPECT_TRUE(nrbf::flatten(parsed, parsed["records"][3]).is_nil());
  EXPECT_TRUE(error_logged("Error flattening object: "));

  std::string dangling =
      preamble() + class_record(1, "SaveGame", {{"gone", 3, 0, ref(77)}}) + "\x0b";
  // Parsing does not look up references, so an id without an object passes here and fails only
  // when flattened.
  parsed = nrbf::parse(dangling);
  ASSERT_TRUE(parsed.is_table());
  EXPECT_TRUE(nrbf::flatten(parsed, parsed["records"][3]).is_nil());
  EXPECT_TRUE(error_logged("no object registered under id 77"));

  // A library record has no flat form.
  EXPECT_TRUE(nrbf::flatten(parsed, parsed["records"][2]).is_nil());
  EXPECT_TRUE(error_logged("flattening of record type BinaryLibrary not implemented"));
}
