/*
 * Tests the month view of the budgets: the share and status rules alone, the refusal of months out
 * of range before any read, the lines with their spending, seasonal items and totals, the order of
 * the lines, and the rollover run that carried_budget_balance sums. Each fixture test builds
 * categories, budget rows, seasonal items and entries through the BudgetFixture helpers, then
 * reads build_budget_month or carried_budget_balance and checks the numbers traced below.
 */
#include "core/src/services/budgets/month_view.h"

#include <gtest/gtest.h>

#include "core/src/services/budgets/budget_test_fixture.h"

namespace valmora::services::budgets {
namespace {

using MonthView = testing::BudgetFixture;

// Finds the line of one category id. It throws instead of returning, so a test fails cleanly when
// the view left the category out.
const BudgetLine& line_of(const BudgetMonthView& view, const std::string& id) {
  for (const auto& line : view.lines) {
    if (line.category_id == id) return line;
  }
  throw std::runtime_error("linha ausente");
}

TEST(BudgetShare, UsedPercentAndStatus) {
  struct Case {
    std::int64_t spent, available;
    std::optional<std::int64_t> percent;
    BudgetStatus status;
  };
  // Each row traces both rules. 79999 of 100000 floors to 79 and stays ok, 80000 reaches 80% and
  // warns, and 100001 still floors to 100 but is over. With available 0 or below there is no
  // percent, and any spending above it (1 over 0, or 0 over −5) is over. int64 max over 1 is
  // capped at int64 max.
  const Case cases[] = {
      {79999, 100000, 79, BudgetStatus::ok},      {80000, 100000, 80, BudgetStatus::warning},
      {100000, 100000, 100, BudgetStatus::warning}, {100001, 100000, 100, BudgetStatus::over},
      {1, 3, 33, BudgetStatus::ok},                {0, 0, std::nullopt, BudgetStatus::ok},
      {1, 0, std::nullopt, BudgetStatus::over},    {0, -5, std::nullopt, BudgetStatus::over},
      {0, 100, 0, BudgetStatus::ok},
      {std::numeric_limits<std::int64_t>::max(), 1, std::numeric_limits<std::int64_t>::max(), BudgetStatus::over},
      {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(), 100,
       BudgetStatus::warning},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(used_percent(c.spent, c.available), c.percent) << c.spent << " de " << c.available;
    EXPECT_EQ(budget_status(c.spent, c.available), c.status) << c.spent << " de " << c.available;
  }
}

TEST(MonthViewWithoutFamily, RefusesMonthsOutOfRangeBeforeReading) {
  auto temp = db::make_temp_db();
  auto& db = temp.db;
  // None of these four months can be read, and the database has no family yet. Getting "mês
  // inválido" shows that the range check runs before the family lookup.
  for (const auto& [year, month] : std::vector<std::pair<int, unsigned>>{{1999, 1}, {2201, 1}, {2025, 0}, {2025, 13}}) {
    EXPECT_EQ(testing::message_of([&] { (void)build_budget_month(db, year, month); }), "mês inválido");
  }
  // A valid month then reaches the family lookup and gets its NotFound text.
  EXPECT_EQ(testing::message_of([&] { (void)build_budget_month(db, 2025, 1); }), "a família ainda não foi criada");
}

TEST_F(MonthView, AnEmptyMonth) {
  const auto view = build_budget_month(db, 2025, 3);
  EXPECT_EQ(view.year, 2025);
  EXPECT_EQ(view.month, 3u);
  EXPECT_TRUE(view.lines.empty());
  EXPECT_TRUE(view.unbudgeted.empty());
  EXPECT_EQ(view.total_budgeted + view.total_available + view.total_spent + view.total_pending, 0);
  EXPECT_EQ(view.total_used_percent, std::nullopt);
  EXPECT_EQ(view.total_status, BudgetStatus::ok);
}

TEST_F(MonthView, LinesSpendingAndTotals) {
  const auto food = main_expense("alimentação");
  const auto market = category("Mercado", "expense", food);
  const auto home = main_expense("Moradia", false, false);  // archived, with a row
  const auto car = main_expense("Carro");                   // seasonal only
  const auto leisure = main_expense("Lazer");               // spends without a line
  const auto health = main_expense("Saúde");                // only pending: shown nowhere
  const auto zero = main_expense("Zero");                   // a row of 0
  budget(food, 2025, 3, 100000);
  budget(home, 2025, 3, 50000);
  budget(zero, 2025, 3, 0);
  budget(food, 2025, 2, 999);  // another month
  // Of the four car items only IPVA and Licenciamento are in force in March 2025. Seguro starts in
  // 2026 and Antigo ended in 2024, so the car's seasonal total is 30000 + 15000 = 45000.
  seasonal(car, "IPVA", 30000, 3, 2020);
  seasonal(car, "Licenciamento", 15000, 3, 2020);
  seasonal(car, "Seguro", 99999, 3, 2026);  // not yet in force
  seasonal(car, "Antigo", 99999, 3, 2020, 2024);  // no longer in force
  seasonal(home, "IPTU", 20000, 3, 2025, 2025);
  entry(60000, "2025-03-02", food);
  entry(20000, "2025-03-03", market);
  entry(5000, "2025-03-04", market, "pending");
  // The split counts 1000 under market, which rolls up to food, and 40000 under home.
  split_entry("2025-03-05", {{market, 1000}, {home, 40000}});
  entry(7000, "2025-03-06", leisure, "confirmed");
  entry(3000, "2025-03-06", leisure, "pending");
  entry(9000, "2025-03-07", std::nullopt);
  entry(8000, "2025-03-08", health, "pending");

  const auto view = build_budget_month(db, 2025, 3);
  // Four lines: the rows of food, home and zero, and the seasonal items of car. Leisure has no
  // plan and health only pending spending, so neither gets a line. The order is by name ignoring
  // case: "alimentação" comes before "Carro", though a byte compare would put it after.
  ASSERT_EQ(view.lines.size(), 4u);
  EXPECT_EQ(view.lines[0].category_name, "alimentação");
  EXPECT_EQ(view.lines[1].category_name, "Carro");
  EXPECT_EQ(view.lines[2].category_name, "Moradia");
  EXPECT_EQ(view.lines[3].category_name, "Zero");

  const auto& f = line_of(view, food);
  EXPECT_TRUE(f.has_budget);
  EXPECT_EQ(f.budgeted, 100000);
  // Food is spent as 60000 on itself plus 20000 and 1000 on its subcategory, while the pending
  // 5000 stays apart. 81000 of 100000 is 81%, past the 80% mark, hence warning.
  EXPECT_EQ(f.spent, 81000);
  EXPECT_EQ(f.pending, 5000);
  EXPECT_EQ(f.available, 100000);
  EXPECT_EQ(f.remaining, 19000);
  EXPECT_EQ(f.used_percent, 81);
  EXPECT_EQ(f.status, BudgetStatus::warning);

  const auto& c = line_of(view, car);
  EXPECT_FALSE(c.has_budget);
  EXPECT_EQ(c.budgeted, 0);
  EXPECT_EQ(c.seasonal, 45000);
  EXPECT_EQ(c.seasonal_items, (std::vector<std::string>{"IPVA", "Licenciamento"}));
  EXPECT_EQ(c.status, BudgetStatus::ok);
  EXPECT_EQ(c.used_percent, 0);

  const auto& h = line_of(view, home);
  EXPECT_FALSE(h.category_active);
  // The archived category still shows its line: 50000 budgeted plus the 20000 IPTU item.
  EXPECT_EQ(h.available, 70000);
  EXPECT_EQ(h.spent, 40000);

  const auto& z = line_of(view, zero);
  EXPECT_TRUE(z.has_budget);
  EXPECT_EQ(z.budgeted, 0);
  // A row of 0 gives available 0, so there is no percent. With nothing spent the status stays ok.
  EXPECT_EQ(z.used_percent, std::nullopt);
  EXPECT_EQ(z.status, BudgetStatus::ok);

  // Only confirmed spending without a line is listed: the uncategorized 9000 first, then Lazer
  // with 7000, its 3000 pending kept apart. Health's pending 8000 appears nowhere, and the total
  // is 9000 + 7000 = 16000.
  ASSERT_EQ(view.unbudgeted.size(), 2u);
  EXPECT_EQ(view.unbudgeted[0].category_id, std::nullopt);
  EXPECT_EQ(view.unbudgeted[0].category_name, "Sem categoria");
  EXPECT_EQ(view.unbudgeted[0].color, std::nullopt);
  EXPECT_EQ(view.unbudgeted[0].spent, 9000);
  EXPECT_EQ(view.unbudgeted[1].category_id, leisure);
  EXPECT_EQ(view.unbudgeted[1].category_name, "Lazer");
  EXPECT_EQ(view.unbudgeted[1].spent, 7000);
  EXPECT_EQ(view.unbudgeted[1].pending, 3000);
  EXPECT_EQ(view.unbudgeted_total, 16000);

  // The totals cover the lines only, seasonal items included: 100000 + 45000 + 70000 = 215000
  // available. Spent is 81000 + 40000 = 121000, remaining is 94000, and 121000 of 215000 floors to
  // 56%.
  EXPECT_EQ(view.total_budgeted, 100000 + 45000 + 70000);
  EXPECT_EQ(view.total_available, 215000);
  EXPECT_EQ(view.total_spent, 121000);
  EXPECT_EQ(view.total_pending, 5000);
  EXPECT_EQ(view.total_remaining, 94000);
  EXPECT_EQ(view.total_used_percent, 56);
  EXPECT_EQ(view.total_status, BudgetStatus::ok);
}

TEST_F(MonthView, NamesEqualOnceLowerCasedAreOrderedById) {
  const auto a = main_expense("Ônibus");
  const auto b = main_expense("ôNIBUS");
  budget(b, 2025, 3, 1);
  budget(a, 2025, 3, 1);
  const auto view = build_budget_month(db, 2025, 3);
  ASSERT_EQ(view.lines.size(), 2u);
  // Both names lowercase to the same text, so the smaller id comes first, whatever order the rows
  // were written in.
  EXPECT_EQ(view.lines[0].category_id, std::min(a, b));
}

TEST_F(MonthView, RolloverCarriesThePlainSumOfTheRun) {
  const auto food = main_expense("Alimentação", true);
  budget(food, 2025, 2, 50000);
  entry(30000, "2025-02-10", food);
  budget(food, 2025, 3, 10000);
  // February planned 50000 and spent 30000, so March carries 20000.
  EXPECT_EQ(carried_budget_balance(db, std::string(testing::kFamily), food, 2025, 3), 20000);
  EXPECT_EQ(line_of(build_budget_month(db, 2025, 3), food).carried, 20000);

  entry(50000, "2025-02-11", food);  // 80000 spent in February
  const auto line = line_of(build_budget_month(db, 2025, 3), food);
  // After 80000 spent in February the carry is 50000 − 80000 = −30000. March's 10000 then leaves
  // −20000 available, which has no percent, and spending 0 is above it, so the status is over.
  EXPECT_EQ(line.carried, -30000);
  EXPECT_EQ(line.available, -20000);
  EXPECT_EQ(line.remaining, -20000);
  EXPECT_EQ(line.used_percent, std::nullopt);
  EXPECT_EQ(line.status, BudgetStatus::over);
}

TEST_F(MonthView, TheRunStopsAtAMonthWithoutPlan) {
  const std::string family(testing::kFamily);
  const auto food = main_expense("Alimentação", true);
  budget(food, 2024, 10, 99999);            // cut off by November
  budget(food, 2024, 12, 0);                // a row of 0 keeps the run going
  seasonal(food, "Natal", 5000, 1, 2025);   // January: seasonal only
  budget(food, 2025, 2, 1000);
  entry(700, "2025-02-01", food);
  entry(100, "2024-12-24", food);
  entry(999, "2025-02-02", food, "pending");  // pending never counts
  // November 2024 has neither a row nor a seasonal item, so the run is December (0 − 100), January
  // (the 5000 seasonal item, nothing spent) and February (1000 − 700), for 5200. October's 99999
  // is never reached.
  EXPECT_EQ(carried_budget_balance(db, family, food, 2025, 3), (1000 - 700) + 5000 + (0 - 100));

  // A category without rollover carries nothing, whatever the months before hold.
  const auto home = main_expense("Moradia");
  budget(home, 2025, 2, 1000);
  budget(home, 2025, 3, 1000);
  EXPECT_EQ(line_of(build_budget_month(db, 2025, 3), home).carried, 0);

  // January 2000 walks into December 1999 and finds nothing.
  budget(food, 2000, 1, 10);
  EXPECT_EQ(line_of(build_budget_month(db, 2000, 1), food).carried, 0);
}

TEST_F(MonthView, TheRunHoldsAtMostThirtySixMonths) {
  const auto food = main_expense("Alimentação", true);
  // The 60 rows cover January 2020 to December 2024: 1000 a month in 2020 and 2021, and 100 from
  // 2022 on. Without the 36-month limit, the 24 older rows would add 24000 more.
  for (int i = 0; i < 60; ++i) budget(food, 2020 + i / 12, 1 + i % 12, i < 24 ? 1000 : 100);
  // 60 months from January 2020; the last 36 are the 100s of 2022..2024.
  EXPECT_EQ(carried_budget_balance(db, std::string(testing::kFamily), food, 2025, 1), 3600);
}

}  // namespace
}  // namespace valmora::services::budgets
