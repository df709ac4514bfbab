/*
 * Tests the category check, the validation order, the three writes against the year view they
 * answer with, and the family boundary on ids and categories. The fixture creates one main expense
 * category, car. input() builds a valid item on it: 150000 in February every year from 2025, with
 * no end. Each test changes only the fields it needs.
 */
#include "core/src/services/budgets/seasonal_items.h"

#include <gtest/gtest.h>

#include "core/src/services/budgets/budget_test_fixture.h"

namespace valmora::services::budgets {
namespace {

class SeasonalItems : public testing::BudgetFixture {
 protected:
  void SetUp() override {
    BudgetFixture::SetUp();
    car = main_expense("Carro");
  }
  SeasonalInput input() const { return SeasonalInput{"IPVA", car, 150000, 2, 2025, std::nullopt}; }
  std::string car;
};

TEST_F(SeasonalItems, CheckBudgetCategory) {
  const auto food = main_expense("Alimentação");
  const auto market = category("Feira", "expense", food);
  const auto salary = category("Salário", "income");
  const auto water = main_expense("Água", false, false);
  const std::string family(testing::kFamily);
  // An archived main expense category is still accepted; only its active flag shows the archiving.
  EXPECT_EQ(check_budget_category(db, family, water).name, "Água");
  EXPECT_FALSE(check_budget_category(db, family, water).active);
  EXPECT_TRUE(check_budget_category(db, family, food).active);
  EXPECT_EQ(testing::message_of([&] { (void)check_budget_category(db, family, market); }),
            "Feira é uma subcategoria; o orçamento é da categoria principal");
  EXPECT_EQ(testing::message_of([&] { (void)check_budget_category(db, family, salary); }),
            "Salário não é uma categoria de despesa");
  // An id that names no category of the family gets the not-found message.
  EXPECT_EQ(testing::message_of([&] { (void)check_budget_category(db, family, "outra"); }),
            "categoria não encontrada");
}

TEST_F(SeasonalItems, ValidationInOrder) {
  const auto market = category("Feira", "expense", car);
  struct Case {
    std::function<void(SeasonalInput&)> change;
    std::string message;
  };
  // Each case breaks one field of a valid input, except the last. That one breaks amount and month
  // together and expects the amount message, showing that the checks stop at the first failure in
  // their order.
  const Case cases[] = {
      {[](SeasonalInput& i) { i.description = " \t "; }, "informe o nome do gasto sazonal"},
      {[](SeasonalInput& i) { i.description = std::string(61, 'a'); },
       "o nome do gasto sazonal pode ter no máximo 60 caracteres"},
      {[&](SeasonalInput& i) { i.category_id = market; },
       "Feira é uma subcategoria; o orçamento é da categoria principal"},
      {[](SeasonalInput& i) { i.amount = 0; }, "o valor deve ser maior que zero"},
      {[](SeasonalInput& i) { i.amount = 100000000001; }, "o valor deve ser maior que zero"},
      {[](SeasonalInput& i) { i.month = 13; }, "o mês deve estar entre 1 e 12"},
      {[](SeasonalInput& i) { i.start_year = 1999; }, "mês inválido"},
      {[](SeasonalInput& i) { i.end_year = 2201; }, "mês inválido"},
      {[](SeasonalInput& i) { i.end_year = 2024; }, "o último ano não pode ser antes do primeiro"},
      {[](SeasonalInput& i) { i.amount = 0; i.month = 0; }, "o valor deve ser maior que zero"},
  };
  for (const auto& c : cases) {
    SeasonalInput in = input();
    c.change(in);
    EXPECT_EQ(testing::message_of([&] { (void)create_seasonal_item(db, in, 2025, "2025-03-10"); }), c.message);
  }
  // No refused input wrote a row.
  EXPECT_EQ(count("SELECT COUNT(*) FROM seasonal_items"), 0);
}

TEST_F(SeasonalItems, CreateUpdateDelete) {
  SeasonalInput in = input();
  in.description = "  IPVA   carro ";
  in.end_year = 2025;  // one year only
  // The blanks in "  IPVA   carro " are collapsed and trimmed. With end year 2025, the item is in
  // force only in 2025.
  auto view = create_seasonal_item(db, in, 2025, "2025-03-10");
  ASSERT_EQ(view.seasonal_items.size(), 1u);
  const std::string id = view.seasonal_items[0].id;
  EXPECT_EQ(view.seasonal_items[0].description, "IPVA carro");
  EXPECT_EQ(view.seasonal_items[0].end_year, 2025);
  // months[1] holds February, the item's month.
  EXPECT_EQ(view.lines.at(0).months[1].seasonal, 150000);
  // The year view of 2026 lists one item, the new one without an end, since the first ended in
  // 2025.
  EXPECT_TRUE(create_seasonal_item(db, input(), 2026, "2025-03-10").seasonal_items.size() == 1);

  // An archived main expense category is accepted.
  db.exec("UPDATE categories SET active = 0 WHERE id = ?1", car);
  in.description = "IPTU";
  in.amount = 90000;
  view = update_seasonal_item(db, id, in, 2025, "2025-03-10");
  // Both items are in force in 2025: the updated one at 90000 and the second at 150000.
  EXPECT_EQ(view.seasonal_total, 90000 + 150000);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE entity = 'seasonal_items' AND action = 'update'"), 1);

  in.amount = 0;
  // An unknown id with an invalid amount still gets the validation message, because validation
  // comes before the update.
  EXPECT_EQ(testing::message_of([&] { (void)update_seasonal_item(db, "nenhum", in, 2025, "2025-03-10"); }),
            "o valor deve ser maior que zero");
  EXPECT_EQ(testing::message_of([&] { (void)update_seasonal_item(db, "nenhum", input(), 2025, "2025-03-10"); }),
            "gasto sazonal não encontrado");
  EXPECT_EQ(testing::message_of([&] { (void)delete_seasonal_item(db, "nenhum", 2025, "2025-03-10"); }),
            "gasto sazonal não encontrado");
  view = delete_seasonal_item(db, id, 2025, "2025-03-10");
  // Deleting the first item leaves only the second one's 150000.
  EXPECT_EQ(view.seasonal_total, 150000);
}

TEST_F(SeasonalItems, ABadTodayLeavesTheItemWritten) {
  // Both calls fail only while building the year view after their insert, so both items stay
  // written.
  EXPECT_EQ(testing::message_of([&] { (void)create_seasonal_item(db, input(), 2025, "10/03/2025"); }),
            "a data de hoje é inválida");
  EXPECT_EQ(testing::message_of([&] { (void)create_seasonal_item(db, input(), 1999, "2025-03-10"); }),
            "mês inválido");
  EXPECT_EQ(count("SELECT COUNT(*) FROM seasonal_items"), 2);
}

TEST_F(SeasonalItems, AnotherFamilysItemIsNotFound) {
  db.exec("INSERT INTO families (id, name, created_at) VALUES ('fam-2', 'Outra', '2099-01-01T00:00:00.000Z')");
  const std::string other_car = ids::new_uuid_v7();
  db.exec("INSERT INTO categories (id, family_id, name, kind) VALUES (?1, 'fam-2', 'Carro', 'expense')", other_car);
  const std::string id = ids::new_uuid_v7();
  db.exec(
      "INSERT INTO seasonal_items (id, family_id, description, category_id, amount, month, start_year) "
      "VALUES (?1, 'fam-2', 'IPVA', ?2, 1, 1, 2025)",
      id, other_car);
  // The item exists, but under fam-2, so the family filter finds nothing to change or delete.
  EXPECT_EQ(testing::message_of([&] { (void)update_seasonal_item(db, id, input(), 2025, "2025-03-10"); }),
            "gasto sazonal não encontrado");
  EXPECT_EQ(testing::message_of([&] { (void)delete_seasonal_item(db, id, 2025, "2025-03-10"); }),
            "gasto sazonal não encontrado");
  SeasonalInput foreign = input();
  foreign.category_id = other_car;
  // A category of another family is reported as not found rather than refused.
  EXPECT_EQ(testing::message_of([&] { (void)create_seasonal_item(db, foreign, 2025, "2025-03-10"); }),
            "categoria não encontrada");
}

}  // namespace
}  // namespace valmora::services::budgets
