/*
 * Tests build_budget_year. The first test checks the order of its input checks on a database
 * without a family; the others cover an empty year, how `today` sets months_elapsed, and a worked
 * year that exercises line creation, ordering, projection, seasonal items and last year's
 * spending. The last two check the rounding of the monthly provision and the projection of months
 * still ahead.
 */
#include "core/src/services/budgets/year_view.h"

#include <gtest/gtest.h>

#include "core/src/services/budgets/budget_test_fixture.h"

namespace valmora::services::budgets {
namespace {

using YearView = testing::BudgetFixture;

// Finds a line by category id, or returns null, so the assertions do not depend on line order.
const BudgetYearLine* line_of(const BudgetYearView& view, const std::string& id) {
  for (const auto& line : view.lines) {
    if (line.category_id == id) return &line;
  }
  return nullptr;
}

TEST(YearViewWithoutFamily, ChecksTheYearBeforeTodayAndTodayBeforeTheFamily) {
  // A fresh database in which no family has been created.
  auto temp = db::make_temp_db();
  // 1999 is refused before the unparsable `today` is looked at.
  EXPECT_EQ(testing::message_of([&] { (void)build_budget_year(temp.db, 1999, "não é data"); }), "mês inválido");
  EXPECT_EQ(testing::message_of([&] { (void)build_budget_year(temp.db, 2201, "2025-03-10"); }), "mês inválido");
  EXPECT_EQ(testing::message_of([&] { (void)build_budget_year(temp.db, 2025, "2025-13-01"); }),
            "a data de hoje é inválida");
  // The missing family is reported only once both the year and the date are valid.
  EXPECT_EQ(testing::message_of([&] { (void)build_budget_year(temp.db, 2025, "2025-03-10"); }),
            "a família ainda não foi criada");
}

TEST_F(YearView, AnEmptyYear) {
  const auto view = build_budget_year(db, 2025, "2025-03-10");
  EXPECT_TRUE(view.lines.empty());
  EXPECT_TRUE(view.seasonal_items.empty());
  EXPECT_EQ(view.planned_by_month, std::vector<std::int64_t>(12, 0));
  EXPECT_EQ(view.spent_by_month, std::vector<std::int64_t>(12, 0));
  // A single assertion over the five year totals, whose sum is 0 for a year with no data.
  EXPECT_EQ(view.planned + view.spent + view.projection + view.seasonal_total + view.monthly_provision, 0);
}

TEST_F(YearView, MonthsElapsedFollowToday) {
  struct Case {
    int year;
    const char* today;
    std::uint32_t elapsed;
  };
  // 10 March 2025 closes two months, 31 January none and 31 December eleven; a past year closes
  // all twelve and a future year none.
  const Case cases[] = {{2025, "2025-03-10", 2}, {2025, "2025-01-31", 0}, {2025, "2025-12-31", 11},
                        {2024, "2025-03-10", 12}, {2026, "2025-03-10", 0}};
  for (const auto& c : cases) EXPECT_EQ(build_budget_year(db, c.year, c.today).months_elapsed, c.elapsed) << c.today;
}

TEST_F(YearView, LinesMonthsAndProjection) {
  const auto food = main_expense("Alimentação");
  const auto market = category("Mercado", "expense", food);
  const auto car = main_expense("carro", false, false);  // archived, seasonal only
  const auto leisure = main_expense("Lazer");            // only pending spending
  const auto income = category("Salário", "income");
  budget(food, 2025, 1, 100000);
  budget(food, 2025, 3, 100000);
  budget(food, 2025, 4, 100000);
  budget(food, 2025, 5, 0);
  budget(income, 2025, 3, 5);  // not a main expense category: no line
  entry(90000, "2025-01-15", food);
  // Spending on the subcategory Mercado rolls up into food's March.
  entry(150000, "2025-03-15", market);
  entry(30000, "2025-04-15", food);
  entry(20000, "2025-04-16", food, "pending");
  entry(4000, "2025-06-01", leisure, "pending");
  // Income spending creates no line.
  entry(1000, "2025-06-01", income, "confirmed", "income");
  // An entry with no category counts in no line and in no month total.
  entry(77, "2025-02-01", std::nullopt);
  seasonal(car, "IPVA", 120000, 2, 2020);
  // This item ended in 2024, so it is not in force in 2025.
  seasonal(car, "IPTU antigo", 1, 2, 2020, 2024);
  entry(5000, "2024-07-01", food);   // last year
  entry(6000, "2024-07-02", market, "pending");
  entry(8000, "2024-07-03", main_expense("Viagem"));  // spent only last year: no line

  const auto view = build_budget_year(db, 2025, "2025-03-10");
  // Three lines, ordered by lowercased name: Alimentação, carro, Lazer. Viagem and Salário get
  // none.
  ASSERT_EQ(view.lines.size(), 3u);
  EXPECT_EQ(view.lines[0].category_id, food);
  EXPECT_EQ(view.lines[1].category_id, car);
  EXPECT_EQ(view.lines[2].category_id, leisure);

  const auto& f = *line_of(view, food);
  EXPECT_EQ(f.months[0].budgeted, 100000);
  EXPECT_EQ(f.months[1].budgeted, std::nullopt);
  EXPECT_EQ(f.months[4].budgeted, 0);
  EXPECT_EQ(f.months[2].spent, 150000);
  EXPECT_EQ(f.months[3].pending, 20000);
  EXPECT_EQ(f.planned, 300000);
  // Spent counts confirmed entries only: 90000 + 150000 + 30000. The pending 20000 is left out.
  EXPECT_EQ(f.spent, 270000);
  // January elapsed: its spending; March over plan: 150000; April 100000 > 30000 + 20000.
  EXPECT_EQ(f.projection, 90000 + 150000 + 100000);
  // Only the confirmed 5000 from 2024 counts; the 6000 pending on Mercado does not.
  EXPECT_EQ(f.last_year_spent, 5000);

  const auto& c = *line_of(view, car);
  EXPECT_FALSE(c.category_active);
  // February is index 1, the month of the IPVA item.
  EXPECT_EQ(c.months[1].seasonal, 120000);
  EXPECT_EQ(c.planned, 120000);
  EXPECT_EQ(c.projection, 0);  // February is elapsed and nothing was spent

  const auto& l = *line_of(view, leisure);
  EXPECT_EQ(l.spent, 0);
  // June is open and has no plan, so it projects spent plus pending: 0 + 4000.
  EXPECT_EQ(l.projection, 4000);

  EXPECT_EQ(view.planned_by_month[1], 120000);
  EXPECT_EQ(view.spent_by_month[2], 150000);
  EXPECT_EQ(view.spent_by_month[1], 0);  // spending without a category belongs to no line
  // Food's 300000 plus car's 120000.
  EXPECT_EQ(view.planned, 420000);
  EXPECT_EQ(view.spent, 270000);
  // Food projects 340000 and leisure 4000, while car projects 0.
  EXPECT_EQ(view.projection, 344000);
  ASSERT_EQ(view.seasonal_items.size(), 1u);
  EXPECT_EQ(view.seasonal_items[0].description, "IPVA");
  EXPECT_EQ(view.seasonal_items[0].category_name, "carro");
  EXPECT_EQ(view.seasonal_items[0].end_year, std::nullopt);
  EXPECT_EQ(view.seasonal_total, 120000);
  // 120000 / 12 = 10000, with no remainder to round up.
  EXPECT_EQ(view.monthly_provision, 10000);

  // A past year projects what it spent; the year 2000 reads no year before.
  const auto past = build_budget_year(db, 2025, "2026-01-01");
  EXPECT_EQ(line_of(past, food)->projection, line_of(past, food)->spent);
  EXPECT_EQ(past.projection, past.spent);
  // Entries exist in 1999 and in 2000. Building 2000 must not read 1999, so food's last_year_spent
  // stays 0 even though food has a line from its 2000 entry.
  entry(1, "1999-05-05", food);
  entry(2, "2000-05-05", food);
  EXPECT_EQ(line_of(build_budget_year(db, 2000, "2025-03-10"), food)->last_year_spent, 0);
}

TEST_F(YearView, MonthlyProvisionRoundsUp) {
  const auto car = main_expense("Carro");
  // Pairs of seasonal total and expected provision; any remainder rounds up.
  const std::pair<std::int64_t, std::int64_t> cases[] = {{0, 0}, {1, 1}, {12, 1}, {13, 2}};
  for (const auto& [total, provision] : cases) {
    // Clears the items so each case starts from its own total.
    db.exec("DELETE FROM seasonal_items");
    if (total > 0) seasonal(car, "IPVA", total, 6, 2025);
    const auto view = build_budget_year(db, 2025, "2025-03-10");
    EXPECT_EQ(view.seasonal_total, total);
    EXPECT_EQ(view.monthly_provision, provision) << total;
  }
}

TEST_F(YearView, AMonthAheadProjectsTheLargerOfPlanAndSpending) {
  const auto food = main_expense("Alimentação");
  budget(food, 2025, 6, 100000);
  budget(food, 2025, 7, 100000);
  entry(150000, "2025-06-10", food);
  entry(30000, "2025-07-10", food);
  entry(20000, "2025-07-11", food, "pending");
  const auto view = build_budget_year(db, 2025, "2025-03-10");
  // Both months are still ahead of 10 March. June projects its 150000 of spending over its 100000
  // plan, and July its 100000 plan over 30000 + 20000.
  EXPECT_EQ(line_of(view, food)->projection, 150000 + 100000);
}

}  // namespace
}  // namespace valmora::services::budgets
