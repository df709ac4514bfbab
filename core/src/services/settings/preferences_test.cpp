/*
 * Tests the settings parsers and the preference services, each fixture test running on its own
 * fresh temporary database. They check the fresh defaults and how stored text is read back,
 * including damaged or out-of-range values. They also check that refused writes leave the earlier
 * stored value in place, and that the money split and dashboard layout round-trip through their
 * JSON text.
 */
#include "core/src/services/settings/preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/src/db/test_support.h"
#include "core/src/error/app_error.h"
#include "core/src/services/family/session.h"
#include "core/src/services/settings/settings.h"
#include "core/src/testing/test_helpers.h"

namespace valmora::services::settings {
namespace {

using testing::expect_error;

class PreferencesTest : public ::testing::Test {
 protected:
  // Each test gets a new temporary database. db_ is declared after temp_, so the reference is
  // bound only once temp_ exists.
  db::TempDb temp_ = db::make_temp_db();
  db::Db& db_ = temp_.db;
};

TEST(SettingNumbers, ParseRule) {
  struct Case {
    std::optional<std::string> text;
    std::optional<std::uint32_t> number;
  };
  // The limit cases: "4294967295" is the largest accepted value, and "4294967296" is one above it.
  // The twenty-digit text is refused partway through its digits.
  const Case cases[] = {
      {std::nullopt, std::nullopt}, {"", std::nullopt},   {"+", std::nullopt},     {"7", 7},
      {"+7", 7},                    {"007", 7},           {" 7", std::nullopt},    {"7 ", std::nullopt},
      {"7.0", std::nullopt},        {"-5", std::nullopt}, {"abc", std::nullopt},   {"++7", std::nullopt},
      {"4294967295", 4294967295u},  {"4294967296", std::nullopt},                  {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_setting_number(c.text), c.number) << c.text.value_or("(none)");
}

TEST(SettingFlags, OnlyZeroIsOff) {
  struct Case {
    std::optional<std::string> text;
    bool on;
  };
  // Only the exact text "0" turns a flag off; " 0" and "00" still read as on.
  const Case cases[] = {{std::nullopt, true}, {"0", false}, {"1", true},   {"false", true},
                        {"no", true},         {"", true},   {" 0", true}, {"00", true}};
  for (const auto& c : cases) EXPECT_EQ(parse_setting_flag(c.text), c.on) << c.text.value_or("(none)");
}

TEST_F(PreferencesTest, FreshDatabaseDefaults) {
  const auto p = load_preferences(db_);
  EXPECT_FALSE(p.usage_mode.has_value());
  EXPECT_EQ(p.theme, Theme::system);
  EXPECT_TRUE(p.auto_backup);
  // 10 and 3 are kDefaultAutoBackupKeep and kDefaultReminderDays.
  EXPECT_EQ(p.auto_backup_keep, 10u);
  EXPECT_FALSE(p.pin_enabled);
  EXPECT_FALSE(p.backup_copy_dir.has_value());
  EXPECT_TRUE(p.reminders);
  EXPECT_EQ(p.reminder_days, 3u);
}

TEST_F(PreferencesTest, StoredValuesReadByTheRules) {
  struct Case {
    std::string_view key;
    std::string value;
    std::uint32_t keep;  // what auto_backup_keep reads
  };
  // "0" and "101" parse as numbers but fall outside 1..100, so they read as 10. Texts that fail
  // parsing also read as 10.
  const Case keeps[] = {{kAutoBackupKeep, "0", 10},   {kAutoBackupKeep, "101", 10}, {kAutoBackupKeep, "-5", 10},
                        {kAutoBackupKeep, " 7", 10},  {kAutoBackupKeep, "7.0", 10}, {kAutoBackupKeep, "sete", 10},
                        {kAutoBackupKeep, "+7", 7},   {kAutoBackupKeep, "007", 7},  {kAutoBackupKeep, "100", 100},
                        {kAutoBackupKeep, "1", 1}};
  for (const auto& c : keeps) {
    put_setting(db_, c.key, c.value);
    EXPECT_EQ(auto_backup_keep(db_), c.keep) << c.value;
    EXPECT_EQ(load_preferences(db_).auto_backup_keep, c.keep) << c.value;
  }

  // 16 is above the maximum of 15 and falls back to 3. Unlike the backup count, 0 is accepted
  // here.
  put_setting(db_, kReminderDays, "16");
  EXPECT_EQ(reminder_days(db_), 3u);
  put_setting(db_, kReminderDays, "0");
  EXPECT_EQ(reminder_days(db_), 0u);

  // Text other than "0" leaves both flags on, even words that look like "off".
  for (const auto* off : {"false", "no", ""}) {
    put_setting(db_, kAutoBackup, off);
    put_setting(db_, kReminders, off);
    EXPECT_TRUE(auto_backup_enabled(db_)) << off;
    EXPECT_TRUE(load_preferences(db_).reminders) << off;
  }
  put_setting(db_, kAutoBackup, "0");
  put_setting(db_, kReminders, "0");
  EXPECT_FALSE(auto_backup_enabled(db_));
  EXPECT_FALSE(reminders_enabled(db_));

  // The theme reader is case-sensitive, so "Dark" falls back to system.
  put_setting(db_, kTheme, "Dark");
  EXPECT_EQ(load_preferences(db_).theme, Theme::system);
  put_setting(db_, kTheme, "dark");
  EXPECT_EQ(load_preferences(db_).theme, Theme::dark);

  put_setting(db_, kBackupCopyDir, "");
  EXPECT_FALSE(backup_copy_dir(db_).has_value());
  // The reader neither trims the text nor checks that the folder exists.
  put_setting(db_, kBackupCopyDir, " /não/existe ");
  EXPECT_EQ(backup_copy_dir(db_), " /não/existe ");  // handed back unchanged
}

TEST_F(PreferencesTest, ThemeIsWrittenOnceInTheHistory) {
  EXPECT_EQ(set_theme(db_, Theme::dark).theme, Theme::dark);
  set_theme(db_, Theme::dark);
  // The second, identical write must not add a second history row for the theme.
  EXPECT_EQ(db_.query_int("SELECT COUNT(*) FROM audit_log WHERE entity = 'settings' AND entity_id = 'theme'"), 1);
  EXPECT_EQ(get_setting(db_, kTheme), "dark");
}

TEST_F(PreferencesTest, Reminders) {
  auto p = set_reminders(db_, false, 15);
  EXPECT_FALSE(p.reminders);
  EXPECT_EQ(p.reminder_days, 15u);
  EXPECT_EQ(get_setting(db_, kReminders), "0");
  EXPECT_EQ(get_setting(db_, kReminderDays), "15");
  expect_error([&] { set_reminders(db_, true, 16); }, ErrorKind::InvalidInput, "lembre de 0 a 15 dias antes");
  EXPECT_EQ(get_setting(db_, kReminders), "0");  // nothing written
}

TEST_F(PreferencesTest, BackupCopyDir) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "copias-valmora-family";
  std::filesystem::create_directories(dir);
  const auto file = dir / "arquivo.txt";
  // A regular file inside the folder, used below to show that a path to a non-directory is
  // refused.
  std::ofstream(file) << "x";

  // The leading blanks and the trailing tab are trimmed before the folder is checked and stored.
  auto p = set_backup_copy_dir(db_, "  " + dir.string() + "\t");
  EXPECT_EQ(p.backup_copy_dir, dir.string());
  EXPECT_EQ(backup_copy_dir(db_), dir.string());

  expect_error([&] { set_backup_copy_dir(db_, file.string()); }, ErrorKind::InvalidInput,
               "a pasta escolhida não existe");
  expect_error([&] { set_backup_copy_dir(db_, (dir / "nada").string()); }, ErrorKind::InvalidInput,
               "a pasta escolhida não existe");
  // Both refusals left the folder accepted earlier in place.
  EXPECT_EQ(backup_copy_dir(db_), dir.string());

  // Blank input clears the folder: the empty text is stored and reads back as nothing.
  p = set_backup_copy_dir(db_, std::string(" \t "));
  EXPECT_FALSE(p.backup_copy_dir.has_value());
  EXPECT_EQ(get_setting(db_, kBackupCopyDir), "");
  set_backup_copy_dir(db_, dir.string());
  EXPECT_FALSE(set_backup_copy_dir(db_, std::nullopt).backup_copy_dir.has_value());
  std::filesystem::remove_all(dir);
}

TEST_F(PreferencesTest, UsageModeChange) {
  // No member rows at all: personal is accepted.
  EXPECT_EQ(change_usage_mode(db_, family::UsageMode::personal).usage_mode, family::UsageMode::personal);
  // After setup the family has a single member, so personal is still accepted.
  family::setup_family(db_, "Casa", "Ana", std::nullopt);
  EXPECT_EQ(change_usage_mode(db_, family::UsageMode::personal).usage_mode, family::UsageMode::personal);
  EXPECT_EQ(change_usage_mode(db_, family::UsageMode::family).usage_mode, family::UsageMode::family);
  // A second membership row makes the switch to personal refused, and the stored mode stays
  // family.
  family::add_family_member(db_, "Bia");
  expect_error([&] { change_usage_mode(db_, family::UsageMode::personal); }, ErrorKind::InvalidInput,
               "para usar sozinho, a família precisa ter só você: remova os outros membros antes (os lançamentos "
               "deles continuam)");
  EXPECT_EQ(get_setting(db_, kUsageMode), "family");
}

TEST_F(PreferencesTest, PinEnabledFollowsTheOwnerPassword) {
  family::setup_family(db_, "Casa", "Ana", std::nullopt);
  EXPECT_FALSE(load_preferences(db_).pin_enabled);
  family::set_own_password(db_, std::nullopt, "1234");
  EXPECT_TRUE(load_preferences(db_).pin_enabled);
}

// The keys run from "cat-1000" upward, so they are all distinct and well under the 64-byte limit.
MoneySplit split_of(std::size_t n) {
  MoneySplit split;
  for (std::size_t i = 0; i < n; ++i) split["cat-" + std::to_string(1000 + i)] = "needs";
  return split;
}

TEST_F(PreferencesTest, MoneySplitLimits) {
  constexpr auto kRefusal = "marcação das categorias inválida";
  // Exactly 500 entries is accepted and 501 is refused. Below, the same boundary is tested for 64-
  // versus 65-byte ids.
  EXPECT_EQ(set_money_split(db_, split_of(500)).size(), 500u);
  expect_error([&] { set_money_split(db_, split_of(501)); }, ErrorKind::InvalidInput, kRefusal);
  EXPECT_EQ(set_money_split(db_, {{std::string(64, 'a'), "wants"}}).size(), 1u);
  const MoneySplit refused[] = {
      {{std::string(65, 'a'), "wants"}}, {{"", "wants"}}, {{"a", "Needs"}}, {{"a", "luxo"}}, {{"a", ""}}};
  for (const auto& split : refused) {
    expect_error([&] { set_money_split(db_, split); }, ErrorKind::InvalidInput, kRefusal);
  }
  // The split left stored is the single entry with the 64-byte id, accepted before the refusals.
  EXPECT_EQ(load_money_split(db_).size(), 1u);  // the last accepted split stays

  // The map orders keys by bytes. "ç" is a multi-byte UTF-8 sequence whose first byte is above
  // every ASCII byte, so it sorts after "a" and "b".
  const auto answer = set_money_split(db_, {{"b", "savings"}, {"a", "needs"}, {"ç", "wants"}});
  EXPECT_EQ(answer, (MoneySplit{{"a", "needs"}, {"b", "savings"}, {"ç", "wants"}}));
  EXPECT_EQ(get_setting(db_, kMoneySplit), R"({"a":"needs","b":"savings","ç":"wants"})");
  // An empty split is stored as "{}", not deleted.
  EXPECT_EQ(set_money_split(db_, {}).size(), 0u);
  EXPECT_EQ(get_setting(db_, kMoneySplit), "{}");
}

TEST_F(PreferencesTest, MoneySplitReading) {
  struct Case {
    std::string stored;
    MoneySplit split;
  };
  // Reading is looser than writing: any text value is handed back, and the usual JSON
  // duplicate-key rule applies.
  const Case cases[] = {
      {R"({"a":"needs"})", {{"a", "needs"}}},
      {R"(  { "a" : "qualquer" }  )", {{"a", "qualquer"}}},  // any text value is handed back
      {R"({"a":"needs","a":"wants"})", {{"a", "wants"}}},    // the later member wins
      {R"({"a":1})", {}},
      {R"({"a":"needs")", {}},
      {R"({"a":"needs"} x)", {}},
      {R"(["a"])", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    put_setting(db_, kMoneySplit, c.stored);
    EXPECT_EQ(load_money_split(db_), c.split) << c.stored;
  }
}

TEST_F(PreferencesTest, DashboardLayout) {
  constexpr auto kRefusal = "lista de blocos do painel inválida";
  EXPECT_FALSE(load_dashboard_layout(db_).has_value());
  // An empty list is stored as "[]" and reads back as an empty layout, unlike a deleted row, which
  // reads as nothing.
  EXPECT_EQ(set_dashboard_layout(db_, DashboardLayout{}), DashboardLayout{});
  EXPECT_EQ(get_setting(db_, kDashboardLayout), "[]");

  DashboardLayout thirty;
  for (int i = 0; i < 30; ++i) thirty.push_back("bloco" + std::to_string(i));
  EXPECT_EQ(set_dashboard_layout(db_, thirty), thirty);
  auto thirty_one = thirty;
  thirty_one.push_back("mais");
  // 19 one-byte letters plus 11 two-byte "é" make 41 bytes in 30 characters, so the 40 limit
  // counts bytes.
  const DashboardLayout refused[] = {thirty_one,
                                     {"saldo", "saldo"},
                                     {""},
                                     {std::string(19, 'a') + "ééééééééééé"}};
  // The last one: 41 bytes in fewer than 41 characters.
  ASSERT_EQ(refused[3][0].size(), 41u);
  for (const auto& blocks : refused) {
    expect_error([&] { set_dashboard_layout(db_, blocks); }, ErrorKind::InvalidInput, kRefusal);
  }
  // None of the refusals replaced the thirty-block layout.
  EXPECT_EQ(load_dashboard_layout(db_), thirty);
  // The layout keeps the order it was given; it is not sorted.
  EXPECT_EQ(set_dashboard_layout(db_, DashboardLayout{"b", "a"}), (DashboardLayout{"b", "a"}));
  EXPECT_EQ(get_setting(db_, kDashboardLayout), R"(["b","a"])");

  EXPECT_FALSE(set_dashboard_layout(db_, std::nullopt).has_value());
  EXPECT_FALSE(get_setting(db_, kDashboardLayout).has_value());

  // A single non-text element, or an object instead of an array, makes the whole stored layout
  // read as nothing.
  put_setting(db_, kDashboardLayout, R"(["a", 1])");
  EXPECT_FALSE(load_dashboard_layout(db_).has_value());
  put_setting(db_, kDashboardLayout, R"({"a":"b"})");
  EXPECT_FALSE(load_dashboard_layout(db_).has_value());
}

}  // namespace
}  // namespace valmora::services::settings
