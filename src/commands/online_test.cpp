// The online feature commands driven end to end through the command layer.
#include <gtest/gtest.h>

#include "core/src/db/test_support.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

// Builds the INVALID_INPUT error value that the commands are expected to give.
ApiError invalid(std::string_view message) { return ApiError{"INVALID_INPUT", std::string(message)}; }

class OnlineCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
    const auto family = app_.invoke("add_family_member", {{"name", "Bia"}});
    // members[0] is the owner Ana, and members[1] is the member Bia added here.
    ana_ = family["members"][0]["userId"].get<std::string>();
    bia_ = family["members"][1]["userId"].get<std::string>();
  }
  void sign_in(const std::string& user) { app_.db().exec("UPDATE app_session SET user_id = ?1 WHERE id = 1", user); }
  std::optional<std::string> stored(std::string_view key) {
    return app_.db().query_one("SELECT value FROM settings WHERE key = ?1", [](const db::Row& r) { return r.text(0); },
                               key);
  }

  // Each test gets its own migrated temporary database.
  Invoker app_{db::open_migrated_temp_db()};
  std::string ana_;
  std::string bia_;
};

TEST_F(OnlineCommands, NewDatabaseAnswersThreeStatusesOff) {
  constexpr std::string_view kOff =
      R"([{"enabled":false,"feature":"rates","lastError":null,"lastFetch":null},)"
      R"({"enabled":false,"feature":"holidays","lastError":null,"lastFetch":null},)"
      R"({"enabled":false,"feature":"quotes","lastError":null,"lastFetch":null}])";
  EXPECT_EQ(app_.invoke_text("online_status", "").json, kOff);
  // Empty input, an object with unknown keys and an empty array are all accepted. A non-empty
  // array or a bare number is rejected.
  EXPECT_EQ(app_.invoke_text("online_status", R"({"qualquer":1})").json, kOff);
  EXPECT_EQ(app_.invoke_text("online_status", "[]").json, kOff);
  EXPECT_EQ(app_.invoke_error("online_status", json::array({1})).code, "INVALID_INPUT");
  EXPECT_EQ(app_.invoke_error("online_status", json(5)).message.rfind("argumentos inválidos: ", 0), 0u);

  // A meta row in the cache gives lastError "x" for rates, while lastFetch stays null.
  app_.db().exec(R"(INSERT INTO online_cache (key, payload) VALUES ('meta:online_rates', '{"okAt":null,"error":"x"}'))");
  // Only the exact text "1" enables a feature. "true", "01" and " 1" all read as off.
  for (const char* value : {"true", "01", " 1"}) {
    app_.db().exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('online_rates', ?1)", value);
    EXPECT_EQ(app_.invoke("online_status")[0],
              (json{{"feature", "rates"}, {"enabled", false}, {"lastFetch", nullptr}, {"lastError", "x"}}))
        << value;
  }
}

TEST_F(OnlineCommands, OwnerSwitchesFeatures) {
  auto statuses = app_.invoke("set_online_feature", {{"feature", "quotes"}, {"enabled", true}});
  EXPECT_TRUE(statuses[2]["enabled"].get<bool>());
  EXPECT_FALSE(statuses[0]["enabled"].get<bool>());
  EXPECT_EQ(stored("online_quotes"), "1");
  // This is the positional form in the order feature, enabled. Switching a feature off stores "0".
  statuses = app_.invoke("set_online_feature", json::array({"quotes", false}));
  EXPECT_FALSE(statuses[2]["enabled"].get<bool>());
  EXPECT_EQ(stored("online_quotes"), "0");

  // Feature names are matched case-sensitively.
  EXPECT_EQ(app_.invoke_error("set_online_feature", {{"feature", "Rates"}, {"enabled", true}}),
            invalid("argumentos inválidos: valor desconhecido `Rates`, esperado um de `rates`, `holidays`, `quotes`"));
  EXPECT_EQ(app_.invoke_error("set_online_feature", {{"feature", "rates"}}),
            invalid("argumentos inválidos: falta o campo `enabled`"));
  EXPECT_EQ(app_.invoke_error("set_online_feature", {{"feature", "rates"}, {"enabled", 1}}).code, "INVALID_INPUT");

  app_.invoke("set_online_feature", {{"feature", "rates"}, {"enabled", true}});
  app_.invoke("set_own_password", {{"newPassword", "senha-da-ana"}});
  sign_in(bia_);
  // Bia is not the owner, so the switch is refused and the stored setting stays "1".
  EXPECT_EQ(app_.invoke_error("set_online_feature", {{"feature", "rates"}, {"enabled", false}}),
            invalid("só o dono da família pode fazer isso"));
  EXPECT_EQ(stored("online_rates"), "1");
  // Arguments are read before the owner is checked.
  EXPECT_EQ(app_.invoke_error("set_online_feature", {{"feature", "x"}, {"enabled", false}}).message.rfind(
                "argumentos inválidos: ", 0),
            0u);
  // The refused call left rates on.
  EXPECT_TRUE(app_.invoke("online_status")[0]["enabled"].get<bool>());
}

}  // namespace
}  // namespace valmora::commands
