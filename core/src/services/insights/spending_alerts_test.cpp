// The spending alerts against the month spending of the budget views.
#include "core/src/services/insights/spending_alerts.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "core/src/services/budgets/budget_test_fixture.h"

namespace valmora::services::insights {
namespace {

using testing::message_of;

class SpendingAlerts : public testing::BudgetFixture {
 protected:
  // One confirmed expense of `amount` on the 10th of each month, given as "YYYY-MM".
  void months(const std::optional<std::string>& category_id,
              std::initializer_list<std::pair<std::string_view, std::int64_t>> list) {
    for (const auto& [m, amount] : list) entry(amount, std::string(m) + "-10", category_id);
  }
};

TEST_F(SpendingAlerts, TheTypicalMonthIsTheMedianOfTheMonthsWithSpending) {
  struct Case {
    std::vector<std::int64_t> history;  // one value per month, from six months back
    std::int64_t typical;
  };
  const Case cases[] = {
      {{20000, 30000, 40000, 50000}, 35000},
      {{10001, 10002, 20000, 30000}, 15001},
      {{0, 10000, 0, 12000, 11000, 0}, 11000},  // months without spending are left out
      {{9000, 9000, 9000, 9000, 9000, 9000}, 9000},
  };
  for (const auto& c : cases) {
    db.exec("DELETE FROM transactions");
    const std::string food = main_expense("Mercado " + std::to_string(c.typical) + std::to_string(c.history.size()));
    for (std::size_t i = 0; i < c.history.size(); ++i) {
      if (c.history[i] > 0) entry(c.history[i], fmt::format("2024-{:02}-10", 3 + i), food);
    }
    entry(200000, "2024-09-05", food);
    const auto alerts = spending_alerts(db, "2024-09-20");
    ASSERT_EQ(alerts.size(), 1u) << c.typical;
    EXPECT_EQ(alerts[0].typical, c.typical);
    EXPECT_EQ(alerts[0].months, static_cast<std::uint32_t>(std::count_if(
                                    c.history.begin(), c.history.end(), [](std::int64_t v) { return v > 0; })));
  }
}

TEST_F(SpendingAlerts, CountsOnlyConfirmedSpendingOfTheSixMonthsBefore) {
  const std::string old_only = main_expense("Viagem");
  // Spending in the seventh month back and in two of the six: no alert.
  months(old_only, {{"2024-02", 10000}, {"2024-05", 10000}, {"2024-07", 10000}, {"2024-09", 90000}});
  // Pending spending neither makes the history nor the month.
  const std::string pending = main_expense("Saúde");
  months(pending, {{"2024-04", 10000}, {"2024-05", 10000}});
  entry(10000, "2024-06-10", pending, "pending");
  entry(90000, "2024-09-10", pending, "pending");
  entry(16000, "2024-09-11", pending);
  // A subcategory and a split part count under the main category.
  const std::string home = main_expense("Casa");
  const std::string repairs = category("Reparos", "expense", home);
  months(repairs, {{"2024-06", 10000}, {"2024-07", 10000}});
  split_entry("2024-08-10", {{repairs, 7000}, {main_expense("Outros"), 3000}});
  entry(3000, "2024-08-11", home);
  months(home, {{"2024-09", 20000}});
  const auto alerts = spending_alerts(db, "2024-09-30");
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].category_id, home);
  EXPECT_EQ(alerts[0].name, "Casa");
  EXPECT_EQ(alerts[0].spent, 20000);
  EXPECT_EQ(alerts[0].typical, 10000);
  EXPECT_EQ(alerts[0].above_bp, 10000);
}

TEST_F(SpendingAlerts, JanuaryLooksAtTheYearBeforeAndLargerExcessComesFirst) {
  const std::string big = main_expense("Aluguel");
  const std::string b = main_expense("Beleza");
  const std::string a = main_expense("Academia");
  months(big, {{"2024-07", 100000}, {"2024-08", 100000}, {"2024-12", 100000}, {"2025-01", 140000}});
  months(a, {{"2024-10", 10000}, {"2024-11", 10000}, {"2024-12", 10000}, {"2025-01", 20000}});
  months(b, {{"2024-10", 10000}, {"2024-11", 10000}, {"2024-12", 10000}, {"2025-01", 20000}});
  db.exec("UPDATE categories SET color = '#ff0000' WHERE id = ?1", a);
  const auto alerts = spending_alerts(db, "2025-01-02");
  ASSERT_EQ(alerts.size(), 3u);
  // 40000 above at 4000 bp before two of 10000 above at 10000 bp, these by name.
  EXPECT_EQ(alerts[0], (SpendingAlert{big, "Aluguel", std::nullopt, 140000, 100000, 4000, 3}));
  EXPECT_EQ(alerts[1], (SpendingAlert{a, "Academia", "#ff0000", 20000, 10000, 10000, 3}));
  EXPECT_EQ(alerts[2].name, "Beleza");
}

TEST_F(SpendingAlerts, RefusesABadTodayAndAMissingFamily) {
  EXPECT_EQ(message_of([&] { (void)spending_alerts(db, "2024-02-30"); }), "a data de hoje é inválida");
  EXPECT_TRUE(spending_alerts(db, "2024-03-15").empty());
  db::TempDb empty = db::make_temp_db();
  EXPECT_EQ(message_of([&] { (void)spending_alerts(empty.db, "2024-03-15"); }), "a família ainda não foi criada");
}

}  // namespace
}  // namespace valmora::services::insights
