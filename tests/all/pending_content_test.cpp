#include "all/pending_content.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "all/entity_db.h"
#include "log_capture.h"

namespace {

class PendingContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = std::filesystem::path(::testing::TempDir()) / "vh_pending_content_test.tbl";
    std::ofstream(file_) << "return { template = { \"enemy_later\", \"hero_later\" },\n"
                            "         script = { \"scripts.later.update\" } }\n";
    pending_content::set_file(file_.string());
  }
  void TearDown() override {
    pending_content::set_file("");
    std::filesystem::remove(file_);
  }
  std::filesystem::path file_;
};

TEST_F(PendingContentTest, TheListIsByKind) {
  EXPECT_TRUE(pending_content::has("template", "enemy_later"));
  EXPECT_TRUE(pending_content::has("script", "scripts.later.update"));
  EXPECT_FALSE(pending_content::has("script", "enemy_later"));
  EXPECT_FALSE(pending_content::has("template", "enemy_typo"));
  EXPECT_EQ(
      pending_content::warning_text("level98", {"template enemy_later", "template hero_later"}),
      "content this build does not have yet, left out of stage level98: template "
      "enemy_later, template hero_later");
  EXPECT_EQ(pending_content::warning_text("level98", {}), "");

  // Without a list nothing is pending: every miss is an error again.
  pending_content::set_file(file_.string() + ".absent");
  EXPECT_FALSE(pending_content::has("template", "enemy_later"));
}

// A template not built yet is asked for quietly (the battle said so once at its start); a name
// the list does not hold is still an error at every use.
TEST_F(PendingContentTest, OnlyNamesNotOnTheListAreErrorsOfTheRegistry) {
  EntityDb db;
  EXPECT_FALSE(db.get_template("enemy_later"));  // the registry's logger exists from here
  LogCapture log(std::vector<std::string>{"entity_db"});
  EXPECT_FALSE(db.get_template("enemy_later"));
  EXPECT_FALSE(db.create_entity("hero_later"));
  EXPECT_FALSE(db.get_template("enemy_typo"));
  EXPECT_EQ(log.count("not found", "ERROR"), 1u);
  EXPECT_EQ(log.count("template enemy_typo not found", "ERROR"), 1u);
  EXPECT_EQ(log.count("not built yet", "DEBUG"), 2u);
  EXPECT_EQ(log.lines.size(), 3u);
}

}  // namespace
