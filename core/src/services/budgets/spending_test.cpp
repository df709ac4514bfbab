/*
 * Tests the roll-up of spending to main categories by part or by entry. It also covers the entry
 * kinds and statuses that never count, the month's first and last days, and the refusal of an
 * overflowing sum.
 */
#include "core/src/services/budgets/spending.h"

#include <gtest/gtest.h>

#include "core/src/services/budgets/budget_test_fixture.h"

namespace valmora::services::budgets {
namespace {

using Spending = testing::BudgetFixture;

SpendingSums sums_of(const CategorySpending& spending, const std::optional<std::string>& key) {
  const auto found = spending.find(key);
  // An absent key reads as −1, so it cannot pass for a key whose sums are zero.
  return found == spending.end() ? SpendingSums{-1, -1} : found->second;
}

TEST_F(Spending, RollsUpToTheMainCategoryByPartOrEntry) {
  const auto food = main_expense("Alimentação");
  const auto market = category("Mercado", "expense", food);
  const auto home = main_expense("Moradia");
  entry(1000, "2025-03-01", food);
  entry(200, "2025-03-31", market);
  entry(30, "2025-03-15", market, "pending");
  split_entry("2025-03-10", {{market, 400}, {home, 600}});
  entry(5, "2025-03-20", std::nullopt);
  const auto card_id = card("Visa", wallet);
  const auto purchase = raw_entry("expense", 1200, "2025-03-28", std::nullopt, std::nullopt, "confirmed", card_id);
  // The card purchase is given the home category afterwards, so it counts whole under home in the
  // month of its date.
  db.exec("UPDATE transactions SET category_id = ?1 WHERE id = ?2", home, purchase);

  // Never counted: another month, cancelled, income, transfer, investment.
  entry(7, "2025-04-01", food);
  entry(7, "2025-02-28", food);
  entry(7, "2025-03-05", food, "cancelled");
  entry(7, "2025-03-05", category("Salário", "income"), "confirmed", "income");
  raw_entry("transfer", 7, "2025-03-05", wallet, account("Banco"));
  raw_investment_entry("investment", 7, "2025-03-05", wallet, investment("CDB"));

  const auto spending = month_spending_by_category(db, std::string(testing::kFamily), 2025, 3);
  // There are three keys. Food has 1000 + 200 + 400 = 1600 confirmed and 30 pending, home has 600
  // + 1200 = 1800, and the uncategorized 5 sits under none.
  EXPECT_EQ(spending.size(), 3u);
  EXPECT_EQ(sums_of(spending, food).confirmed, 1600);
  EXPECT_EQ(sums_of(spending, food).pending, 30);
  EXPECT_EQ(sums_of(spending, home).confirmed, 1800);
  EXPECT_EQ(sums_of(spending, home).pending, 0);
  EXPECT_EQ(sums_of(spending, std::nullopt).confirmed, 5);
}

TEST_F(Spending, TheMonthEndsOnItsLastDay) {
  const auto food = main_expense("Alimentação");
  entry(1, "2024-02-29", food);
  entry(10, "2024-03-01", food);
  entry(100, "2025-04-30", food);
  entry(1000, "2025-05-01", food);
  const std::string family(testing::kFamily);
  // 2024 is a leap year, so 29 February counts in February and 1 March does not.
  EXPECT_EQ(sums_of(month_spending_by_category(db, family, 2024, 2), food).confirmed, 1);
  EXPECT_EQ(sums_of(month_spending_by_category(db, family, 2025, 4), food).confirmed, 100);
  // A month without entries gives an empty map, not keys with zero sums.
  EXPECT_TRUE(month_spending_by_category(db, family, 2025, 6).empty());
}

TEST_F(Spending, AnOverflowingSumIsRefused) {
  const auto food = main_expense("Alimentação");
  entry(std::numeric_limits<std::int64_t>::max(), "2025-03-01", food);
  // int64 max plus 1 overflows the food sum.
  entry(1, "2025-03-02", food);
  EXPECT_EQ(testing::message_of([&] { (void)month_spending_by_category(db, std::string(testing::kFamily), 2025, 3); }),
            "soma monetária excedeu o limite");
}

}  // namespace
}  // namespace valmora::services::budgets
