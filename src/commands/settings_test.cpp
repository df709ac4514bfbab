// The preference commands driven end to end through the command layer.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/src/db/test_support.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

// Runs the settings commands end to end on a fresh migrated temporary database through an Invoker,
// and compares replies, refusals and the raw rows of the settings table. The fixture writes and
// reads rows directly. Tests can therefore plant stored text and see how get_preferences reads it
// back, or confirm what a command left in the table. invalid builds the INVALID_INPUT error that
// refusals are compared with.
ApiError invalid(std::string_view message) { return ApiError{"INVALID_INPUT", std::string(message)}; }

class SettingsCommands : public ::testing::Test {
 protected:
  void put(std::string_view key, std::string_view value) {
    // INSERT OR REPLACE lets a test overwrite a default or an earlier value under the same key.
    app_.db().exec("INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)", key, value);
  }
  std::optional<std::string> stored(std::string_view key) {
    // Answers nullopt when the key has no row, so a deleted setting can be told apart from one
    // stored as empty text.
    return app_.db().query_one("SELECT value FROM settings WHERE key = ?1",
                               [](const db::Row& r) { return r.text(0); }, key);
  }

  Invoker app_{db::open_migrated_temp_db()};
};

TEST_F(SettingsCommands, FreshDefaults) {
  const auto reply = app_.invoke_text("get_preferences", "");
  EXPECT_TRUE(reply.ok);
  // The reply is compared as whole text, which pins both the key order and every default: keep 10,
  // reminder days 3, theme system, usage mode null.
  EXPECT_EQ(reply.json,
            R"({"autoBackup":true,"autoBackupKeep":10,"backupCopyDir":null,"pinEnabled":false,"reminderDays":3,)"
            R"("reminders":true,"theme":"system","usageMode":null})");
  EXPECT_EQ(app_.invoke_text("get_money_split", "").json, "{}");
  EXPECT_EQ(app_.invoke_text("get_dashboard_layout", "").json, "null");
}

TEST_F(SettingsCommands, StoredValuesFollowTheReadingRules) {
  put("auto_backup", "false");
  put("reminders", "0");
  put("auto_backup_keep", "+7");
  put("reminder_days", "7.0");
  put("theme", "roxo");
  put("usage_mode", "familia");
  const auto p = app_.invoke("get_preferences");
  // "false" is not read as off, whereas "0" for reminders is.
  EXPECT_TRUE(p["autoBackup"].get<bool>());
  EXPECT_FALSE(p["reminders"].get<bool>());
  // "+7" is read as 7, but "7.0" for the same key later falls back to the default 10.
  EXPECT_EQ(p["autoBackupKeep"], 7);
  // "7.0" for reminder days falls back to the default 3. The unknown texts for theme and usage
  // mode fall back to system and to null.
  EXPECT_EQ(p["reminderDays"], 3);
  EXPECT_EQ(p["theme"], "system");
  EXPECT_TRUE(p["usageMode"].is_null());
  put("auto_backup_keep", "7.0");
  EXPECT_EQ(app_.invoke("get_preferences")["autoBackupKeep"], 10);
}

TEST_F(SettingsCommands, ThemeAndReminders) {
  EXPECT_EQ(app_.invoke("set_theme", {{"theme", "dark"}})["theme"], "dark");
  // Unknown enum text is refused while the arguments are parsed, and the message lists the allowed
  // values.
  EXPECT_EQ(app_.invoke_error("set_theme", {{"theme", "blue"}}),
            invalid("argumentos inválidos: valor desconhecido `blue`, esperado um de `system`, `light`, `dark`"));

  const auto p = app_.invoke("set_reminders", {{"enabled", false}, {"days", 15}});
  EXPECT_FALSE(p["reminders"].get<bool>());
  EXPECT_EQ(p["reminderDays"], 15);
  // 15 is accepted and 16 is refused by the service, with its own message.
  EXPECT_EQ(app_.invoke_error("set_reminders", {{"enabled", true}, {"days", 16}}),
            invalid("lembre de 0 a 15 dias antes"));
  // Negative and fractional days fail earlier, when the JSON is read into the u32 field. Only the
  // prefix of the fraction message is checked.
  EXPECT_EQ(app_.invoke_error("set_reminders", {{"enabled", true}, {"days", -1}}).message,
            "argumentos inválidos: valor inválido: inteiro `-1`, esperado número inteiro (u32)");
  EXPECT_EQ(app_.invoke_error("set_reminders", {{"enabled", true}, {"days", 1.5}}).message.rfind(
                "argumentos inválidos: tipo inválido: número com fração", 0),
            0u);
  EXPECT_EQ(stored("reminder_days"), "15");
}

TEST_F(SettingsCommands, BackupCopyDir) {
  const auto dir = std::filesystem::temp_directory_path();
  // The surrounding spaces are trimmed before the folder is checked and stored.
  EXPECT_EQ(app_.invoke("set_backup_copy_dir", {{"dir", " " + dir.string() + " "}})["backupCopyDir"], dir.string());
  EXPECT_EQ(app_.invoke_error("set_backup_copy_dir", {{"dir", (dir / "valmora-não-existe").string()}}),
            invalid("a pasta escolhida não existe"));
  EXPECT_TRUE(app_.invoke("set_backup_copy_dir", {{"dir", "   "}})["backupCopyDir"].is_null());
  // Clearing keeps the row with an empty value instead of deleting it.
  EXPECT_EQ(stored("backup_copy_dir"), "");
  // Leaving out dir altogether also answers null.
  EXPECT_TRUE(app_.invoke("set_backup_copy_dir")["backupCopyDir"].is_null());
}

TEST_F(SettingsCommands, MoneySplit) {
  json groups = json::object();
  // A map of 501 categories is refused as a whole.
  for (int i = 0; i < 501; ++i) groups["c" + std::to_string(i)] = "wants";
  EXPECT_EQ(app_.invoke_error("set_money_split", {{"groups", groups}}), invalid("marcação das categorias inválida"));
  EXPECT_EQ(app_.invoke_error("set_money_split", {{"groups", {{"a", 1}}}}).message,
            "argumentos inválidos: tipo inválido: inteiro `1`, esperado texto");
  // Neither refusal wrote a row.
  EXPECT_FALSE(stored("money_split").has_value());

  const auto reply = app_.invoke_text("set_money_split", R"({"groups":{"b":"savings","a":"needs"}})");
  // Keys come back sorted, and the stored text is the same as the reply.
  EXPECT_EQ(reply.json, R"({"a":"needs","b":"savings"})");
  EXPECT_EQ(stored("money_split"), R"({"a":"needs","b":"savings"})");
  // Truncated JSON in the row reads back as an empty split, not as an error.
  put("money_split", R"({"a":"needs")");
  EXPECT_EQ(app_.invoke("get_money_split"), json::object());
}

TEST_F(SettingsCommands, DashboardLayout) {
  EXPECT_EQ(app_.invoke("set_dashboard_layout", {{"blocks", json::array()}}), json::array());
  // An empty list is a real layout and is stored, unlike null.
  EXPECT_EQ(stored("dashboard_layout"), "[]");
  EXPECT_EQ(app_.invoke("set_dashboard_layout", {{"blocks", {"saldo", "metas"}}}), (json{"saldo", "metas"}));
  EXPECT_EQ(app_.invoke("get_dashboard_layout"), (json{"saldo", "metas"}));
  EXPECT_EQ(app_.invoke_error("set_dashboard_layout", {{"blocks", {"saldo", "saldo"}}}),
            invalid("lista de blocos do painel inválida"));

  // Null blocks delete the row, and the reply is null, as on a fresh database.
  EXPECT_TRUE(app_.invoke("set_dashboard_layout", {{"blocks", nullptr}}).is_null());
  EXPECT_FALSE(stored("dashboard_layout").has_value());
  app_.invoke("set_dashboard_layout", {{"blocks", {"saldo"}}});
  // Leaving out blocks acts like null and removes a stored layout.
  EXPECT_TRUE(app_.invoke("set_dashboard_layout").is_null());
  EXPECT_FALSE(stored("dashboard_layout").has_value());
}

TEST_F(SettingsCommands, UsageModeNeedsTheOwner) {
  // set_usage_mode is owner-only, so a family with an owner is set up first.
  app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}});
  EXPECT_EQ(app_.invoke("set_usage_mode", {{"mode", "personal"}})["usageMode"], "personal");
  EXPECT_EQ(app_.invoke("set_usage_mode", {{"mode", "family"}})["usageMode"], "family");
  EXPECT_EQ(app_.invoke_error("set_usage_mode").message, "argumentos inválidos: falta o campo `mode`");
}

}  // namespace
}  // namespace valmora::commands
