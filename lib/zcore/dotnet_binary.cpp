/*
 * Decodes a .NET binary serialization stream into tables, then reduces those tables to plain
 * nested data. Parsing walks the buffer with one offset that the read functions advance,
 * collecting the top-level records and two indexes keyed by object id, one of class layouts and
 * one of objects that references can point to. Flattening needs that whole result as its stream,
 * since it looks up layouts and references there while following a target record. Failures in
 * either step are thrown internally and stop at the two public functions, which log them and
 * return nil; with raise_errors set, parsing rethrows them instead.
 */
#include "lib/zcore/dotnet_binary.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "lib/zcore/log.h"

namespace zcore::dotnet_bfds {

namespace {

Logger& log_ = log::root().child("dotnet_bfds");

struct ReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Falls back to the bare format text when formatting gives no result, so a bad format still ends
// in a ReadError. Being [[noreturn]], it lets callers carry on as if the checked condition held.
template <typename... Args>
[[noreturn]] void fail(std::string_view fmt, const Args&... args) {
  auto text = checked_sprintf(fmt, args...);
  throw ReadError(text ? *text : std::string(fmt));
}

// Record types of the format that this reader knows.
enum RecordType : int {
  SERIALIZATION_HEADER = 0,
  CLASS_WITH_ID = 1,
  SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES = 4,
  CLASS_WITH_MEMBERS_AND_TYPES = 5,
  MEMBER_REFERENCE = 9,
  MESSAGE_END = 11,
  BINARY_LIBRARY = 12,
  OBJECT_NULL_MULTIPLE_256 = 13,
  ARRAY_SINGLE_OBJECT = 16,
};

// Record types that read_record reports as not implemented, returning nil. Types outside both this
// list and RecordType are treated as unknown: quiet at the top level, an exception when nested.
bool is_unread_type(int t) {
  switch (t) {
    case 2:
    case 3:
    case 6:
    case 7:
    case 8:
    case 10:
    case 14:
    case 15:
    case 17:
    case 21:
    case 22:
      return true;
    default:
      return false;
  }
}

// Member value reads allowed in one parse: a class with many members laid out again by many
// small records would otherwise cost far more than the size of the stream.
constexpr long max_member_reads = 1L << 22;

// Holds a view of the caller's buffer, so the buffer must outlive the Reader; strings are copied
// out as they are read. One Reader serves one parse, because the indexes and the member counter
// build up over the whole stream.
class Reader {
 public:
  explicit Reader(std::string_view buf) : buf_(buf) {}

  Value parse() {
    // The first class name stands at a fixed place in the older edition's save files.
    size_t at = 0x2b;
    // Uses its own offset, so the check consumes nothing and the records are still read from byte
    // 0. A different name is logged and gives nil without an exception, whatever raise_errors
    // says.
    std::string check = read_lp_string(at);
    if (check != "SaveGame") {
      log_.error("check_str at 0x2b is not SaveGame: %s", check);
      return Value();
    }
    Value records = Value::table();
    size_t pos = 0;
    while (pos < buf_.size()) {
      size_t start = pos;
      Value rec = read_record(pos, 0, true);
      // Nil means a record type that cannot be read. The loop ends, but the records gathered so
      // far are still returned.
      if (rec.is_nil()) {
        log_.debug("record read is null at offset %d", static_cast<long long>(start));
        break;
      }
      records.push(rec);
      log_.debug("last record: %s", rec["_type"].string_or("?"));
      // The end record is itself kept in the list, and bytes after it are not read.
      if (rec["_type"] == Value("MessageEnd")) break;
    }
    Value out = Value::table();
    out.set("records", records);
    out.set("library", library_);
    out.set("object_index", object_index_);
    return out;
  }

 private:
  void need(size_t pos, uint64_t n) const {
    // The first test must come first: it keeps the subtraction from wrapping. Comparing n with the
    // bytes left, instead of adding it to pos, means a huge n cannot overflow.
    if (pos > buf_.size() || n > buf_.size() - pos) {
      fail("read of %llu bytes outside the buffer at offset %llu",
           static_cast<unsigned long long>(n), static_cast<unsigned long long>(pos));
    }
  }
  uint8_t u8(size_t& pos) {
    need(pos, 1);
    return static_cast<uint8_t>(buf_[pos++]);
  }
  int32_t i32(size_t& pos) {
    need(pos, 4);
    uint32_t v = 0;
    // Builds the number from the highest byte down, so the stream is read as little-endian on any
    // host: bytes 01 02 00 00 give 0x201, which is 513. Unsigned arithmetic keeps the shifts well
    // defined before the cast to signed.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(buf_[pos + i]);
    pos += 4;
    return static_cast<int32_t>(v);
  }
  float f32(size_t& pos) {
    uint32_t bits = static_cast<uint32_t>(i32(pos));
    float f;
    // Copying the bits reinterprets them as a float without breaking the aliasing rules.
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // The length comes first, seven bits per byte with the lowest group first, and a set high bit
  // means another byte follows. Bytes 0x85 0x01 give 5 + (1 << 7) = 133. At most five length bytes
  // are accepted, so the shift stays within 28 and the length fits easily in 64 bits.
  std::string read_lp_string(size_t& pos) {
    size_t start = pos;
    uint64_t len = 0;
    for (int i = 0;; ++i) {
      if (i == 5)
        fail("Invalid LengthPrefixedString at offset %llu", static_cast<unsigned long long>(start));
      uint8_t b = u8(pos);
      len |= static_cast<uint64_t>(b & 0x7f) << (7 * i);
      if (!(b & 0x80)) break;
    }
    // Checked before the string is made, so a false length fails here instead of being cut short
    // by substr.
    need(pos, len);
    std::string s(buf_.substr(pos, len));
    pos += len;
    return s;
  }

  void count_member_read() {
    if (++member_reads_ > max_member_reads) fail("more than %ld member values", max_member_reads);
  }

  // Consumes the record type byte itself instead of going through read_record, as a member of this
  // kind must be a reference. Any other type ends the parse.
  Value read_member_reference(size_t& pos) {
    size_t start = pos;
    uint8_t t = u8(pos);
    if (t != MEMBER_REFERENCE) {
      log_.error("MemberReference has wrong RecordTypeEnum at offset %d",
                 static_cast<long long>(start));
      fail("member reference of record type %d at offset %llu", t,
           static_cast<unsigned long long>(start));
    }
    Value rec = Value::table();
    rec.set("_type", "MemberReference");
    rec.set("IdRef", i32(pos));
    return rec;
  }

  // The values of a class's members, laid out by its member types and their information.
  Value read_member_values(size_t& pos, const Value& cls, int depth) {
    // The values carry no types of their own, so cls supplies the layout: the record itself for a
    // full class, or an earlier class from library_ for a ClassWithId. Indexes start at 1 and line
    // up with MemberNames.
    Value values = Value::table();
    int count = cls["MemberCount"].int_or(0);
    const Value& types = cls["BinaryTypeEnums"];
    const Value& infos = cls["member_infos"];
    for (int i = 1; i <= count; ++i) {
      count_member_read();
      int type = types[i].int_or(-1);
      Value v;
      switch (type) {
        case 0: {
          int prim = infos[i].int_or(-1);
          switch (prim) {
            case 1:
              v = Value(u8(pos) == 1);
              break;
            case 2:
              v = Value(static_cast<int>(u8(pos)));
              break;
            case 3:
              v = Value(std::string(1, static_cast<char>(u8(pos))));
              break;
            case 8:
              v = Value(static_cast<int>(i32(pos)));
              break;
            case 11:
              v = Value(static_cast<double>(f32(pos)));
              break;
            // This primitive takes no bytes from the stream, and the value stays nil.
            case 17:
              break;
            case 18:
              v = Value(read_lp_string(pos));
              break;
            default:
              log_.error("member value parsing not implemented for primitive type %d at offset %d",
                         prim, static_cast<long long>(pos));
          }
          break;
        }
        case 3:
        case 5:
          v = read_member_reference(pos);
          break;
        case 4:
          // The record is stored inline. Passing depth + 1 bounds the recursion, and a false
          // top_level makes an unknown type throw, because the members after it could no longer be
          // located.
          v = read_record(pos, depth + 1, false);
          break;
        default:
          break;  // texts, objects and arrays of them carry no inline value here
      }
      values.set(Value(i), std::move(v));
    }
    return values;
  }

  // Names, types and type information are stored as three successive runs, not member by member.
  // With two members of types 0 and 3, the order is name 1, name 2, 0, 3, the primitive byte for
  // member 1, then the class name for member 2.
  void read_class(size_t& pos, Value& rec, bool with_library, int depth) {
    int32_t id = i32(pos);
    rec.set("ObjectId", id);
    rec.set("Name", read_lp_string(pos));
    int32_t count = i32(pos);
    // Just the sign needs checking: each name takes at least one byte, so an oversized count runs
    // out of buffer and fails there.
    if (count < 0) fail("negative member count %d", count);
    rec.set("MemberCount", count);
    Value names = Value::table();
    for (int32_t i = 1; i <= count; ++i) names.set(Value(i), read_lp_string(pos));
    rec.set("MemberNames", names);
    Value types = Value::table();
    for (int32_t i = 1; i <= count; ++i) types.set(Value(i), static_cast<int>(u8(pos)));
    rec.set("BinaryTypeEnums", types);
    Value infos = Value::table();
    for (int32_t i = 1; i <= count; ++i) {
      // Types without extra information leave a gap in infos, which keeps its indexes aligned with
      // the members.
      switch (types[i].int_or(-1)) {
        case 0:
        case 7:
          infos.set(Value(i), static_cast<int>(u8(pos)));
          break;
        case 3: {
          Value info = Value::table();
          info.set("_type", "SystemClass");
          info.set("ClassName", read_lp_string(pos));
          infos.set(Value(i), info);
          break;
        }
        case 4: {
          Value info = Value::table();
          info.set("_type", "ClassTypeInfo");
          info.set("TypeName", read_lp_string(pos));
          info.set("LibraryId", i32(pos));
          infos.set(Value(i), info);
          break;
        }
        default:
          break;
      }
    }
    rec.set("member_infos", infos);
    // The read is still needed to move pos on to the member values.
    if (with_library) i32(pos);  // the library id is not kept
    // Registered before the values are read, so members may refer back to it by id.
    object_index_.set(Value(id), rec);
    library_.set(Value(id), rec);
    rec.set("member_values", read_member_values(pos, rec, depth));
  }

  Value read_record(size_t& pos, int depth, bool top_level) {
    if (depth > max_depth) fail("records nest deeper than %d", max_depth);
    size_t start = pos;
    int type = u8(pos);
    Value rec = Value::table();
    switch (type) {
      case SERIALIZATION_HEADER:
        rec.set("_type", "SerializationHeaderRecord");
        rec.set("RootId", i32(pos));
        rec.set("HeaderId", i32(pos));
        rec.set("MajorVersion", i32(pos));
        rec.set("MinorVersion", i32(pos));
        return rec;
      case CLASS_WITH_ID: {
        rec.set("_type", "ClassWithId");
        int32_t id = i32(pos);
        int32_t meta = i32(pos);
        rec.set("ObjectId", id);
        rec.set("MetadataId", meta);
        // The metadata id is the object id of a class read earlier in the stream, so a class has
        // to come before the records that reuse its layout.
        Value cls = library_[meta];
        if (!cls.is_table()) fail("No class in _library matches MetadataId %d", meta);
        object_index_.set(Value(id), rec);
        rec.set("member_values", read_member_values(pos, cls, depth));
        return rec;
      }
      case SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES:
        rec.set("_type", "SystemClassWithMemberAndTypes");
        read_class(pos, rec, false, depth);
        return rec;
      case CLASS_WITH_MEMBERS_AND_TYPES:
        rec.set("_type", "ClassWithMemberAndTypes");
        read_class(pos, rec, true, depth);
        return rec;
      case MEMBER_REFERENCE:
        rec.set("_type", "MemberReference");
        rec.set("IdRef", i32(pos));
        return rec;
      case MESSAGE_END:
        rec.set("_type", "MessageEnd");
        return rec;
      case BINARY_LIBRARY:
        rec.set("_type", "BinaryLibrary");
        rec.set("LibraryId", i32(pos));
        rec.set("LibraryName", read_lp_string(pos));
        return rec;
      case OBJECT_NULL_MULTIPLE_256:
        rec.set("_type", "ObjectNullMultiple256");
        rec.set("NullCount", static_cast<int>(u8(pos)));
        return rec;
      case ARRAY_SINGLE_OBJECT: {
        rec.set("_type", "ArraySingleObject");
        int32_t id = i32(pos);
        int32_t length = i32(pos);
        if (length < 0)
          fail("negative array length %d at offset %llu", length,
               static_cast<unsigned long long>(start));
        rec.set("ObjectId", id);
        rec.set("Length", length);
        object_index_.set(Value(id), rec);
        Value elements = Value::table();
        // Wider than length, so adding a run of nulls near the largest int32 length cannot
        // overflow.
        int64_t i = 1;
        while (i <= length) {
          Value e = read_record(pos, depth + 1, false);
          if (e["_type"] == Value("ObjectNullMultiple256")) {
            // One record stands for a run of nulls and fills no element. With length 5, an
            // element, a run of 3 and another element move i through 1, 2, 5 and 6, leaving
            // elements at 1 and 5. A run reaching past the length simply ends the loop.
            i += e["NullCount"].int_or(0);
            continue;
          }
          elements.set(Value(static_cast<double>(i)), std::move(e));
          ++i;
        }
        rec.set("elements", elements);
        return rec;
      }
      default:
        if (is_unread_type(type)) {
          log_.error("ReadRecord not implemented for type %d", type);
          return Value();
        }
        // Nothing tells how long an unknown record is: the top level stops here, and a
        // nested one cannot be skipped safely.
        if (top_level) {
          pos = start;
          return Value();
        }
        fail("unknown record type %d at offset %llu", type, static_cast<unsigned long long>(start));
    }
  }

  std::string_view buf_;
  // Filled by full class records alone, while object_index_ also takes ClassWithId records and
  // arrays. Hence a metadata id can resolve only to something that has a layout.
  Value library_ = Value::table();
  Value object_index_ = Value::table();
  long member_reads_ = 0;
};

// Flattening steps allowed for one call: an object may be referenced from many places and is
// flattened at each.
constexpr long max_flatten_steps = 1L << 20;

// Keeps a reference to the parse result, which must outlive it. It is made afresh for each call,
// so the step count starts at zero and entries left in open_ by an exception do no harm.
class Flattener {
 public:
  explicit Flattener(const Value& stream) : stream_(stream) {}

  Value flatten(const Value& rec, int depth) {
    if (!rec.is_table()) return rec;
    if (depth > max_depth) fail("records nest deeper than %d", max_depth);
    if (++steps_ > max_flatten_steps) fail("more than %ld records to flatten", max_flatten_steps);
    const Table* key = rec.as_table().get();
    // open_ holds the tables on the current path, not all those visited. An object shared by two
    // siblings is flattened twice without complaint, while one reached again from inside itself
    // fails.
    if (!open_.insert(key).second)
      fail("record %s refers back to itself", rec["ObjectId"].describe());
    Value out = flatten_record(rec, depth);
    open_.erase(key);
    // .NET enums keep their number in a field of this name, so such an object is replaced by the
    // bare value.
    if (out.is_table() && !out["value__"].is_nil()) return out["value__"];
    return out;
  }

 private:
  // Pairs names from cls with values by index and adds them to o. The bookkeeping fields are
  // already in o, so a member called _id, for instance, would take the place of the record's own.
  Value members(const Value& cls, const Value& values, Value& o, int depth) {
    int count = cls["MemberCount"].int_or(0);
    for (int i = 1; i <= count; ++i) {
      Value v = values[i];
      const Value& name = cls["MemberNames"][i];
      if (v.is_table()) {
        log_.debug("found table for key %s", name.string_or("?"));
        v = flatten(v, depth + 1);
      }
      if (!name.is_nil()) o.set(name, v);
    }
    return o;
  }

  Value flatten_record(const Value& rec, int depth) {
    std::string type = rec["_type"].string_or("");
    Value o = Value::table();
    o.set("_type", rec["_type"]);
    bool is_class = type == "ClassWithMemberAndTypes" || type == "SystemClassWithMemberAndTypes";
    if (is_class) o.set("_name", rec["Name"]);
    o.set("_id", rec["ObjectId"]);
    if (is_class) {
      if (rec["Name"] == Value("System.Collections.ArrayList")) {
        return flatten(rec["member_values"][2], depth + 1);
      }
      return members(rec, rec["member_values"], o, depth);
    }
    if (type == "ArraySingleObject") {
      if (rec["elements"].is_table()) {
        // Elements are appended in the order of the keys; their original indexes are not carried
        // over.
        for (const Value& k : rec["elements"].as_table()->keys()) {
          o.push(flatten(rec["elements"][k], depth + 1));
        }
      }
      return o;
    }
    if (type == "ClassWithId") {
      // The record has no member names of its own, so they come from the class it was laid out by.
      // The result has no _name either, as that is set for full class records only.
      const Value& cls = stream_.at({"library", rec["MetadataId"]});
      if (!cls.is_table())
        fail("no class registered under MetadataId %s", rec["MetadataId"].describe());
      return members(cls, rec["member_values"], o, depth);
    }
    if (type == "MemberReference") {
      const Value& target = stream_.at({"object_index", rec["IdRef"]});
      if (!target.is_table()) fail("no object registered under id %s", rec["IdRef"].describe());
      // The reference is replaced by its target, so the output holds the object itself where the
      // stream had an id.
      return flatten(target, depth + 1);
    }
    log_.error("flattening of record type %s not implemented", type);
    return Value();
  }

  const Value& stream_;
  std::unordered_set<const Table*> open_;
  long steps_ = 0;
};

}  // namespace

Value parse(std::string_view buffer) {
  // A first cut only: a buffer of 16 to 43 bytes passes, then fails at the read at 0x2b and is
  // reported by the handler below.
  if (buffer.size() < 16) {
    log_.error("Buffer is nil or too small");
    return Value();
  }
  try {
    return Reader(buffer).parse();
  } catch (const std::exception& e) {
    if (raise_errors) throw std::runtime_error(e.what());
    log_.error("Error parsing buffer: %s", e.what());
    return Value();
  }
}

// The stream must be a result of parse, with its library and object_index. Unlike parse, this logs
// and returns nil on failure even when raise_errors is set. A target that is not a table comes
// back unchanged.
Value flatten(const Value& stream, const Value& target) {
  try {
    return Flattener(stream).flatten(target, 0);
  } catch (const std::exception& e) {
    log_.error("Error flattening object: %s", e.what());
    return Value();
  }
}

}  // namespace zcore::dotnet_bfds
