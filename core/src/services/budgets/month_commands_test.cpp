/*
 * Tests set_budget, remove_budget and copy_previous_budgets against the budget fixture's database.
 * The checks cover the stored rows, the audit_log entries the writes leave and the month views the
 * commands return. The fixture class adds counters over budgets and audit_log and a reader of one
 * row's amount.
 */
#include "core/src/services/budgets/month_commands.h"

#include <gtest/gtest.h>

#include "core/src/services/budgets/budget_test_fixture.h"

namespace valmora::services::budgets {
namespace {

class MonthCommands : public testing::BudgetFixture {
 protected:
  std::int64_t rows() { return count("SELECT COUNT(*) FROM budgets"); }
  std::int64_t history(std::string_view action) {
    // value_or(-1) makes a missing result differ from a count of zero.
    return db.query_int("SELECT COUNT(*) FROM audit_log WHERE entity = 'budgets' AND action = ?1", action).value_or(-1);
  }
  std::optional<std::int64_t> amount(const std::string& category_id, int year, int month) {
    return db.query_int("SELECT amount FROM budgets WHERE category_id = ?1 AND year = ?2 AND month = ?3", category_id,
                        year, month);
  }
};

TEST_F(MonthCommands, SetBudgetRefusals) {
  const auto food = main_expense("Alimentação");
  const auto market = category("Feira", "expense", food);
  const auto salary = category("Salário", "income");
  const auto water = main_expense("Água", false, false);
  struct Case {
    int year;
    unsigned month;
    std::string category;
    std::int64_t amount;
    std::string message;
  };
  const Case cases[] = {
      {2025, 13, food, -1, "mês inválido"},
      {1999, 1, food, 1, "mês inválido"},
      {2025, 3, food, -1, "o valor orçado não pode ser negativo"},
      {2025, 3, food, 100000000001, "o valor orçado pode ser no máximo R$ 1 bilhão"},
      {2025, 3, "outra", 1, "categoria não encontrada"},
      {2025, 3, salary, 1, "Salário não é uma categoria de despesa"},
      {2025, 3, market, 1, "Feira é uma subcategoria; o orçamento é da categoria principal e já inclui o gasto dela"},
      {2025, 3, water, 1, "a categoria Água está arquivada e não recebe orçamento novo"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testing::message_of([&] { (void)set_budget(db, c.year, c.month, c.category, c.amount); }), c.message);
  }
  // No refusal wrote a row.
  EXPECT_EQ(rows(), 0);
}

TEST_F(MonthCommands, SetBudgetInsertsThenUpdates) {
  const auto food = main_expense("Alimentação");
  // A budget of 0 still creates a row and a line with has_budget true.
  auto view = set_budget(db, 2025, 3, food, 0);
  ASSERT_EQ(view.lines.size(), 1u);
  EXPECT_TRUE(view.lines[0].has_budget);
  EXPECT_EQ(view.lines[0].budgeted, 0);
  EXPECT_EQ(history("insert"), 1);

  (void)set_budget(db, 2025, 3, food, 100000000000);
  (void)set_budget(db, 2025, 3, food, 100000000000);
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(amount(food, 2025, 3), 100000000000);
  EXPECT_EQ(history("update"), 1);  // the same amount again records nothing

  // An archived category keeps changing the rows it already has.
  db.exec("UPDATE categories SET active = 0 WHERE id = ?1", food);
  view = set_budget(db, 2025, 3, food, 5);
  EXPECT_EQ(view.lines[0].budgeted, 5);
  EXPECT_FALSE(view.lines[0].category_active);
}

TEST_F(MonthCommands, RemoveBudget) {
  const auto food = main_expense("Alimentação");
  const auto car = main_expense("Carro");
  budget(food, 2025, 3, 1000);
  budget(car, 2025, 3, 1000);
  // Starts in 2025 with no end year, so it applies to March 2025.
  seasonal(car, "IPVA", 500, 3, 2025);
  EXPECT_TRUE(remove_budget(db, 2025, 3, food).lines.size() == 1);
  const auto view = remove_budget(db, 2025, 3, car);
  ASSERT_EQ(view.lines.size(), 1u);  // the seasonal item keeps the line
  EXPECT_FALSE(view.lines[0].has_budget);
  EXPECT_EQ(testing::message_of([&] { (void)remove_budget(db, 2025, 3, food); }),
            "esta categoria não tem orçamento neste mês");
  // An unknown id gives the same message, since remove_budget never looks the category up.
  EXPECT_EQ(testing::message_of([&] { (void)remove_budget(db, 2025, 3, "nenhuma"); }),
            "esta categoria não tem orçamento neste mês");
  EXPECT_EQ(testing::message_of([&] { (void)remove_budget(db, 2025, 0, food); }), "mês inválido");
  // Only the two successful deletes leave audit entries.
  EXPECT_EQ(history("delete"), 2);
}

TEST_F(MonthCommands, CopyPreviousBudgets) {
  const auto food = main_expense("Alimentação");
  const auto home = main_expense("Moradia");
  const auto water = main_expense("Água", false, false);
  const auto fun = main_expense("Lazer");
  budget(food, 2025, 2, 1000);
  budget(home, 2025, 2, 2000);
  budget(water, 2025, 2, 3000);
  budget(fun, 2025, 2, 0);
  budget(home, 2025, 3, 0);  // kept

  // Food and fun are copied, home keeps its 0 row and archived water is skipped. Two rows are
  // inserted, and three lines appear.
  auto copy = copy_previous_budgets(db, 2025, 3);
  EXPECT_EQ(copy.copied, 2u);
  EXPECT_EQ(amount(food, 2025, 3), 1000);
  EXPECT_EQ(amount(home, 2025, 3), 0);
  EXPECT_EQ(amount(water, 2025, 3), std::nullopt);
  EXPECT_EQ(amount(fun, 2025, 3), 0);
  EXPECT_EQ(copy.month.lines.size(), 3u);
  // A second run finds every active category already present and copies nothing.
  EXPECT_EQ(copy_previous_budgets(db, 2025, 3).copied, 0u);

  budget(food, 2024, 12, 700);
  EXPECT_EQ(copy_previous_budgets(db, 2025, 1).copied, 1u);
  EXPECT_EQ(amount(food, 2025, 1), 700);
  // (2000, 1) reads December 1999, which has no rows.
  EXPECT_EQ(copy_previous_budgets(db, 2000, 1).copied, 0u);
  EXPECT_EQ(testing::message_of([&] { (void)copy_previous_budgets(db, 2025, 13); }), "mês inválido");
}

}  // namespace
}  // namespace valmora::services::budgets
