// The goal commands on a fixed date. CTest runs this suite under faketime at 2024-04-15 (see
// src/CMakeLists.txt); run any other way, the tests skip themselves.
#include <gtest/gtest.h>

#include <string>

#include "core/src/dates/clock.h"
#include "core/src/db/test_support.h"
#include "core/src/ids/uuid.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

class GoalCommandsAtFixedClock : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected numbers below depend on today's month, so on any other local date the fixture
    // skips every test here rather than fail.
    if (dates::local_today() != dates::Date{2024, 4, 15}) GTEST_SKIP() << "runs under faketime at 2024-04-15";
    const auto family =
        app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
    family_ = family["id"].get<std::string>();
    // The expense helper books every expense into this account, whose id is read from the first
    // entry of the account list that create_account answers.
    account_ = app_.invoke("create_account", {{"input",
                                               {{"name", "Banco"},
                                                {"type", "checking"},
                                                {"initialBalance", 0},
                                                {"initialBalanceDate", "2020-01-01"}}}})["accounts"][0]["id"]
                   .get<std::string>();
  }

  // Writes a confirmed expense straight into the transactions table, not through
  // create_transaction. Amounts are in cents, as the "R$ 1,50" for 150 in the other goal tests
  // shows.
  void expense(std::int64_t amount, std::string_view date) {
    app_.db().exec("INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, status) "
                   "VALUES (?1, ?2, 'expense', 'Conta', ?3, ?4, ?5, 'confirmed')",
                   ids::new_uuid_v7(), family_, amount, date, account_);
  }
  // Builds create_goal's arguments. The deadline defaults to JSON null, which means a goal without
  // deadline.
  json goal(std::string_view name, std::int64_t target, json deadline = nullptr) {
    return {{"input", {{"name", name}, {"targetAmount", target}, {"deadline", deadline}}}};
  }

  Invoker app_{db::open_migrated_temp_db()};
  std::string family_;
  std::string account_;
};

TEST_F(GoalCommandsAtFixedClock, ReserveFromTheSixClosedMonths) {
  // With no expenses, the reserve cannot be computed, so create_goal refuses the goal even though
  // a target was sent.
  EXPECT_EQ(app_.invoke_error("create_goal", {{"input", {{"name", "Reserva"}, {"targetAmount", 0}, {"reserveMonths", 6}}}}),
            (ApiError{"INVALID_INPUT",
                      "ainda não há despesas nos últimos meses para calcular a reserva; informe o valor alvo por "
                      "enquanto"}));
  expense(300000, "2023-12-10");
  expense(600000, "2024-02-10");
  // The six closed months run from October to March. Only December (300000) and February (600000)
  // have expenses, and the expected average is 900000 / 2 = 450000, so months without expenses do
  // not count.
  expense(900000, "2024-04-01");  // today's month never counts
  EXPECT_EQ(app_.invoke("monthly_expense_average"), 450000);
  // The targetAmount of 5 is overridden: with reserveMonths 6 the target becomes 6 × 450000 =
  // 2700000.
  const auto list =
      app_.invoke("create_goal", {{"input", {{"name", "Reserva"}, {"targetAmount", 5}, {"reserveMonths", 6}}}});
  EXPECT_EQ(list["goals"][0]["targetAmount"], 2700000);
  EXPECT_EQ(list["goals"][0]["reserveMonthlyExpense"], 450000);
}

TEST_F(GoalCommandsAtFixedClock, ProgressAgainstTheDeadline) {
  const auto id = app_.invoke("create_goal", goal("Mês", 10000, "2024-04-30"))["goals"][0]["id"].get<std::string>();
  app_.invoke("deposit_goal", {{"id", id}, {"input", {{"amount", 2500}, {"date", "2024-04-01"}}}});
  app_.invoke("create_goal", goal("Trimestre", 2001, "2024-07-15"));
  app_.invoke("create_goal", goal("Vencida", 10000, "2024-04-14"));
  const auto list = app_.invoke("list_goals");
  // The indices below expect the goals in the order Mês, Trimestre, Vencida.
  ASSERT_EQ(list["goals"].size(), 3u);
  const auto& month = list["goals"][0];
  // A deadline inside the current month still counts as one month left, so monthlyNeeded is (10000
  // − 2500) / 1 = 7500, and progress is 2500 of 10000, which is 25%.
  EXPECT_EQ(month["monthsLeft"], 1);
  EXPECT_EQ(month["monthlyNeeded"], 7500);
  EXPECT_EQ(month["progressPercent"], 25);
  const auto& quarter = list["goals"][1];
  // April through July makes 4 months. 2001 / 4 = 500.25 is expected as 501, so the monthly amount
  // rounds up.
  EXPECT_EQ(quarter["monthsLeft"], 4);
  EXPECT_EQ(quarter["monthlyNeeded"], 501);
  const auto& late = list["goals"][2];
  // The deadline 2024-04-14 is one day before today, so the goal is overdue, with 0 months left
  // and no monthly amount.
  EXPECT_EQ(late["overdue"], true);
  EXPECT_EQ(late["monthsLeft"], 0);
  EXPECT_EQ(late["monthlyNeeded"], nullptr);
}

}  // namespace
}  // namespace valmora::commands
