// The storage file layer: save text, caching, unchanged writes, safe replacement of files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "all/storage.h"
#include "all/storage_io_generic.h"
#include "lib/zcore/save_reader.h"
#include "tests/all/storage_test_support.h"
#include "tests/support/expected_errors.h"

using storage_test::StorageLogCapture;
using storage_test::StorageTest;
using zcore::Value;

namespace {

using StorageIo = StorageTest;

// Lets tests look into cache_data and cache_str directly. The cast yields null for a layer of
// another type, and the result is dereferenced unchecked, so storage must be running on a
// StorageIoGeneric.
storage_io::StorageIoGeneric& generic() {
  return *dynamic_cast<storage_io::StorageIoGeneric*>(storage.layer());
}

}  // namespace

// Pins the save format: tabs for depth, a semicolon after each entry, and an empty table written
// as an opening and a closing brace on lines of their own. The file and serialize_slot_text must
// give the same bytes.
TEST_F(StorageIo, WorkedExampleByteForByte) {
  Value levels = Value::table();
  levels.set(1, Value::table());
  Value record = Value::map({{"gems", 5}, {"levels", levels}});
  ASSERT_TRUE(storage.write_record_file("slot_1.tbl", record));
  const char* expected =
      "local obj1 = {\n"
      "\t[\"gems\"] = 5;\n"
      "\t[\"levels\"] = {\n"
      "\t\t[1] = {\n"
      "\t\t};\n"
      "\t};\n"
      "}\n"
      "return obj1\n";
  EXPECT_EQ(read("slot_1.tbl"), expected);
  EXPECT_EQ(storage.serialize_slot_text(record), expected);
  // Keys: numbers first, ascending, then texts by bytes.
  Value mixed = Value::map({{"b", 1}, {"a", 2}, {2, 3}, {1, 4}});
  // The entries go in as b, a, 2, 1 and come out as 1, 2, a, b, so the text does not depend on
  // insertion order. The check for unchanged records compares texts and needs that.
  EXPECT_EQ(
      storage.serialize_slot_text(mixed),
      "local obj1 = {\n\t[1] = 4;\n\t[2] = 3;\n\t[\"a\"] = 2;\n\t[\"b\"] = 1;\n}\nreturn obj1\n");
}

TEST_F(StorageIo, WrittenTableIsTheCachedTable) {
  Value record = Value::map({{"gems", 5}});
  ASSERT_TRUE(storage.write_record_file("global.tbl", record));
  // Counted after the write, so the load below must be answered from the cache without touching
  // the file system.
  int reads = fs->reads;
  Value loaded = storage.load_record_file("global.tbl");
  // Equality of two table Values means the same table, not the same contents; contents are
  // compared with zcore::deep_equal.
  EXPECT_EQ(loaded, record);  // the very table, shared
  EXPECT_EQ(fs->reads, reads);
  // Changes in place are visible to later loads, saved or not.
  loaded.set("gems", 6);
  EXPECT_EQ(storage.load_record_file("global.tbl")["gems"], Value(6));
}

// Whether a save can be skipped is judged by the serialized text, not by the table: the same table
// is written again once a value in it has changed.
TEST_F(StorageIo, UnchangedRecordIsNotWrittenAgain) {
  StorageLogCapture logs({"storage_io_generic"});
  Value record = Value::map({{"gems", 5}});
  ASSERT_TRUE(storage.write_record_file("slot_2.tbl", record));
  int writes = fs->writes;
  ASSERT_TRUE(storage.write_record_file("slot_2.tbl", record));
  EXPECT_EQ(fs->writes, writes);
  EXPECT_TRUE(logs.has("written file slot_2.tbl has no changes. skipping..."));
  // A record read from the file counts as its last text too.
  storage.init(fs, storage.config());
  // The init above emptied the caches, so this load reads the file and has to remember its text.
  // Without that text the save below would count as a change and raise the write count.
  Value loaded = storage.load_record_file("slot_2.tbl");
  ASSERT_TRUE(loaded.is_table());
  ASSERT_TRUE(storage.write_record_file("slot_2.tbl", loaded));
  EXPECT_EQ(fs->writes, writes);
  loaded.set("gems", 7);
  ASSERT_TRUE(storage.write_record_file("slot_2.tbl", loaded));
  EXPECT_EQ(fs->writes, writes + 1);
}

// A table reachable by two keys is declared once in the multiRefObjects block and referred to from
// both places. Written out twice, it would load as two separate tables and a change to one would
// miss the other.
TEST_F(StorageIo, SharedTablesComeBackShared) {
  Value shared = Value::map({{"xp", 10}});
  Value record = Value::map({{"a", shared}, {"b", shared}, {"gems", 1}});
  ASSERT_TRUE(storage.write_record_file("slot_1.tbl", record));
  std::string text = read("slot_1.tbl");
  // rfind with position 0 can match at the start only, so this tests the prefix. One pair of
  // braces stands in the block although two keys use the table.
  EXPECT_EQ(text.rfind("local multiRefObjects = {\n{};\n} -- multiRefObjects\n", 0), 0u) << text;
  storage.init(fs, storage.config());
  Value back = storage.load_record_file("slot_1.tbl");
  ASSERT_TRUE(back.is_table());
  EXPECT_EQ(back["a"], back["b"]);  // one table under both keys
  EXPECT_EQ(back["a"]["xp"], Value(10));
  back["a"].set("xp", 11);
  EXPECT_EQ(back["b"]["xp"], Value(11));
}

// Covers both steps of a save, writing the temporary and renaming it over the save. A failure in
// either must leave the old file whole, remove the temporary and let the next attempt go through.
TEST_F(StorageIo, FailedWriteIsRetriedAndKeepsTheOldFile) {
  test_log::ExpectErrors expected({"storage_io_generic.ERROR"});
  Value record = Value::map({{"gems", 1}});
  ASSERT_TRUE(storage.write_record_file("slot_1.tbl", record));
  std::string before = read("slot_1.tbl");
  StorageLogCapture logs({"storage"});

  // The disk fills up in the middle of the save.
  record.set("gems", 2);
  // One failure is armed; the retry further down succeeds without resetting it.
  fs->fail_writes = 1;
  EXPECT_FALSE(storage.write_record_file("slot_1.tbl", record));
  EXPECT_TRUE(logs.has("Error writing slot_1.tbl"));
  EXPECT_EQ(read("slot_1.tbl"), before);  // the old save is whole
  EXPECT_FALSE(exists(storage_io::temporary_name("slot_1.tbl")));

  // The same data saved again is written, not skipped as unchanged.
  int writes = fs->writes;
  // The refused text must not have been remembered as the last one written, or this save would be
  // skipped and gems would stay 1 in the file.
  EXPECT_TRUE(storage.write_record_file("slot_1.tbl", record));
  EXPECT_EQ(fs->writes, writes + 1);
  EXPECT_NE(read("slot_1.tbl"), before);
  // The cached table could be the record itself, which holds 2 whatever the file says. Emptying
  // the cache makes the next load prove what was written.
  storage.init(fs, storage.config());
  EXPECT_EQ(storage.load_record_file("slot_1.tbl")["gems"], Value(2));

  // A failed replacement leaves the old file too.
  before = read("slot_1.tbl");
  record.set("gems", 3);
  // Here the temporary is written in full and the step that replaces the save fails.
  fs->fail_renames = 1;
  EXPECT_FALSE(storage.write_record_file("slot_1.tbl", record));
  EXPECT_EQ(read("slot_1.tbl"), before);
  EXPECT_FALSE(exists(storage_io::temporary_name("slot_1.tbl")));
  EXPECT_TRUE(storage.write_record_file("slot_1.tbl", record));
  // After a successful save the remembered text equals the file byte for byte, which is what later
  // skips rely on.
  EXPECT_EQ(generic().cache_str["slot_1.tbl"], read("slot_1.tbl"));
}

TEST_F(StorageIo, ForcedLoadRereadsAChangedFile) {
  Value record = Value::map({{"gems", 1}});
  ASSERT_TRUE(storage.write_record_file("slot_3.tbl", record));
  // Changes the file behind the storage's back, so the cache still holds the record with gems 1.
  write("slot_3.tbl", "local obj1 = {\n\t[\"gems\"] = 9;\n}\nreturn obj1\n");
  EXPECT_EQ(storage.load_record_file("slot_3.tbl"), record);  // cached until forced
  Value fresh = storage.load_record_file("slot_3.tbl", true);
  EXPECT_NE(fresh, record);
  EXPECT_EQ(fresh["gems"], Value(9));
  // The forced load also replaced the cached table, so an ordinary load now gives the new one.
  EXPECT_EQ(storage.load_record_file("slot_3.tbl"), fresh);
}

// A nil result is not kept in the cache: each load of such a file goes back to the file system,
// hence one more read.
TEST_F(StorageIo, AbsentValueLoadsAsNothingAndIsReadAgain) {
  write("global.tbl", "local obj1 = nil\nreturn obj1\n");
  EXPECT_TRUE(storage.load_record_file("global.tbl").is_nil());
  int reads = fs->reads;
  EXPECT_TRUE(storage.load_record_file("global.tbl").is_nil());
  EXPECT_EQ(fs->reads, reads + 1);
}

// Save text is read as data and never run: os.exit() in a save gives a parse error and the test
// process lives on. Every failure must give nil together with a message that tells its kind.
TEST_F(StorageIo, LoadFailuresAreLogged) {
  StorageLogCapture logs({"storage_io_generic", "storage"});
  struct Case {
    const char* what;
    const char* text;
    const char* message;
  } cases[] = {
      {"calls a function", "local obj1 = os.exit()\nreturn obj1\n", "error parsing slot_1.tbl. "},
      {"names a global", "local obj1 = x\nreturn obj1\n", "error parsing slot_1.tbl. "},
      {"computes", "local obj1 = 1 + 2\nreturn obj1\n", "error parsing slot_1.tbl. "},
      {"undeclared shared table",
       "local multiRefObjects = {\n{};\n} -- multiRefObjects\nmultiRefObjects[2][\"a\"] = 1;\n"
       "local obj1 = multiRefObjects[1]\nreturn obj1\n",
       "error evaluating chunk. "},
      {"binary junk", "\x01\x02\xff\xfe", "error parsing slot_1.tbl. "},
  };
  // Each round clears the log, so an earlier case's message cannot satisfy the check, and empties
  // the cache, so the new text is really read.
  for (const Case& c : cases) {
    logs.lines.clear();
    storage.init(fs, storage.config());
    write("slot_1.tbl", c.text);
    EXPECT_TRUE(storage.load_record_file("slot_1.tbl").is_nil()) << c.what;
    EXPECT_TRUE(logs.has(c.message)) << c.what << "\n" << logs.all();
    EXPECT_TRUE(storage.deserialize_slot_text(std::string_view(c.text)).is_nil()) << c.what;
  }
  logs.lines.clear();
  EXPECT_TRUE(storage.load_record_file("slot_9.tbl").is_nil());
  EXPECT_TRUE(logs.has("INFO") && logs.has("error reading slot_9.tbl. "));
  // Unlike fail_writes and fail_renames this is a switch, which stays on until it is turned off
  // below.
  fs->fail_reads = true;
  EXPECT_TRUE(storage.load_record_file("slot_8.tbl").is_nil());
  EXPECT_TRUE(logs.has("error reading slot_8.tbl"));
  fs->fail_reads = false;

  logs.lines.clear();
  EXPECT_TRUE(storage.deserialize_slot_text(std::nullopt).is_nil());
  EXPECT_TRUE(logs.has("Error deserializing. data is nil"));
  // Text that does not parse is reported as a loading error. The next text parses, but it fills
  // shared table 3 where one was declared, and is reported as a parsing error.
  EXPECT_TRUE(storage.deserialize_slot_text(std::string_view("return os.exit()")).is_nil());
  EXPECT_TRUE(logs.has("Error loading chunk. "));
  EXPECT_TRUE(storage
                  .deserialize_slot_text(
                      std::string_view("local multiRefObjects = {\n{};\n} -- multiRefObjects\n"
                                       "multiRefObjects[3][1] = 1;\nlocal obj1 = 1\nreturn obj1\n"))
                  .is_nil());
  EXPECT_TRUE(logs.has("Error parsing chunk. "));
}

// The cache entry must go even when the file cannot be removed; otherwise later loads would still
// be served a record that was meant to be gone.
TEST_F(StorageIo, RemoveDropsTheCacheEvenWhenTheFileStays) {
  Value record = Value::map({{"gems", 1}});
  ASSERT_TRUE(storage.write_record_file("slot_1.tbl", record));
  fs->fail_removes = true;
  EXPECT_FALSE(storage.remove("slot_1.tbl"));
  EXPECT_TRUE(generic().cache_data.empty());
  EXPECT_TRUE(generic().cache_str.empty());
  fs->fail_removes = false;
  EXPECT_TRUE(storage.remove("slot_1.tbl", true));
  EXPECT_FALSE(exists("slot_1.tbl"));
  // The file is already gone, and removing nothing reports false.
  EXPECT_FALSE(storage.remove("slot_1.tbl"));
}

TEST_F(StorageIo, TextsAndNumbersReadBack) {
  // The digit straight after the NUL byte matters: an escape written as \0 and followed by 7 would
  // read back as \07, a different byte. The quote, backslash, line breaks and non-ASCII bytes must
  // survive as well.
  std::string odd = std::string("q\"b\\n\nz") + '\0' + "7\r\t9" + "\x7f" + "\xc3\xa9";
  Value record = Value::map({{"text", odd}, {"big", 1.0 / 3}, {"exact", 123456789012345678.0}});
  std::string text = storage.serialize_slot_text(record);
  Value back = storage.deserialize_slot_text(std::string_view(text));
  ASSERT_TRUE(back.is_table()) << text;
  EXPECT_EQ(back["text"], Value(odd));
  // Numbers are written with 14 significant digits, so 1/3 comes back as 0.33333333333333 and
  // 123456789012345678 as 1.2345678901235e+17. Exact equality after a round trip holds only for
  // values that fit in those digits.
  EXPECT_EQ(back["big"], Value(0.33333333333333));
  EXPECT_EQ(back["exact"], Value(1.2345678901235e+17));
}

TEST(StorageIoFolder, FileNamesStayInsideTheFolder) {
  // The process id keeps test runs that go on at the same time out of each other's folder.
  auto dir =
      std::filesystem::temp_directory_path() / ("vh_storage_names_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  storage_io::DirectoryFileSystem files(dir);
  std::string msg;
  EXPECT_FALSE(files.write("../escape.tbl", "x", msg));
  EXPECT_FALSE(files.write("a/b.tbl", "x", msg));
  // A refused name is reported as failed, not as missing, so it can't be mistaken for a save that
  // does not exist yet.
  EXPECT_EQ(files.read("..").status, storage_io::FileRead::Status::failed);
  EXPECT_TRUE(files.write("ok.tbl", "x", msg));
  EXPECT_TRUE(files.write("other.tbl", "y", msg));
  EXPECT_FALSE(files.rename("ok.tbl", "other.tbl", false, msg));  // never replaces
  EXPECT_EQ(files.read("other.tbl").text, "y");
  EXPECT_TRUE(files.rename("ok.tbl", "other.tbl", true, msg));
  EXPECT_EQ(files.read("other.tbl").text, "x");
  EXPECT_EQ(files.read("ok.tbl").status, storage_io::FileRead::Status::missing);
  // A save is read whole, NUL bytes and all; a folder at a save's name is refused unread.
  const std::string odd = std::string("a") + '\0' + "b\n";
  EXPECT_TRUE(files.write("odd.tbl", odd, msg));
  EXPECT_EQ(files.read("odd.tbl").text, odd);
  std::filesystem::create_directory(dir / "folder.tbl");
  storage_io::FileRead folder = files.read("folder.tbl");
  EXPECT_EQ(folder.status, storage_io::FileRead::Status::failed);
  EXPECT_EQ(folder.message, "not a regular file");
  // The checks above are EXPECTs, so a failing one still reaches this cleanup.
  std::filesystem::remove_all(dir);
}

// Save folders made by hand: links and leftovers at a save's names never carry a save outside
// the folder, and a save is never left a link.
TEST_F(StorageIo, LinksAndLeftoversInTheSaveFolderNeverTakeASaveOutside) {
  test_log::FixtureGap gap({"storage.ERROR"});
  namespace sfs = std::filesystem;
  // Both paths lie beside the save folder, not in it, so emptying the folder between cases leaves
  // them alone and they need removing by themselves.
  const sfs::path outside = dir.string() + "_outside.tbl", made = dir.string() + "_made.tbl";
  const std::string old_save = "local obj1 = {\n\t[\"gems\"] = 1;\n}\nreturn obj1\n";
  struct Case {
    const char* what;
    std::function<void()> make;
    bool saved;  // whether the save goes through; else the old save stays
  };
  const std::vector<Case> cases = {
      {"a link at the temporary's name, to a file outside",
       [&] { sfs::create_symlink(outside, dir / "slot_1.tbl.tmp"); }, true},
      {"a dangling link at the temporary's name",
       [&] { sfs::create_symlink(made, dir / "slot_1.tbl.tmp"); }, true},
      {"a stale temporary", [&] { write("slot_1.tbl.tmp", "local obj1 = {"); }, true},
      {"the save itself a link to a file outside",
       [&] {
         // The old save has to go first, as a link cannot be created at a name that is in use.
         sfs::remove(dir / "slot_1.tbl");
         sfs::create_symlink(outside, dir / "slot_1.tbl");
       },
       true},
      {"a folder at the temporary's name", [&] { sfs::create_directory(dir / "slot_1.tbl.tmp"); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all on a link removes the link and not its target, so the outside file survives this.
    for (auto& e : sfs::directory_iterator(dir)) sfs::remove_all(e.path());
    sfs::remove(made);
    write("slot_1.tbl", old_save);
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the save starts.
    std::ofstream(outside) << old_save;
    c.make();
    StorageLogCapture logs({"storage_io_generic"});
    // The previous case may have saved the same gems 7. With its text still remembered, this save
    // would be skipped as unchanged and the case would test nothing.
    storage.init(fs, storage.config());
    EXPECT_EQ(storage.write_record_file("slot_1.tbl", Value::map({{"gems", 7}})), c.saved);
    EXPECT_EQ(logs.has("writing slot_1.tbl.tmp failed"), !c.saved) << logs.all();
    // The rename replaces the link itself, so a plain file stands at the save's name afterwards.
    EXPECT_FALSE(sfs::is_symlink(dir / "slot_1.tbl"));
    if (c.saved) {
      EXPECT_EQ(read("slot_1.tbl"), "local obj1 = {\n\t[\"gems\"] = 7;\n}\nreturn obj1\n");
      // symlink_status does not follow links, so a dangling link left at the temporary's name
      // would be noticed too.
      EXPECT_FALSE(sfs::exists(sfs::symlink_status(dir / "slot_1.tbl.tmp")));
    } else {
      EXPECT_EQ(read("slot_1.tbl"), old_save);
    }
    std::ifstream in(outside, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old_save)
        << "outside, untouched";
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(sfs::exists(made));
  }
  sfs::remove(outside);
  sfs::remove(made);
}

TEST_F(StorageIo, ADanglingLinkAtADamagedNameCountsAsTaken) {
  test_log::ExpectErrors expected({"storage.ERROR", "storage_io_generic.ERROR"});
  // A check that follows links would find nothing behind this one and take the name damaged-1 for
  // free. The link itself occupies the name, so the damaged save must go to damaged-2.
  std::filesystem::create_symlink(dir.string() + "_nowhere.tbl", dir / "slot_1.damaged-1.tbl");
  write("slot_1.tbl", "local obj1 = {");
  EXPECT_TRUE(storage.load_slot(1).is_nil());
  EXPECT_TRUE(exists("slot_1.damaged-2.tbl")) << "the damaged save is kept aside all the same";
  EXPECT_FALSE(exists("slot_1.tbl"));
  EXPECT_FALSE(std::filesystem::exists(dir.string() + "_nowhere.tbl"));
}

TEST_F(StorageIo, EndlessChainsOfSharedTablesAreRefused) {
  // Each shared table holds the next: braces nest one deep, the tables a thousand.
  auto chain = [](int n) {
    // For n = 3 this declares three empty tables, puts table 2 into table 1 and table 3 into table
    // 2, and hangs table 1 under heroes.
    std::string t = "local multiRefObjects = {\n";
    for (int i = 0; i < n; ++i) t += "{};";
    t += "\n} -- multiRefObjects\n";
    for (int i = 1; i < n; ++i) {
      t += "multiRefObjects[" + std::to_string(i) + "][1] = multiRefObjects[" +
           std::to_string(i + 1) + "];\n";
    }
    // heroes, levels and upgrades are all present as tables, so the depth is the one thing a load
    // can object to.
    t += "local obj1 = {\n\t[\"heroes\"] = multiRefObjects[1];\n\t[\"levels\"] = {\n\t};\n"
         "\t[\"upgrades\"] = {\n\t};\n}\nreturn obj1\n";
    return t;
  };
  StorageLogCapture logs({"storage_io_generic", "storage"});
  write("slot_1.tbl", chain(1000));
  EXPECT_TRUE(storage.load_slot(1).is_nil());
  EXPECT_TRUE(logs.has("error parsing slot_1.tbl. tables nest deeper than"));
  EXPECT_TRUE(exists("slot_1.damaged-1.tbl"));
  std::string text = chain(1000);
  // Text handed over directly meets the same depth limit as a file does.
  EXPECT_TRUE(storage.deserialize_slot_text(std::string_view(text)).is_nil());
  EXPECT_TRUE(logs.has("Error loading chunk. tables nest deeper than"));
  // A modest chain is data like any other.
  write("slot_2.tbl", chain(50));
  EXPECT_TRUE(storage.load_slot(2).is_table());
}
