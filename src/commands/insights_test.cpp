// The spending alerts driven end to end through the command layer.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/src/db/test_support.h"
#include "core/src/ids/uuid.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

class AlertCommands : public ::testing::Test {
 protected:
  // Each test starts with one family and one checking account, and every expense below is charged
  // to both.
  void SetUp() override {
    const auto family =
        app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
    family_ = family["id"].get<std::string>();
    const auto list = app_.invoke(
        "create_account",
        {{"input", {{"name", "Banco"}, {"type", "checking"}, {"initialBalance", 0}, {"initialBalanceDate", "2024-01-01"}}}});
    // create_account answers with the whole account list, and the account just made is its only
    // entry.
    account_ = list["accounts"][0]["id"].get<std::string>();
  }

  std::string category(std::string_view name) {
    // The category is inserted straight into the table with a fixed colour, which the expected
    // alerts then echo back.
    const std::string id = ids::new_uuid_v7();
    app_.db().exec(
        "INSERT INTO categories (id, family_id, name, kind, color) VALUES (?1, ?2, ?3, 'expense', '#336699')", id,
        family_, name);
    return id;
  }

  void expense(std::int64_t amount, std::string_view date, const std::optional<std::string>& category_id) {
    app_.db().exec(
        "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, category_id) "
        "VALUES (?1, ?2, 'expense', 'Compra', ?3, ?4, ?5, ?6)",
        ids::new_uuid_v7(), family_, amount, date, account_, category_id);
  }

  // History on the 10th of the months before March 2024 (December back to September 2023), then
  // `spent` in March; answers the alerts of 2024-03-15.
  json alerts_after(const std::optional<std::string>& category_id, const std::vector<std::int64_t>& history,
                    std::int64_t spent) {
    // Clearing the transactions first keeps each call independent, so one loop case leaves no
    // history behind for the next.
    app_.db().exec("DELETE FROM transactions");
    const char* months[] = {"2024-02-10", "2024-01-10", "2023-12-10", "2023-11-10", "2023-10-10", "2023-09-10"};
    // history[i] lands in the i-th month before March, so a shorter vector leaves the older months
    // empty.
    for (std::size_t i = 0; i < history.size(); ++i) expense(history[i], months[i], category_id);
    // The March spend falls in the same month as the 2024-03-15 "today".
    expense(spent, "2024-03-01", category_id);
    return app_.invoke("spending_alerts", {{"today", "2024-03-15"}});
  }

  Invoker app_{db::open_migrated_temp_db()};
  std::string family_;
  std::string account_;
};

TEST_F(AlertCommands, AlertsWhenBothThresholdsHold) {
  const std::string food = category("Mercado");
  // The typical amount is the mean (10000+12000+11000)/3 = 11000, and spent is 5000 above it;
  // 5000*10000/11000 = 4545.45, which comes back truncated to 4545 bp.
  EXPECT_EQ(alerts_after(food, {10000, 12000, 11000}, 16000),
            json::array({{{"categoryId", food},
                          {"name", "Mercado"},
                          {"color", "#336699"},
                          {"spent", 16000},
                          {"typical", 11000},
                          {"aboveBp", 4545},
                          {"months", 3}}}));
  struct Case {
    std::vector<std::int64_t> history;
    std::int64_t spent;
    std::optional<std::int64_t> above_bp;  // nothing: no alert
  };
  // The pairs sit one unit either side of each limit: over a typical 10000, spends of 15000 and
  // 14999 are 5000 and 4999 above; over 100000, spends of 130000 and 129999 are 3000 and 2999 bp
  // above. An alert needs both values to reach their floors, and it also needs three months of
  // history.
  const Case cases[] = {
      {{10000, 12000, 11000}, 15999, std::nullopt},  // 4999 above
      {{10000, 10000, 10000}, 15000, 5000},
      {{10000, 10000, 10000}, 14999, std::nullopt},
      {{100000, 100000, 100000}, 130000, 3000},
      {{100000, 100000, 100000}, 129999, std::nullopt},  // 12999 bp
      {{10000, 10000}, 1000000, std::nullopt},           // two months of history
  };
  for (const auto& c : cases) {
    const auto alerts = alerts_after(food, c.history, c.spent);
    if (c.above_bp) {
      // ASSERT stops the test before alerts[0] is read when no alert came back, and the streamed
      // spend names the failing case.
      ASSERT_EQ(alerts.size(), 1u) << c.spent;
      EXPECT_EQ(alerts[0]["aboveBp"], *c.above_bp) << c.spent;
    } else {
      EXPECT_EQ(alerts, json::array()) << c.spent;
    }
  }
}

TEST_F(AlertCommands, SpendingWithoutACategoryAlertsAsItsOwnGroup) {
  // Uncategorised expenses are grouped together and reported with a null id and colour.
  EXPECT_EQ(alerts_after(std::nullopt, {10000, 12000, 11000}, 16000).size(), 1u);
  // Comparing raw text checks that keys come out alphabetically and that the unknown "extra"
  // argument is ignored; 2024-03-31 still falls in March, so the alert is the same.
  EXPECT_EQ(app_.invoke_text("spending_alerts", R"({"today":"2024-03-31","extra":true})").json,
            R"([{"aboveBp":4545,"categoryId":null,"color":null,"months":3,"name":"Sem categoria","spent":16000,)"
            R"("typical":11000}])");
}

TEST_F(AlertCommands, RefusesTodayDayFirst) {
  EXPECT_EQ(app_.invoke_error("spending_alerts", {{"today", "15/03/2024"}}),
            (ApiError{"INVALID_INPUT", "a data de hoje é inválida"}));
  EXPECT_EQ(app_.invoke_error("spending_alerts", json::object()),
            (ApiError{"INVALID_INPUT", "argumentos inválidos: falta o campo `today`"}));
  // A migrated database with no family yet is refused even when the date is valid.
  Invoker empty{db::open_migrated_temp_db()};
  EXPECT_EQ(empty.invoke_error("spending_alerts", {{"today", "2024-03-15"}}),
            (ApiError{"NOT_FOUND", "a família ainda não foi criada"}));
}

}  // namespace
}  // namespace valmora::commands
