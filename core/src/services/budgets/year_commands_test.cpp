/*
 * Tests the two year commands against a database set up by BudgetFixture. It checks the refusals
 * of set_year_budgets and that none of them leaves a row, and how each month is kept, created or
 * removed. It also checks that an archived category's refusal rolls back the whole year, and that
 * a bad `today` fails only after the write is committed. The last test covers which rows
 * copy_previous_year_budgets copies and which it leaves alone.
 */
#include "core/src/services/budgets/year_commands.h"

#include <gtest/gtest.h>

#include "core/src/services/budgets/budget_test_fixture.h"

namespace valmora::services::budgets {
namespace {

using Amounts = std::vector<std::optional<std::int64_t>>;

class YearCommands : public testing::BudgetFixture {
 protected:
  // Counts every budget row, of every category and year.
  std::int64_t rows() { return count("SELECT COUNT(*) FROM budgets"); }
  // Reads one category's year back as twelve slots, January first. A month without a row stays
  // empty, so a row of 0 and a missing row can be told apart.
  Amounts months_of(const std::string& category_id, int year) {
    Amounts out(12);
    db.query(
        "SELECT month, amount FROM budgets WHERE category_id = ?1 AND year = ?2",
        [&](const db::Row& r) { out[r.int64(0) - 1] = r.int64(1); }, category_id, year);
    return out;
  }
};

TEST_F(YearCommands, SetYearBudgetsRefusals) {
  const auto food = main_expense("Alimentação");
  const auto market = category("Feira", "expense", food);
  // Twelve months of 1000. Each bad array differs from it in one slot only, so each case trips
  // exactly one check.
  Amounts twelve(12, 1000);
  Amounts negative = twelve;
  negative[5] = -1;
  Amounts too_much = twelve;
  // One above 100000000000, the largest amount that SetYearBudgetsKeepsCreatesAndRemoves writes
  // successfully.
  too_much[0] = 100000000001;
  struct Case {
    int year;
    std::string category;
    Amounts amounts;
    std::string message;
  };
  // The first case has both a bad year and a bad size and expects the year message, which pins the
  // year as the first check.
  const Case cases[] = {
      {1999, food, Amounts(11), "mês inválido"},
      {2025, food, Amounts(11), "informe os 12 meses"},
      {2025, food, Amounts(13), "informe os 12 meses"},
      {2025, food, negative, "cada mês deve ficar entre R$ 0,00 e R$ 1 bilhão"},
      {2025, food, too_much, "cada mês deve ficar entre R$ 0,00 e R$ 1 bilhão"},
      {2025, market, twelve, "Feira é uma subcategoria; o orçamento é da categoria principal"},
      {2025, "outra", twelve, "categoria não encontrada"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testing::message_of([&] { (void)set_year_budgets(db, c.category, c.year, c.amounts, "2025-03-10"); }),
              c.message);
  }
  // No case left a row behind, including the category refusals that happen inside the transaction.
  EXPECT_EQ(rows(), 0);
}

TEST_F(YearCommands, SetYearBudgetsKeepsCreatesAndRemoves) {
  const auto food = main_expense("Alimentação");
  budget(food, 2025, 1, 500);
  budget(food, 2025, 2, 500);
  budget(food, 2025, 3, 500);
  Amounts amounts(12);
  amounts[0] = 500;            // same amount
  amounts[1] = 0;              // kept as a row of 0
  amounts[2] = std::nullopt;   // removed
  amounts[3] = 0;              // created as 0
  amounts[11] = 100000000000;  // the largest
  const auto view = set_year_budgets(db, food, 2025, amounts, "2025-03-10");
  EXPECT_EQ(months_of(food, 2025), (Amounts{500, 0, std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt,
                                            std::nullopt, std::nullopt, std::nullopt, std::nullopt, 100000000000}));
  ASSERT_EQ(view.lines.size(), 1u);
  EXPECT_EQ(view.lines[0].months[3].budgeted, 0);
  EXPECT_EQ(view.lines[0].months[2].budgeted, std::nullopt);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE entity = 'budgets' AND action = 'update'"), 1);
}

TEST_F(YearCommands, AnArchivedCategoryNeedingANewRowChangesNoMonth) {
  // The two false flags give an archived category, as the refusal message below confirms.
  const auto water = main_expense("Água", false, false);
  for (int m = 1; m <= 6; ++m) budget(water, 2025, m, 100);
  Amounts amounts(12);
  for (int m = 0; m < 6; ++m) amounts[m] = 200;
  // This call only updates six existing rows, so it succeeds despite the archive: 6 × 200 = 1200
  // planned.
  EXPECT_EQ(set_year_budgets(db, water, 2025, amounts, "2025-03-10").lines.at(0).planned, 1200);

  amounts[0] = std::nullopt;
  amounts[6] = 300;  // July needs a new row
  EXPECT_EQ(testing::message_of([&] { (void)set_year_budgets(db, water, 2025, amounts, "2025-03-10"); }),
            "a categoria Água está arquivada e não recebe orçamento novo");
  // January was cleared in the refused request but is still 200, because its delete was rolled
  // back along with everything else.
  EXPECT_EQ(months_of(water, 2025), (Amounts{200, 200, 200, 200, 200, 200, std::nullopt, std::nullopt, std::nullopt,
                                             std::nullopt, std::nullopt, std::nullopt}));
}

TEST_F(YearCommands, ABadTodayLeavesTheChangeWritten) {
  const auto food = main_expense("Alimentação");
  // A valid write with a date that does not parse: the rows are committed before build_budget_year
  // reads `today`.
  EXPECT_EQ(testing::message_of([&] { (void)set_year_budgets(db, food, 2025, Amounts(12, 7), "amanhã"); }),
            "a data de hoje é inválida");
  // All twelve months of 7 were written even though the call threw.
  EXPECT_EQ(rows(), 12);
}

TEST_F(YearCommands, CopyPreviousYearBudgets) {
  const auto food = main_expense("Alimentação");
  const auto water = main_expense("Água", false, false);
  budget(food, 2024, 1, 100);
  budget(food, 2024, 2, 0);
  budget(food, 2024, 3, 300);
  budget(water, 2024, 1, 100);
  budget(food, 2025, 3, 999);  // kept

  auto copy = copy_previous_year_budgets(db, 2025, "2025-03-10");
  // Food's January and February are copied, including the row of 0. Food's March is blocked by its
  // 2025 row, and water is archived, so 2 of the 4 rows from 2024 are copied.
  EXPECT_EQ(copy.copied, 2u);
  EXPECT_EQ(copy.year.year, 2025);
  EXPECT_EQ(months_of(food, 2025), (Amounts{100, 0, 999, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                            std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(months_of(water, 2025), Amounts(12));
  // A second copy finds every candidate month already filled.
  EXPECT_EQ(copy_previous_year_budgets(db, 2025, "2025-03-10").copied, 0u);
  // 2000 is a valid year, but the year before it holds no rows.
  EXPECT_EQ(copy_previous_year_budgets(db, 2000, "2025-03-10").copied, 0u);
  EXPECT_EQ(testing::message_of([&] { (void)copy_previous_year_budgets(db, 2201, "2025-03-10"); }), "mês inválido");
}

}  // namespace
}  // namespace valmora::services::budgets
