// The period reports driven end to end through the command layer, on entries written straight
// into the tables.
#include <gtest/gtest.h>

#include <string>

#include "core/src/db/test_support.h"
#include "core/src/ids/uuid.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

// Both build the error a command is expected to return: a code plus the exact user-facing message.
ApiError invalid(std::string_view message) { return ApiError{"INVALID_INPUT", std::string(message)}; }
ApiError missing(std::string_view message) { return ApiError{"NOT_FOUND", std::string(message)}; }

// Each test gets a fresh migrated temporary database through `app_`, so no data carries over
// between tests.
class ReportCommands : public ::testing::Test {
 protected:
  // Creates a family owned by Ana, adds Bia, and opens the "Banco" account with zero balance in
  // 2020. Its opening comes before every date the tests use.
  void SetUp() override {
    const auto family =
        app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
    family_ = family["id"].get<std::string>();
    // The owner is the first member of the family returned by setup_family.
    ana_ = family["members"][0]["userId"].get<std::string>();
    // add_family_member answers with the whole member list, where Bia follows Ana at index 1.
    bia_ = app_.invoke("add_family_member", {{"name", "Bia"}})["members"][1]["userId"].get<std::string>();
    bank_ = account("Banco", "2020-01-01");
  }

  db::Db& db() { return app_.db(); }

  // Writes the row straight into the table, skipping command validation. This lets tests create
  // inactive accounts or negative opening balances freely.
  std::string account(std::string_view name, std::string_view opening_date, std::int64_t opening = 0,
                      bool active = true) {
    const std::string id = ids::new_uuid_v7();
    // `active` is bound as 1 or 0 to fit the integer column.
    db().exec(
        "INSERT INTO accounts (id, family_id, name, type, initial_balance, initial_balance_date, active) "
        "VALUES (?1, ?2, ?3, 'checking', ?4, ?5, ?6)",
        id, family_, name, opening, opening_date, active ? 1 : 0);
    return id;
  }
  // Passing `parent` makes the new category a subcategory of that id.
  std::string category(std::string_view name, std::string_view kind = "expense",
                       std::optional<std::string> parent = std::nullopt) {
    const std::string id = ids::new_uuid_v7();
    db().exec("INSERT INTO categories (id, family_id, name, kind, parent_id) VALUES (?1, ?2, ?3, ?4, ?5)", id, family_,
              name, kind, parent);
    return id;
  }
  // Every card gets the same limit and closing and due days. The tests depend only on its id and
  // name.
  std::string card(std::string_view name) {
    const std::string id = ids::new_uuid_v7();
    db().exec("INSERT INTO credit_cards (id, family_id, name, credit_limit, closing_day, due_day) "
              "VALUES (?1, ?2, ?3, 500000, 5, 15)",
              id, family_, name);
    return id;
  }
  // Every member has its initializer: an entry names only the fields it sets.
  struct Entry {
    std::string type = "expense";
    std::int64_t amount = 0;
    // The default date falls inside the default March 2024 filter.
    std::string date = "2024-03-10";
    std::optional<std::string> category{};
    std::optional<std::string> account{};
    std::optional<std::string> destination{};
    std::optional<std::string> card{};
    std::optional<std::string> responsible{};
    // `status` defaults to "confirmed", which the reports count. The tests set "pending" or
    // "cancelled" on entries meant to be left out.
    std::string status = "confirmed";
    // A fresh id per entry unless one is given. TopExpenses sets readable ids to check tie order.
    std::string id = ids::new_uuid_v7();
    std::string description = "Compra";
  };
  // Falls back to the bank account only when neither an account nor a card is given. Card
  // purchases therefore carry no account.
  std::string entry(Entry e) {
    if (!e.account && !e.card) e.account = bank_;
    db().exec(
        "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, destination_account_id, "
        "credit_card_id, category_id, responsible_user_id, status) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
        e.id, family_, e.type, e.description, e.amount, e.date, e.account, e.destination, e.card, e.category,
        e.responsible, e.status);
    return e.id;
  }
  // Inserts the parts in the given order, numbering their positions from 1.
  void split(const std::string& entry_id, std::vector<std::pair<std::string, std::int64_t>> parts) {
    int position = 0;
    for (const auto& [category_id, amount] : parts) {
      db().exec("INSERT INTO transaction_splits (id, transaction_id, category_id, amount, position) "
                "VALUES (?1, ?2, ?3, ?4, ?5)",
                ids::new_uuid_v7(), entry_id, category_id, amount, ++position);
    }
  }
  // Defaults to all of March 2024, both ends included. A null `responsible` is sent as JSON null,
  // meaning no responsible filter.
  static json filter(std::string_view from = "2024-03-01", std::string_view to = "2024-03-31",
                     json responsible = nullptr) {
    return {{"filter", {{"from", from}, {"to", to}, {"responsibleUserId", responsible}}}};
  }

  // Initialized before SetUp runs, so the fixture's helpers can use the database from the start.
  Invoker app_{db::open_migrated_temp_db()};
  std::string family_, ana_, bia_, bank_;
};

TEST_F(ReportCommands, ExpensesByMainCategoryWithSubcategoryShares) {
  const std::string food = category("alimentação");
  const std::string market = category("Mercado", "expense", food);
  const std::string home = category("Casa");
  const std::string leisure = category("Lazer");
  const std::string visa = card("Visa");
  // Booked on the main category itself, so it becomes the direct subcategory row of 30000.
  entry({.amount = 30000, .category = food});
  // The last day of the period is included.
  entry({.amount = 70000, .date = "2024-03-31", .category = market});
  // The first day of the period is included.
  entry({.amount = 100000, .date = "2024-03-01", .category = home});
  // The card purchase counts in March at its full 9000, even though its installments fall due from
  // April to June.
  const std::string purchase = entry({.amount = 9000, .date = "2024-03-20", .category = leisure, .card = visa});
  for (int i = 1; i <= 3; ++i) {
    db().exec("INSERT INTO installments (id, transaction_id, installment_number, total_installments, amount, "
              "due_date, status) VALUES (?1, ?2, ?3, 3, 3000, ?4, 'pending')",
              ids::new_uuid_v7(), purchase, i, "2024-0" + std::to_string(3 + i) + "-15");
  }
  // Transfers are never expenses, so this 50000 stays out of the total.
  entry({.type = "transfer", .amount = 50000, .destination = account("Poupança", "2020-01-01")});
  // The pending, cancelled and April entries of 9000000 each would swamp the total if any were
  // counted.
  entry({.amount = 9000000, .category = home, .status = "pending"});
  entry({.amount = 9000000, .category = home, .status = "cancelled"});
  entry({.amount = 9000000, .date = "2024-04-01", .category = home});
  // An income category, so it appears only in the income report.
  entry({.type = "income", .amount = 500000, .category = category("Salário", "income")});

  const auto report = app_.invoke("report_expenses_by_category", filter());
  // Total 209000 = 30000 + 70000 + 100000 + 9000. Food's 100000 includes its subcategory. Food and
  // Casa tie at 100000 and the lower-case name comes first. Within food, Mercado's 70000 is listed
  // before the direct 30000.
  const json expected = {
      {"total", 209000},
      {"categories",
       {{{"categoryId", food},
         {"name", "alimentação"},
         {"color", nullptr},
         {"amount", 100000},
         {"shareBp", 4785},
         {"count", 2},
         {"subcategories",
          {{{"categoryId", market}, {"name", "Mercado"}, {"direct", false}, {"amount", 70000}, {"shareBp", 7000}, {"count", 1}},
           {{"categoryId", food}, {"name", "alimentação"}, {"direct", true}, {"amount", 30000}, {"shareBp", 3000}, {"count", 1}}}}},
        {{"categoryId", home}, {"name", "Casa"}, {"color", nullptr}, {"amount", 100000}, {"shareBp", 4785}, {"count", 1},
         {"subcategories", json::array()}},
        {{"categoryId", leisure}, {"name", "Lazer"}, {"color", nullptr}, {"amount", 9000}, {"shareBp", 431}, {"count", 1},
         {"subcategories", json::array()}}}}};
  EXPECT_EQ(report, expected);

  const auto income = app_.invoke("report_income_by_category", filter());
  EXPECT_EQ(income["total"], 500000);
  ASSERT_EQ(income["categories"].size(), 1u);
  // A lone category takes the whole share, 10000.
  EXPECT_EQ(income["categories"][0]["shareBp"], 10000);

  // No entries in January 2023, so the report has total 0 and no categories.
  const auto empty = app_.invoke("report_expenses_by_category", filter("2023-01-01", "2023-01-31"));
  EXPECT_EQ(empty, (json{{"categories", json::array()}, {"total", 0}}));
}

// Three entries of 1 give 3333 each, so the shares add to 9999, not 10000. Equal amounts are
// ordered by name ignoring case ("a" before "B"). The uncategorized row comes after them, named
// "Sem categoria" with a null id.
TEST_F(ReportCommands, RowsWithoutCategoryAndTinyShares) {
  entry({.amount = 1});
  entry({.amount = 1, .category = category("B")});
  entry({.amount = 1, .category = category("a")});
  const auto report = app_.invoke("report_expenses_by_category", filter());
  ASSERT_EQ(report["categories"].size(), 3u);
  EXPECT_EQ(report["categories"][0]["name"], "a");
  EXPECT_EQ(report["categories"][1]["name"], "B");
  EXPECT_EQ(report["categories"][2]["name"], "Sem categoria");
  EXPECT_EQ(report["categories"][2]["categoryId"], nullptr);
  for (const auto& c : report["categories"]) EXPECT_EQ(c["shareBp"], 3333);
}

TEST_F(ReportCommands, FilterRefusals) {
  // An unpadded date such as 2024-3-1 is refused.
  EXPECT_EQ(app_.invoke_error("report_expenses_by_category", filter("2024-3-1")),
            invalid("a data inicial é inválida"));
  // February 30 does not exist, so this end date is refused as invalid.
  EXPECT_EQ(app_.invoke_error("report_top_expenses", filter("2024-03-01", "2024-02-30")),
            invalid("a data final é inválida"));
  // A start after the end is refused even though both dates are valid.
  EXPECT_EQ(app_.invoke_error("report_expense_split", filter("2024-05-01", "2024-04-30")),
            invalid("a data inicial é depois da final"));
  // An unknown responsible is NOT_FOUND, not INVALID_INPUT.
  EXPECT_EQ(app_.invoke_error("report_income_by_category", filter("2024-03-01", "2024-03-31", "ninguém")),
            missing("responsável não encontrado"));
  EXPECT_EQ(app_.invoke_error("report_expenses_by_category", {{"filter", {{"from", "2024-03-01"}}}}),
            invalid("argumentos inválidos: falta o campo `to`"));
  EXPECT_EQ(app_.invoke_error("report_expenses_by_category", json::object()),
            invalid("argumentos inválidos: falta o campo `filter`"));

  entry({.amount = 600, .responsible = bia_});
  entry({.amount = 400});
  // Padded dates are trimmed and a blank responsible means no filter, so both entries count: 600 +
  // 400.
  EXPECT_EQ(app_.invoke("report_expenses_by_category", filter(" 2024-03-01 ", "2024-03-31", "   "))["total"], 1000);
  // Filtering by Bia keeps only her 600.
  EXPECT_EQ(app_.invoke("report_expenses_by_category", filter("2024-03-01", "2024-03-31", bia_))["total"], 600);
}

// The run ends at February 2024 and goes 12 months back, to March 2023. The February 2023 entry
// falls just outside it.
TEST_F(ReportCommands, CashFlowOverAYear) {
  entry({.type = "income", .amount = 100000, .date = "2023-06-01"});
  entry({.amount = 125000, .date = "2023-06-30"});
  entry({.amount = 50000, .date = "2023-07-15"});
  entry({.amount = 70000, .date = "2023-02-28"});  // before the run
  const auto flow = app_.invoke("report_cash_flow", {{"year", 2024}, {"month", 2}, {"months", 12}});
  ASSERT_EQ(flow["months"].size(), 12u);
  // March 2023 has nothing, and with no income its savingsRateBp is null rather than 0.
  EXPECT_EQ(flow["months"][0], (json{{"year", 2023}, {"month", 3}, {"income", 0}, {"expense", 0}, {"net", 0},
                                     {"savingsRateBp", nullptr}}));
  // -25000 / 100000 gives savingsRateBp -2500.
  EXPECT_EQ(flow["months"][3], (json{{"year", 2023}, {"month", 6}, {"income", 100000}, {"expense", 125000},
                                     {"net", -25000}, {"savingsRateBp", -2500}}));
  // July has an expense but no income, so its rate is null.
  EXPECT_EQ(flow["months"][4]["savingsRateBp"], nullptr);
  EXPECT_EQ(flow["months"][11]["year"], 2024);
  EXPECT_EQ(flow["months"][11]["month"], 2);
  // Expense 125000 + 50000 = 175000, so totalNet -75000 and savingsRateBp -7500 relative to the
  // run's income.
  EXPECT_EQ(flow["totalIncome"], 100000);
  EXPECT_EQ(flow["totalExpense"], 175000);
  EXPECT_EQ(flow["totalNet"], -75000);
  EXPECT_EQ(flow["savingsRateBp"], -7500);

  EXPECT_EQ(app_.invoke_error("report_cash_flow", {{"year", 2024}, {"month", 2}, {"months", 25}}),
            invalid("a quantidade de meses deve ser de 1 a 24"));
  // Month 13 and months 25 are both wrong; the month error is the one reported.
  EXPECT_EQ(app_.invoke_error("report_cash_flow", {{"year", 2024}, {"month", 13}, {"months", 25}}),
            invalid("mês inválido"));
  // Negative values fail while the unsigned fields are read, before any range check.
  EXPECT_EQ(app_.invoke_error("report_cash_flow", {{"year", 2024}, {"month", -1}, {"months", 1}}),
            invalid("argumentos inválidos: valor inválido: inteiro `-1`, esperado número inteiro (u32)"));
  EXPECT_EQ(app_.invoke_error("report_cash_flow", {{"year", 2024}, {"month", 1}, {"months", -1}}),
            invalid("argumentos inválidos: valor inválido: inteiro `-1`, esperado número inteiro (u32)"));
  EXPECT_EQ(app_.invoke_error("report_cash_flow", {{"year", 2024}, {"month", 1}}),
            invalid("argumentos inválidos: falta o campo `months`"));
  // Without the other errors, the unknown responsible surfaces as NOT_FOUND.
  EXPECT_EQ(app_.invoke_error("report_cash_flow", {{"year", 2024}, {"month", 1}, {"months", 1}, {"responsibleUserId", "x"}}),
            missing("responsável não encontrado"));
}

// The run covers January to April 2024. An account counts from its opening date onward and only
// while active.
TEST_F(ReportCommands, BalanceEvolutionCountsActiveAccountsFromTheirOpening) {
  const std::string late = account("Nova", "2024-03-15", 5000);
  // This account is opened on 2024-03-15 with 5000, so this income takes it to 6000 in March.
  entry({.type = "income", .amount = 1000, .date = "2024-03-20", .account = late});
  entry({.type = "expense", .amount = 300, .date = "2024-04-30", .account = late});
  // The pending 700 is ignored, so April's "Nova" balance is 5700.
  entry({.type = "expense", .amount = 700, .date = "2024-04-30", .account = late, .status = "pending"});
  // This inactive account is never counted, despite its 999999 balance.
  account("Arquivada", "2020-01-01", 999999, false);
  // Opened on the last day of April with -2000, it already counts in April's point.
  const std::string overdrawn = account("Cheque", "2024-04-30", -2000);
  (void)overdrawn;
  // A date on the last day of January counts in January's point.
  entry({.type = "income", .amount = 10000, .date = "2024-01-31"});

  const auto evolution = app_.invoke("report_balance_evolution", {{"year", 2024}, {"month", 4}, {"months", 4}});
  // March is Banco 10000 + Nova 6000 = 16000 over 2 accounts. April is 10000 + 5700 - 2000 = 13700
  // over 3 accounts. Each point is dated on the month's last day.
  const json expected = {
      {"points",
       {{{"year", 2024}, {"month", 1}, {"date", "2024-01-31"}, {"balance", 10000}, {"accounts", 1}},
        {{"year", 2024}, {"month", 2}, {"date", "2024-02-29"}, {"balance", 10000}, {"accounts", 1}},
        {{"year", 2024}, {"month", 3}, {"date", "2024-03-31"}, {"balance", 16000}, {"accounts", 2}},
        {{"year", 2024}, {"month", 4}, {"date", "2024-04-30"}, {"balance", 13700}, {"accounts", 3}}}}};
  EXPECT_EQ(evolution, expected);
  EXPECT_EQ(app_.invoke("report_balance_evolution", {{"year", 2024}, {"month", 2}, {"months", 1}})["points"],
            (json{{{"year", 2024}, {"month", 2}, {"date", "2024-02-29"}, {"balance", 10000}, {"accounts", 1}}}));
  // Year 1999 is reported as "mês inválido", the same message as a bad month.
  EXPECT_EQ(app_.invoke_error("report_balance_evolution", {{"year", 1999}, {"month", 2}, {"months", 1}}),
            invalid("mês inválido"));
  // Zero months falls outside the 1 to 24 range.
  EXPECT_EQ(app_.invoke_error("report_balance_evolution", {{"year", 2024}, {"month", 2}, {"months", 0}}),
            invalid("a quantidade de meses deve ser de 1 a 24"));
}

// The total is 50000 + 10000 + 40000 = 100000. The pending 99999 is left out.
TEST_F(ReportCommands, ExpenseSplitByMemberAndPayment) {
  const std::string visa = card("Visa");
  const std::string food = category("Comida");
  const std::string home = category("Casa");
  entry({.amount = 50000, .responsible = bia_});
  const std::string parted = entry({.amount = 10000, .responsible = bia_});
  // Split into 6000 and 4000, this entry still counts once in Bia's count of 2, with its full
  // 10000.
  split(parted, {{food, 6000}, {home, 4000}});
  // The card entry has no responsible and no account, so it lands in "Sem responsável" and in the
  // card's payment row.
  entry({.amount = 40000, .card = visa});
  entry({.amount = 99999, .status = "pending"});

  const auto answer = app_.invoke("report_expense_split", filter());
  EXPECT_EQ(answer["total"], 100000);
  EXPECT_EQ(answer["byResponsible"],
            (json{{{"userId", bia_}, {"name", "Bia"}, {"amount", 60000}, {"shareBp", 6000}, {"count", 2}},
                  {{"userId", nullptr}, {"name", "Sem responsável"}, {"amount", 40000}, {"shareBp", 4000}, {"count", 1}}}));
  EXPECT_EQ(answer["byPayment"],
            (json{{{"kind", "account"}, {"id", bank_}, {"name", "Banco"}, {"amount", 60000}, {"shareBp", 6000}, {"count", 2}},
                  {{"kind", "card"}, {"id", visa}, {"name", "Visa"}, {"amount", 40000}, {"shareBp", 4000}, {"count", 1}}}));

  // With Bia as the filter, only her row remains.
  const auto only_split = app_.invoke("report_expense_split", filter("2024-03-01", "2024-03-31", bia_));
  EXPECT_EQ(only_split["byResponsible"].size(), 1u);
  // A one-day period with no entries gives empty lists and total 0.
  EXPECT_EQ(app_.invoke("report_expense_split", filter("2023-01-01", "2023-01-01")),
            (json{{"byPayment", json::array()}, {"byResponsible", json::array()}, {"total", 0}}));
}

// At most ten rows. The split entry's two parts (6000 and 4000) take the first places, then 1009
// down to 1002. That leaves out 1001, the 500s and the 100.
TEST_F(ReportCommands, TopExpenses) {
  const std::string food = category("Alimentação");
  const std::string market = category("Mercado", "expense", food);
  const std::string visa = card("Visa");
  // Nine entries of 1001 to 1009, dated March 1 to 9.
  for (int i = 1; i <= 9; ++i) entry({.amount = 1000 + i, .date = "2024-03-0" + std::to_string(i)});
  entry({.amount = 500, .date = "2024-03-10", .id = "a-first"});
  entry({.amount = 500, .date = "2024-03-12", .id = "b-second"});
  entry({.amount = 500, .date = "2024-03-12", .id = "c-third", .description = "Feira"});
  entry({.amount = 100, .date = "2024-03-13"});  // the smallest: left out
  // This entry takes the default date 2024-03-10 and is split into two categories below.
  const std::string parted = entry({.amount = 10000, .card = visa, .responsible = bia_, .description = "Rancho"});
  split(parted, {{market, 6000}, {food, 4000}});

  const auto top = app_.invoke("report_top_expenses", filter());
  ASSERT_EQ(top.size(), 10u);
  // A subcategory row names its parent first, joined by " › ". The card shows up as the payment.
  EXPECT_EQ(top[0], (json{{"id", parted}, {"description", "Rancho"}, {"date", "2024-03-10"}, {"amount", 6000},
                          {"categoryId", market}, {"categoryName", "Alimentação \u203A Mercado"},
                          {"paymentKind", "card"}, {"paymentId", visa}, {"paymentName", "Visa"},
                          {"responsibleName", "Bia"}}));
  EXPECT_EQ(top[1]["amount"], 4000);
  EXPECT_EQ(top[1]["categoryName"], "Alimentação");
  EXPECT_EQ(top[2]["amount"], 1009);
  EXPECT_EQ(top[2]["paymentKind"], "account");
  EXPECT_EQ(top[2]["paymentName"], "Banco");
  EXPECT_EQ(top[2]["categoryId"], nullptr);
  EXPECT_EQ(top[2]["responsibleName"], nullptr);
  EXPECT_EQ(top[9]["amount"], 1002);  // 1001 and the 500s fall below the ten
  // Within March 10–12, the three 500s tie on amount. They come newest date first, and c-third
  // before b-second on the same date.
  const auto march_12 = app_.invoke("report_top_expenses", filter("2024-03-10", "2024-03-12"));
  std::vector<std::string> ids;
  for (const auto& r : march_12) {
    if (r["amount"] == 500) ids.push_back(r["id"].get<std::string>());
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"c-third", "b-second", "a-first"}));
  // No entries in the period give an empty array, not an object.
  EXPECT_EQ(app_.invoke("report_top_expenses", filter("2023-01-01", "2023-01-01")), json::array());
}

// With today 2026-05-20, five months count: January to May.
TEST_F(ReportCommands, AnnualStatementOfTheCurrentYear) {
  const std::string home = category("Moradia");
  const std::string rent = category("Aluguel", "expense", home);
  const std::string salary = category("Salário", "income");
  const std::string gym = category("Academia");
  entry({.amount = 600, .date = "2026-01-10", .category = home});
  entry({.amount = 400, .date = "2026-04-30", .category = rent});
  entry({.amount = 100, .date = "2025-06-01", .category = home});
  entry({.amount = 300, .date = "2025-06-01", .category = gym});
  // A card purchase counts on its own date, February, adding 900 to Moradia.
  entry({.amount = 900, .date = "2026-02-02", .category = home, .card = card("Visa")});  // counts on its date
  entry({.type = "income", .amount = 5000, .date = "2026-03-05", .category = salary, .responsible = bia_});

  // Goes through the text interface with a dumped JSON string. `reply.ok` and the raw reply text
  // are checked before parsing.
  const auto reply = app_.invoke_text("annual_statement", json{{"year", 2026}, {"today", "2026-05-20"}}.dump());
  ASSERT_TRUE(reply.ok) << reply.json;
  const json s = json::parse(reply.json);
  const json& rows = s["expense"]["rows"];
  ASSERT_EQ(rows.size(), 4u);
  // Moradia includes its child's 400 in April. 1900 over 5 months gives average 380. Against 100
  // in 2025, (1900 - 100) / 100 gives changeBp 180000.
  EXPECT_EQ(rows[0], (json{{"categoryId", home}, {"name", "Moradia"}, {"level", 0},
                           {"months", {600, 900, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0}}, {"total", 1900}, {"average", 380},
                           {"previousTotal", 100}, {"changeBp", 180000}}));
  // Entries booked on Moradia itself appear as a level-1 row named "Sem subcategoria", carrying
  // the parent's id.
  EXPECT_EQ(rows[1]["name"], "Sem subcategoria");
  EXPECT_EQ(rows[1]["categoryId"], home);
  EXPECT_EQ(rows[1]["level"], 1);
  EXPECT_EQ(rows[2]["name"], "Aluguel");
  EXPECT_EQ(rows[3]["name"], "Academia");
  // Academia had only 2025 spending, so its months are all 0 and its change is -10000.
  EXPECT_EQ(rows[3]["months"], json(std::vector<int>(12, 0)));
  EXPECT_EQ(rows[3]["changeBp"], -10000);
  EXPECT_EQ(s["expense"]["total"], 1900);
  // The previous year's expenses are 100 + 300 = 400.
  EXPECT_EQ(s["expense"]["previousTotal"], 400);
  // No income in 2025, so no change can be computed and changeBp is null.
  EXPECT_EQ(s["income"]["changeBp"], nullptr);
  // Index 2 is March, when the 5000 salary came in with no expense.
  EXPECT_EQ(s["result"][2], 5000);
  // 5000 - 1900 = 3100 this year. Last year was 0 - 400 = -400.
  EXPECT_EQ(s["resultTotal"], 3100);
  EXPECT_EQ(s["previousResultTotal"], -400);
  // 3100 / 5000 gives 6200. Last year had no income, so its rate is null.
  EXPECT_EQ(s["savingsRateBp"], 6200);
  EXPECT_EQ(s["previousSavingsRateBp"], nullptr);
  EXPECT_EQ(s["monthsCounted"], 5);
  EXPECT_EQ(s["year"], 2026);

  // The salary belongs to Bia, so Ana's statement has no income and a null savings rate.
  const auto ana_only = app_.invoke("annual_statement", {{"year", 2026}, {"today", "2026-05-20"}, {"responsibleUserId", ana_}});
  EXPECT_EQ(ana_only["income"]["total"], 0);
  EXPECT_EQ(ana_only["savingsRateBp"], nullptr);

  // The year is checked first, so the bad `today` and responsible are not reached.
  EXPECT_EQ(app_.invoke_error("annual_statement", {{"year", 1999}, {"today", "x"}, {"responsibleUserId", "x"}}),
            invalid("ano inválido"));
  // The `today` check comes before the responsible lookup.
  EXPECT_EQ(app_.invoke_error("annual_statement", {{"year", 2026}, {"today", "2026-02-30"}, {"responsibleUserId", "x"}}),
            invalid("a data de hoje é inválida"));
  EXPECT_EQ(app_.invoke_error("annual_statement", {{"year", 2026}, {"today", "2026-05-20"}, {"responsibleUserId", "x"}}),
            missing("responsável não encontrado"));
  // `today` is required; no default is filled in.
  EXPECT_EQ(app_.invoke_error("annual_statement", {{"year", 2026}}), invalid("argumentos inválidos: falta o campo `today`"));
}

}  // namespace
}  // namespace valmora::commands
