// The budget and seasonal item commands driven end to end through the command layer.
#include <gtest/gtest.h>

#include <string>

#include "core/src/db/test_support.h"
#include "core/src/ids/uuid.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

// Runs a command that must fail and joins code and message with one space, so a single string
// compare checks both.
std::string fails(Invoker& app, std::string_view command, json args) {
  const ApiError e = app.invoke_error(command, std::move(args));
  return e.code + " " + e.message;
}

// gtest builds a new fixture for each test, and so a new migrated temporary database. SetUp adds a
// family, one checking account and the expense category Alimentação, kept in food_.
class BudgetCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    family_ = app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}})["id"]
                  .get<std::string>();
    const auto list = app_.invoke(
        "create_account",
        {{"input", {{"name", "Banco"}, {"type", "checking"}, {"initialBalance", 0}, {"initialBalanceDate", "2025-01-01"}}}});
    // create_account answers the account list. This is the only account, so it is at index 0.
    account_ = list["accounts"][0]["id"].get<std::string>();
    food_ = category("Alimentação", "expense");
  }

  // create_category answers the whole category list, so the new id is found by name and kind. On a
  // miss, ADD_FAILURE marks the test failed without stopping it, and an empty id is returned.
  std::string category(std::string_view name, std::string_view kind, const std::optional<std::string>& parent = {}) {
    const json parent_id = parent ? json(*parent) : json(nullptr);
    const auto list = app_.invoke(
        "create_category", {{"input", {{"name", std::string(name)}, {"kind", std::string(kind)}, {"parentId", parent_id}}}});
    for (const auto& c : list) {
      if (c["name"] == std::string(name) && c["kind"] == std::string(kind)) return c["id"].get<std::string>();
    }
    ADD_FAILURE() << "categoria ausente: " << name;
    return "";
  }

  // Records an expense on the fixture's account. status defaults to confirmed, and a "pending"
  // amount shows under pending instead of spent.
  void spend(std::int64_t amount, std::string_view date, const std::string& category_id,
             std::string_view status = "confirmed") {
    app_.invoke("create_transaction",
                {{"input",
                  {{"type", "expense"}, {"description", "gasto"}, {"amount", amount}, {"date", std::string(date)},
                   {"accountId", account_}, {"categoryId", category_id},
                   {"status", std::string(status)}}}});
  }

  Invoker app_{db::open_migrated_temp_db()};
  std::string family_;
  std::string account_;
  std::string food_;
};

// Checks the exact reply text for one budget. The budget is on Alimentação, but the spending is on
// its child Mercado, and the 79999 still counts against it. 100000 - 79999 gives remaining 20001,
// and 79999/100000 gives usedPercent 79.
TEST_F(BudgetCommands, MonthViewAnswer) {
  // The ledger asks for a category; an older entry may have none.
  app_.db().exec(
      "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, status) "
      "VALUES (?1, ?2, 'expense', 'antigo', 500, '2025-03-02', ?3, 'confirmed')",
      ids::new_uuid_v7(), family_, account_);
  const auto market = category("Mercado", "expense", food_);
  spend(79999, "2025-03-03", market);
  spend(1000, "2025-03-04", market, "pending");
  // invoke_text returns the raw reply string, so key order and number formatting are checked as
  // well.
  const auto reply = app_.invoke_text(
      "set_budget", json{{"year", 2025}, {"month", 3}, {"categoryId", food_}, {"amount", 100000}}.dump());
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(reply.json,
            R"({"lines":[{"available":100000,"budgeted":100000,"carried":0,"categoryActive":true,"categoryId":")" +
                food_ +
                R"(","categoryName":"Alimentação","color":null,"hasBudget":true,"pending":1000,"remaining":20001,)"
                R"("rollover":false,"seasonal":0,"seasonalItems":[],"spent":79999,"status":"ok","usedPercent":79}],)"
                R"("month":3,"totalAvailable":100000,"totalBudgeted":100000,"totalPending":1000,"totalRemaining":20001,)"
                R"("totalSpent":79999,"totalStatus":"ok","totalUsedPercent":79,)"
                R"("unbudgeted":[{"categoryId":null,"categoryName":"Sem categoria","color":null,"pending":0,"spent":500}],)"
                R"("unbudgetedTotal":500,"year":2025})");

  // Spent becomes 80000, 80% of the budget, and the line's status turns from ok to warning.
  spend(1, "2025-03-05", food_);
  EXPECT_EQ(app_.invoke("get_budget_month", {{"year", 2025}, {"month", 3}})["lines"][0]["status"], "warning");
  // -1 does not fit the u32 month and fails at parsing, with the "argumentos inválidos" prefix.
  EXPECT_EQ(fails(app_, "get_budget_month", {{"year", 2025}, {"month", -1}}),
            "INVALID_INPUT argumentos inválidos: valor inválido: inteiro `-1`, esperado número inteiro (u32)");
  // 0 parses and is refused by the service, so no prefix appears.
  EXPECT_EQ(fails(app_, "get_budget_month", {{"year", 2025}, {"month", 0}}), "INVALID_INPUT mês inválido");
  EXPECT_EQ(fails(app_, "set_budget", {{"year", 2025}, {"month", 13}, {"categoryId", food_}, {"amount", -1}}),
            "INVALID_INPUT mês inválido");
}

// A budget of 0 is still a budget. Copying it from February into March reports 1 copied, hasBudget
// true and budgeted 0, and a second copy reports 0.
TEST_F(BudgetCommands, RemoveAndCopy) {
  app_.invoke("set_budget", {{"year", 2025}, {"month", 2}, {"categoryId", food_}, {"amount", 0}});
  const auto copy = app_.invoke("copy_previous_budgets", {{"year", 2025}, {"month", 3}});
  EXPECT_EQ(copy["copied"], 1);
  EXPECT_EQ(copy["month"]["lines"][0]["hasBudget"], true);
  EXPECT_EQ(copy["month"]["lines"][0]["budgeted"], 0);
  EXPECT_EQ(app_.invoke("copy_previous_budgets", {{"year", 2025}, {"month", 3}})["copied"], 0);

  // Arguments given positionally, in the field order of RemoveBudgetArgs. With no budget and no
  // spending, the category leaves no line.
  const auto removed = app_.invoke("remove_budget", json::array({2025, 3, food_}));
  EXPECT_EQ(removed["lines"], json::array());
  // The budget is gone, so a second removal is NOT_FOUND. A two-element array fails the size check
  // against the three fields.
  EXPECT_EQ(fails(app_, "remove_budget", {{"year", 2025}, {"month", 3}, {"categoryId", food_}}),
            "NOT_FOUND esta categoria não tem orçamento neste mês");
  EXPECT_EQ(fails(app_, "remove_budget", json::array({2025, 3})),
            "INVALID_INPUT argumentos inválidos: tamanho inválido 2, esperado registro Args com 3 elementos");
}

// Index 6 (July) is null, so eleven months of 100000 give planned 1100000. With today 2025-03-10,
// two months have elapsed.
TEST_F(BudgetCommands, YearCommandsAndSeasonalItems) {
  json amounts = json::array();
  for (int m = 1; m <= 12; ++m) amounts.push_back(m == 7 ? json(nullptr) : json(100000));
  const auto year = app_.invoke("set_year_budgets",
                                {{"categoryId", food_}, {"year", 2025}, {"amounts", amounts}, {"today", "2025-03-10"}});
  EXPECT_EQ(year["monthsElapsed"], 2);
  EXPECT_EQ(year["lines"][0]["months"][6]["budgeted"], nullptr);
  EXPECT_EQ(year["planned"], 1100000);

  // The description has outer spaces and repeated inner spaces, which the stored item no longer
  // has. endYear is left out.
  const json item = {{"description", "  IPVA   carro "}, {"categoryId", food_}, {"amount", 13}, {"month", 2},
                     {"startYear", 2025}};
  auto view = app_.invoke("create_seasonal_item", {{"input", item}, {"year", 2025}, {"today", "2025-03-10"}});
  ASSERT_EQ(view["seasonalItems"].size(), 1u);
  const auto& stored = view["seasonalItems"][0];
  EXPECT_EQ(stored["description"], "IPVA carro");
  EXPECT_EQ(stored["endYear"], nullptr);
  EXPECT_EQ(stored["categoryName"], "Alimentação");
  EXPECT_EQ(view["seasonalTotal"], 13);
  // A single item of 13 gives monthlyProvision 2.
  EXPECT_EQ(view["monthlyProvision"], 2);
  const std::string id = stored["id"].get<std::string>();

  json changed = item;
  // endYear 2024 falls before startYear 2025 and is refused.
  changed["endYear"] = 2024;
  EXPECT_EQ(fails(app_, "update_seasonal_item", {{"id", id}, {"input", changed}, {"year", 2025}, {"today", "2025-03-10"}}),
            "INVALID_INPUT o último ano não pode ser antes do primeiro");
  // today "ontem" passes parsing and is refused by the service.
  EXPECT_EQ(fails(app_, "create_seasonal_item", {{"input", item}, {"year", 2025}, {"today", "ontem"}}),
            "INVALID_INPUT a data de hoje é inválida");
  EXPECT_EQ(app_.db().query_int("SELECT COUNT(*) FROM seasonal_items"), 2);
  // An id that matches no item is NOT_FOUND.
  EXPECT_EQ(fails(app_, "delete_seasonal_item", {{"id", "x"}, {"year", 2025}, {"today", "2025-03-10"}}),
            "NOT_FOUND gasto sazonal não encontrado");
  // Two items are stored at this point, so deleting one leaves seasonalTotal at 13.
  view = app_.invoke("delete_seasonal_item", {{"id", id}, {"year", 2025}, {"today", "2025-03-10"}});
  EXPECT_EQ(view["seasonalTotal"], 13);

  // Copying into 2026 takes the eleven filled months. Because today is in 2025, no month of 2026
  // has elapsed.
  const auto copy = app_.invoke("copy_previous_year_budgets", {{"year", 2026}, {"today", "2025-03-10"}});
  EXPECT_EQ(copy["copied"], 11);
  EXPECT_EQ(copy["year"]["year"], 2026);
  EXPECT_EQ(copy["year"]["monthsElapsed"], 0);
  // Year 1999 with today "x" is answered with the month error.
  EXPECT_EQ(fails(app_, "get_budget_year", {{"year", 1999}, {"today", "x"}}), "INVALID_INPUT mês inválido");
}

}  // namespace
}  // namespace valmora::commands
