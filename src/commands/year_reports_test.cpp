// The yearly tax report and the year review driven end to end through the command layer, on rows
// written straight into the tables.
#include <gtest/gtest.h>

#include <string>

#include "core/src/db/test_support.h"
#include "core/src/ids/uuid.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

// Builds the expected INVALID_INPUT error with its exact message.
ApiError invalid(std::string_view message) { return ApiError{"INVALID_INPUT", std::string(message)}; }

// Rows are written straight into the tables, so a test can set dates, statuses and kinds directly.
// Every fixture starts with the account Banco, opened with 100000 on 2020-01-01.
class YearReportCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto family =
        app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
    family_ = family["id"].get<std::string>();
    // Index 0 of the members list is read as the owner Ana.
    ana_ = family["members"][0]["userId"].get<std::string>();
    bank_ = account("Banco", "2020-01-01", 100000);
  }

  db::Db& db() { return app_.db(); }

  // Writes a checking account at the fixed institution "Banco X". The opening balance defaults to
  // 0.
  std::string account(std::string_view name, std::string_view opening_date, std::int64_t opening = 0) {
    const std::string id = ids::new_uuid_v7();
    db().exec("INSERT INTO accounts (id, family_id, name, institution, type, initial_balance, initial_balance_date) "
              "VALUES (?1, ?2, ?3, 'Banco X', 'checking', ?4, ?5)",
              id, family_, name, opening, opening_date);
    return id;
  }
  // When `parent` or `deductible` is nullopt, the column is bound as NULL.
  std::string category(std::string_view name, std::string_view kind = "expense",
                       std::optional<std::string> parent = std::nullopt,
                       std::optional<std::string> deductible = std::nullopt) {
    const std::string id = ids::new_uuid_v7();
    db().exec("INSERT INTO categories (id, family_id, name, kind, parent_id, tax_deductible) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
              id, family_, name, kind, parent, deductible);
    return id;
  }
  // Every member has its initializer: an entry names only the fields it sets.
  struct Entry {
    // With these defaults, an empty Entry is a confirmed expense of 0 on 2025-03-10, with no
    // category, responsible member or destination.
    std::string type = "expense";
    std::int64_t amount = 0;
    std::string date = "2025-03-10";
    std::optional<std::string> category{};
    std::optional<std::string> responsible{};
    std::string status = "confirmed";
    std::string description = "Compra";
    std::optional<std::string> destination{};
  };
  // Every entry is written on `bank_`, so it moves the one account the tax report lists.
  std::string entry(Entry e) {
    const std::string id = ids::new_uuid_v7();
    db().exec("INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, category_id, "
              "responsible_user_id, status, destination_account_id) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
              id, family_, e.type, e.description, e.amount, e.date, bank_, e.category, e.responsible, e.status,
              e.destination);
    return id;
  }
  // Writes a stock investment with an application date of 2024-03-01 and the given cost and
  // current value.
  std::string investment(std::string_view name, std::int64_t invested, std::int64_t current) {
    const std::string id = ids::new_uuid_v7();
    db().exec("INSERT INTO investments (id, family_id, name, institution, type, invested_amount, current_value, "
              "application_date) VALUES (?1, ?2, ?3, 'Corretora', 'stock', ?4, ?5, '2024-03-01')",
              id, family_, name, invested, current);
    return id;
  }
  // Forces the entry to be income, writes it, and then links the new transaction to the investment
  // under `kind`. The link must come after the entry, because it needs the transaction's id.
  void dividend(const std::string& investment_id, std::string_view kind, Entry e) {
    e.type = "income";
    const std::string tx = entry(e);
    db().exec("INSERT INTO investment_dividends (id, investment_id, kind, transaction_id) VALUES (?1, ?2, ?3, ?4)",
              ids::new_uuid_v7(), investment_id, kind, tx);
  }

  Invoker app_{db::open_migrated_temp_db()};
  std::string family_, ana_, bank_;
};

TEST_F(YearReportCommands, TaxReportAnswer) {
  // Marks the category as deductible with kind "health", so "Consulta" shows up under deductibles.
  const std::string health = category("Saúde", "expense", std::nullopt, "health");
  const std::string salary = category("Salário", "income");
  const std::string stocks = investment("PETR4", 10000, 12000);
  db().exec("INSERT INTO assets (id, family_id, name, type, current_value, created_at) "
            "VALUES ('a1', ?1, 'Carro', 'vehicle', 5000000, '2024-05-01T12:00:00.000Z')",
            family_);
  db().exec("INSERT INTO liabilities (id, family_id, name, type, original_amount, current_balance, created_at) "
            "VALUES ('l1', ?1, 'Financiamento', 'financing', 900000, 800000, '2024-01-01T00:00:00.000Z')",
            family_);
  // The payment is dated after 2025 ended and leaves the balance at 800000. For 2025, the report
  // adds the 10000 back: 800000 + 10000 = 810000.
  db().exec("INSERT INTO audit_log (entity, entity_id, action, payload) VALUES ('liability', 'l1', 'payment', "
            "json_object('amount', 10000, 'date', '2026-01-10', 'installment', 3, 'balanceAfter', 800000))");
  entry({.amount = 25000, .date = "2025-04-02", .category = health, .responsible = ana_, .description = "Consulta"});
  entry({.type = "income", .amount = 500000, .date = "2025-01-05", .category = salary});
  dividend(stocks, "jcp", {.amount = 1500, .date = "2025-06-30", .category = salary});
  // This dividend is pending and has no category.
  dividend(stocks, "other", {.amount = 300, .date = "2025-07-30", .status = "pending"});

  // The account's current value is 100000 opening + 500000 salary + 1500 JCP - 25000 consultation
  // = 576500. The pending 300 is left out of it, and out of incomes (500000 + 1500 = 501500), yet
  // it still appears under dividends.
  const json expected = {
      {"year", 2025},
      {"accounts",
       {{{"name", "Banco"}, {"institution", "Banco X"}, {"active", true}, {"previous", 100000}, {"current", 576500}}}},
      {"investments", {{{"name", "PETR4"}, {"detail", "Corretora"}, {"cost", 10000}, {"current", 12000}}}},
      {"assets", {{{"name", "Carro"}, {"detail", nullptr}, {"cost", 5000000}, {"current", 5000000}}}},
      {"debts", {{{"name", "Financiamento"}, {"balanceAtYearEnd", 810000}}}},
      {"deductibles",
       {{{"kind", "health"},
         {"total", 25000},
         {"items",
          {{{"date", "2025-04-02"},
            {"description", "Consulta"},
            {"categoryName", "Saúde"},
            {"responsibleName", "Ana"},
            {"amount", 25000}}}}}}},
      {"incomes", {{{"categoryName", "Salário"}, {"amount", 501500}}}},
      {"incomeTotal", 501500},
      {"dividends",
       {{{"kind", "jcp"}, {"label", "JCP"}, {"amount", 1500}}, {{"kind", "other"}, {"label", "Proventos"}, {"amount", 300}}}},
  };
  EXPECT_EQ(app_.invoke("get_tax_report", {{"year", 2025}}), expected);

  const auto early = app_.invoke("get_tax_report", {{"year", 2000}});
  // The account was opened in 2020, so 2000 lists no accounts.
  EXPECT_EQ(early["accounts"], json::array());
  EXPECT_EQ(early["debts"], json::array());  // created after 2000
  EXPECT_EQ(early["incomeTotal"], 0);
  // By 2200 no payment comes after the year's end, so the balance stays 800000.
  EXPECT_EQ(app_.invoke("get_tax_report", {{"year", 2200}})["debts"][0]["balanceAtYearEnd"], 800000);

  // The tests accept years from 2000 to 2200 and refuse years just outside that range.
  EXPECT_EQ(app_.invoke_error("get_tax_report", {{"year", 1999}}), invalid("ano inválido"));
  EXPECT_EQ(app_.invoke_error("get_tax_report", {{"year", 2201}}), invalid("ano inválido"));
  EXPECT_EQ(app_.invoke_error("get_tax_report", json::object()), invalid("argumentos inválidos: falta o campo `year`"));
  // 4294967296 is 2^32, which does not fit in the i32 the parser expects.
  EXPECT_EQ(app_.invoke_error("get_tax_report", {{"year", 4294967296}}),
            invalid("argumentos inválidos: valor inválido: inteiro `4294967296`, esperado número inteiro (i32)"));
}

TEST_F(YearReportCommands, YearReviewAnswer) {
  const std::string food = category("Mercado");
  // The 3000 income falls in 2024, so it only feeds `previous`.
  entry({.type = "income", .amount = 10000, .date = "2025-02-05"});
  entry({.amount = 4000, .date = "2025-02-10", .category = food, .description = "Feira"});
  entry({.amount = 1000, .date = "2025-07-01", .description = "Padaria"});
  entry({.type = "income", .amount = 3000, .date = "2024-11-11"});
  db().exec("INSERT INTO patrimony_snapshots (family_id, month, accounts, investments, assets, liabilities, cards, net) "
            "VALUES (?1, '2025-06', 9000, 1000, 0, 500, 0, 9500)",
            family_);
  db().exec("INSERT INTO goals (id, family_id, name, target_amount, current_amount) VALUES ('g1', ?1, 'Reserva', 100, 100)",
            family_);
  const std::string stocks = investment("PETR4", 10000, 12000);
  // This pending 200 is counted under dividends but left out of the totals and the transaction
  // count.
  dividend(stocks, "dividend", {.amount = 200, .date = "2025-09-01", .status = "pending"});

  const auto r = app_.invoke("year_review", {{"year", 2025}, {"today", "2031-01-01"}});
  EXPECT_EQ(r["year"], 2025);
  // Net is 10000 - 5000 = 5000, and the savings rate is net over income in basis points: 5000 /
  // 10000 → 5000.
  EXPECT_EQ(r["totals"], (json{{"income", 10000}, {"expense", 5000}, {"net", 5000}, {"savingsRateBp", 5000}}));
  // 2024 had 3000 income and no expense, which is a rate of 10000 basis points.
  EXPECT_EQ(r["previous"], (json{{"income", 3000}, {"expense", 0}, {"net", 3000}, {"savingsRateBp", 10000}}));
  ASSERT_EQ(r["months"].size(), 12u);
  // February: 10000 - 4000 = 6000 net, which is 6000 basis points of its income.
  EXPECT_EQ(r["months"][1], (json{{"year", 2025}, {"month", 2}, {"income", 10000}, {"expense", 4000}, {"net", 6000},
                                  {"savingsRateBp", 6000}}));
  EXPECT_EQ(r["bestMonth"], r["months"][1]);
  // July is the worst month, with its 1000 uncategorized expense, ahead of the other months with
  // no activity.
  EXPECT_EQ(r["worstMonth"], r["months"][6]);
  ASSERT_EQ(r["topCategories"].size(), 2u);
  EXPECT_EQ(r["topCategories"][0]["name"], "Mercado");
  // Mercado's 4000 is 8000 basis points of the 5000 total expense.
  EXPECT_EQ(r["topCategories"][0]["shareBp"], 8000);
  EXPECT_EQ(r["topCategories"][1]["name"], "Sem categoria");
  ASSERT_EQ(r["topExpenses"].size(), 2u);
  EXPECT_EQ(r["topExpenses"][0]["description"], "Feira");
  EXPECT_EQ(r["topExpenses"][0]["categoryName"], "Mercado");
  // The only snapshot is June, so both ends are the pair [month, net] from that row.
  EXPECT_EQ(r["patrimonyStart"], (json{"2025-06", 9500}));
  EXPECT_EQ(r["patrimonyEnd"], (json{"2025-06", 9500}));
  EXPECT_EQ(r["dividends"], 200);
  // The goal is complete because current equals target. It also appears for the year 2000 below,
  // so goals are not filtered by year.
  EXPECT_EQ(r["goalsCompleted"], (json{"Reserva"}));
  EXPECT_EQ(r["subscriptionsMonthly"], 0);
  // Only the three confirmed 2025 entries are counted.
  EXPECT_EQ(r["transactionsCount"], 3);
  EXPECT_EQ(r.size(), 14u);

  const auto empty = app_.invoke("year_review", {{"year", 2000}, {"today", "2031-01-01"}});
  EXPECT_EQ(empty["previous"], nullptr);
  EXPECT_EQ(empty["bestMonth"], nullptr);
  EXPECT_EQ(empty["worstMonth"], nullptr);
  EXPECT_EQ(empty["patrimonyStart"], nullptr);
  EXPECT_EQ(empty["topCategories"], json::array());
  // With zero income, the savings rate is null rather than a division by zero.
  EXPECT_EQ(empty["totals"], (json{{"income", 0}, {"expense", 0}, {"net", 0}, {"savingsRateBp", nullptr}}));
  EXPECT_EQ(empty["goalsCompleted"], (json{"Reserva"}));

  // The year is checked before `today`: "x" is reported as a bad year.
  EXPECT_EQ(app_.invoke_error("year_review", {{"year", 1999}, {"today", "x"}}), invalid("ano inválido"));
  EXPECT_EQ(app_.invoke_error("year_review", {{"year", 2025}, {"today", "x"}}), invalid("a data de hoje é inválida"));
  EXPECT_EQ(app_.invoke_error("year_review", {{"year", 2025}}), invalid("argumentos inválidos: falta o campo `today`"));
}

}  // namespace
}  // namespace valmora::commands
