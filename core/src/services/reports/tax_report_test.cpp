// The yearly tax report: accounts at both year ends, holdings, debts at the year's end from the
// payment history, deductible payments, income by main category and dividends by kind.
#include "core/src/services/reports/tax_report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/src/error/app_error.h"
#include "core/src/ids/uuid.h"
#include "core/src/services/accounts/ledger_test_fixture.h"

namespace valmora::services::reports {
namespace {

using categories::TaxDeduction;
using investments::DividendKind;
using testing::kFamily;
using testing::kMember;
using testing::message_of;

// Builds on LedgerFixture, whose account(name, opening balance, opening date) helper is relied on
// throughout. The helpers below write rows straight into the tables, so each test sets up exactly
// the history the report must read.
class TaxReportTest : public testing::LedgerFixture {
 protected:
  // The id of the account "Banco", which every entry made through booked() and dividend() is
  // posted to.
  std::string bank;
  // The TZ value found before SetUp, so that TearDown can put it back, or unset TZ when there was
  // none.
  std::optional<std::string> saved_tz;
  // Registration stamps are UTC and count by the local day: the tests run in Brasília's zone.
  void SetUp() override {
    // The pointer from getenv may be invalidated by the setenv that follows, so its text is copied
    // first.
    if (const char* tz = std::getenv("TZ")) saved_tz = tz;
    ::setenv("TZ", "America/Sao_Paulo", 1);
    ::tzset();
    // The zone is set before the base fixture's setup, so every row written from the start is read
    // under Brasília's zone.
    LedgerFixture::SetUp();
    // Opens with 0 on 2020-01-01. A report for 2000 therefore has no accounts, and one for 2200
    // shows 0 at the end of the year before.
    bank = account("Banco", 0, "2020-01-01");
  }
  void TearDown() override {
    // Undoes SetUp in reverse order: the base fixture first, then the zone.
    LedgerFixture::TearDown();
    if (saved_tz) {
      ::setenv("TZ", saved_tz->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

  // Posts to `bank` through raw_entry, then sets the category with a separate UPDATE. A nullopt
  // leaves the entry without a category, and the report counts it under "Sem categoria".
  std::string booked(std::string_view type, std::int64_t amount, std::string_view date,
                     std::optional<std::string> category_id, std::string_view status = "confirmed",
                     std::string_view description = "lançamento") {
    const std::string id = raw_entry(type, amount, date, bank, std::nullopt, status, std::nullopt, description);
    db.exec("UPDATE transactions SET category_id = ?2 WHERE id = ?1", id, category_id);
    return id;
  }
  // Creates an expense category and sets its tax_deductible mark to the given text, or clears it
  // with nullopt. `parent` makes the new category a subcategory.
  std::string marked(std::string_view name, std::optional<std::string_view> mark,
                     std::optional<std::string> parent = std::nullopt) {
    const std::string id = category(name, "expense", parent);
    db.exec("UPDATE categories SET tax_deductible = ?2 WHERE id = ?1", id,
            mark ? std::optional<std::string>(std::string(*mark)) : std::nullopt);
    return id;
  }
  // Each part gets a fresh id and positions 1, 2, … in the order given. Nothing here checks that
  // the parts add up to the entry's amount.
  void split(const std::string& entry_id, std::vector<std::pair<std::string, std::int64_t>> parts) {
    int position = 0;
    for (const auto& [category_id, amount] : parts) {
      db.exec("INSERT INTO transaction_splits (id, transaction_id, category_id, amount, position) "
              "VALUES (?1, ?2, ?3, ?4, ?5)",
              ids::new_uuid_v7(), entry_id, category_id, amount, ++position);
    }
  }
  // Inserts a 'loan' whose original amount is always 100000. `balance` is the current balance, and
  // `created_at` is a UTC stamp that the report judges by the local day.
  std::string liability(std::string_view name, std::int64_t balance, std::string_view created_at) {
    const std::string id = ids::new_uuid_v7();
    db.exec("INSERT INTO liabilities (id, family_id, name, type, original_amount, current_balance, created_at) "
            "VALUES (?1, ?2, ?3, 'loan', 100000, ?4, ?5)",
            id, kFamily, name, balance, created_at);
    return id;
  }
  // A payment exists only as an audit_log row with a JSON payload. The report rebuilds the
  // year-end balance from these rows' amounts and dates.
  void payment(const std::string& liability_id, std::string_view date, std::int64_t amount,
               std::int64_t balance_after) {
    db.exec("INSERT INTO audit_log (entity, entity_id, action, payload) VALUES ('liability', ?1, 'payment', "
            "json_object('amount', ?2, 'date', ?3, 'installment', 1, 'balanceAfter', ?4))",
            liability_id, amount, date, balance_after);
  }
  // The first call creates the single investment "Ações" and stores it in `inv` for every later
  // call. Each dividend is also an income entry on `bank`, with the given status and category, so
  // a confirmed one counts among the incomes too.
  void dividend(std::string_view kind, std::int64_t amount, std::string_view date,
                std::string_view status = "confirmed", std::optional<std::string> category_id = std::nullopt) {
    if (!inv) inv = investment("Ações");
    const std::string entry = booked("income", amount, date, category_id, status);
    db.exec("INSERT INTO investment_dividends (id, investment_id, kind, transaction_id) VALUES (?1, ?2, ?3, ?4)",
            ids::new_uuid_v7(), *inv, kind, entry);
  }
  std::optional<std::string> inv;
};

// The bounds are 2000..2200 inclusive: 1999 and 2201 fall just outside them, while 2000 and 2200
// are accepted.
TEST_F(TaxReportTest, YearBoundsAndEmptyYear) {
  EXPECT_EQ(message_of([&] { (void)get_tax_report(db, 1999); }), "ano inválido");
  EXPECT_EQ(message_of([&] { (void)get_tax_report(db, 2201); }), "ano inválido");
  const TaxReport low = get_tax_report(db, 2000);
  EXPECT_EQ(low.year, 2000);
  ASSERT_TRUE(low.accounts.empty());  // Banco opens in 2020
  const TaxReport high = get_tax_report(db, 2200);
  ASSERT_EQ(high.accounts.size(), 1u);
  // At the end of 2199, Banco holds only its opening balance of 0.
  EXPECT_EQ(high.accounts[0].previous, 0);
  EXPECT_TRUE(high.incomes.empty());
  EXPECT_EQ(high.income_total, 0);
  EXPECT_TRUE(high.dividends.empty());
  EXPECT_TRUE(high.deductibles.empty());
  EXPECT_TRUE(high.debts.empty());

  db.exec("DELETE FROM accounts");
  db.exec("DELETE FROM family_members");
  db.exec("DELETE FROM families");
  // The year is checked before the family is looked up, so 1999 still reports "ano inválido" when
  // there is no family.
  EXPECT_EQ(message_of([&] { (void)get_tax_report(db, 1999); }), "ano inválido");
  EXPECT_EQ(message_of([&] { (void)get_tax_report(db, 2025); }), "a família ainda não foi criada");
}

// Banco's numbers trace as follows. previous = 0 + 1000 (the 2024 income) = 1000; current = 1000 −
// 300 = 700. The 999 dated 2026 falls in neither year.
TEST_F(TaxReportTest, AccountsAndHoldings) {
  const std::string opened_in_year = account("carteira", 5000, "2025-03-01");
  (void)account("Depois", 100, "2026-01-01");            // opened after the year: absent
  (void)account("Antiga", 700, "2019-06-01", false);     // archived: after the active ones
  (void)account("Última", 0, "2025-12-31");              // opened on the last day: listed
  booked("income", 1000, "2024-05-05", std::nullopt);
  booked("expense", 300, "2025-05-05", std::nullopt);
  booked("expense", 999, "2026-01-01", std::nullopt);
  (void)raw_entry("expense", 200, "2025-04-01", opened_in_year);
  db.exec("UPDATE accounts SET institution = 'Banco X' WHERE id = ?1", bank);

  // carteira opened during 2025, so it has no previous value; its current value is 5000 − 200 =
  // 4800. The order is active accounts by name ignoring case (Banco, carteira, Última), then
  // archived Antiga, which still shows its 700.
  const TaxReport r = get_tax_report(db, 2025);
  ASSERT_EQ(r.accounts.size(), 4u);
  EXPECT_EQ(r.accounts[0].name, "Banco");
  EXPECT_EQ(r.accounts[0].institution, "Banco X");
  EXPECT_TRUE(r.accounts[0].active);
  EXPECT_EQ(r.accounts[0].previous, 1000);
  EXPECT_EQ(r.accounts[0].current, 700);
  EXPECT_EQ(r.accounts[1].name, "carteira");
  EXPECT_EQ(r.accounts[1].previous, std::nullopt);
  EXPECT_EQ(r.accounts[1].current, 4800);
  EXPECT_EQ(r.accounts[1].institution, std::nullopt);
  EXPECT_EQ(r.accounts[2].name, "Última");
  EXPECT_EQ(r.accounts[2].current, 0);
  EXPECT_EQ(r.accounts[3].name, "Antiga");
  EXPECT_FALSE(r.accounts[3].active);
  EXPECT_EQ(r.accounts[3].current, 700);

  // i3 is inactive, so it is left out. i2, applied on the year's last day, is listed. Sorting
  // ignores case, so CDB comes before tesouro, and detail carries the institution.
  db.exec("INSERT INTO investments (id, family_id, name, institution, type, invested_amount, current_value, active, "
          "application_date) "
          "VALUES ('i1', ?1, 'tesouro', NULL, 'treasury', 1000, 1100, 1, '2025-01-10'), "
          "('i2', ?1, 'CDB', 'Banco X', 'cdb', 500, 450, 1, '2025-12-31'), "
          "('i3', ?1, 'Antigo', NULL, 'cdb', 9, 9, 0, '2020-01-01')",
          kFamily);
  // The inactive barco is left out. An asset has no detail and repeats its current value as cost:
  // carro shows 3000 twice and sorts before Casa.
  db.exec("INSERT INTO assets (id, family_id, name, type, current_value, active, created_at) VALUES "
          "('a1', ?1, 'Casa', 'real_estate', 90000, 1, '2025-02-01T12:00:00.000Z'), "
          "('a2', ?1, 'barco', 'other', 7, 0, '2020-01-01T12:00:00.000Z'), "
          "('a3', ?1, 'carro', 'vehicle', 3000, 1, '2025-02-01T12:00:00.000Z')",
          kFamily);
  const TaxReport h = get_tax_report(db, 2025);
  ASSERT_EQ(h.investments.size(), 2u);
  EXPECT_EQ(h.investments[0].name, "CDB");
  EXPECT_EQ(h.investments[0].detail, "Banco X");
  EXPECT_EQ(h.investments[0].cost, 500);
  EXPECT_EQ(h.investments[0].current, 450);
  EXPECT_EQ(h.investments[1].name, "tesouro");
  EXPECT_EQ(h.investments[1].detail, std::nullopt);
  ASSERT_EQ(h.assets.size(), 2u);
  EXPECT_EQ(h.assets[0].name, "carro");
  EXPECT_EQ(h.assets[0].detail, std::nullopt);
  EXPECT_EQ(h.assets[0].cost, 3000);
  EXPECT_EQ(h.assets[0].current, 3000);
  EXPECT_EQ(h.assets[1].name, "Casa");
}

TEST_F(TaxReportTest, DebtsAtTheYearEnd) {
  (void)liability("Depois", 5000, "2026-01-01T03:00:00.000Z");  // created after the year (local midnight)
  const std::string car = liability("carro", 30000, "2025-12-31T23:59:59.999Z");
  payment(car, "2025-12-10", 1000, 50000);  // inside the year: ignored
  payment(car, "2026-03-01", 10000, 30000);
  payment(car, "2026-02-01", 10000, 40000);  // the earliest after the year, entered later
  const std::string house = liability("Casa", 12345, "2020-01-01T00:00:00.000Z");
  const std::string paid = liability("Pago", 0, "2020-01-01T00:00:00.000Z");
  db.exec("UPDATE liabilities SET active = 0 WHERE id = ?1", paid);
  const std::string archived = liability("arquivada", 0, "2020-01-01T00:00:00.000Z");
  db.exec("UPDATE liabilities SET active = 0 WHERE id = ?1", archived);
  payment(archived, "2026-01-05", 700, 0);
  payment(archived, "2026-01-05", 100, 600);  // both paid after the year: both were owed on its last day

  // The year-end balance is the current balance plus the payments dated after the year. carro:
  // 30000 + 10000 + 10000 = 50000, ignoring the December payment. arquivada: 0 + 700 + 100 = 800,
  // so it is listed although inactive. Pago stays at 0 and is absent.
  const TaxReport r = get_tax_report(db, 2025);
  ASSERT_EQ(r.debts.size(), 3u);
  EXPECT_EQ(r.debts[0].name, "arquivada");
  EXPECT_EQ(r.debts[0].balance_at_year_end, 800);
  EXPECT_EQ(r.debts[1].name, "carro");
  EXPECT_EQ(r.debts[1].balance_at_year_end, 50000);
  EXPECT_EQ(r.debts[2].name, "Casa");
  EXPECT_EQ(r.debts[2].balance_at_year_end, 12345);

  // A payment whose payload overflows is a money-sum error, not a wrapped balance.
  payment(house, "2026-01-01", INT64_MAX, 1);
  EXPECT_EQ(message_of([&] { (void)get_tax_report(db, 2025); }), "soma monetária excedeu o limite");
}

// A debt counts when the family owed it on 31 December: registered by then in local time, or
// registered later with a first due date or a payment dated on or before that day.
TEST_F(TaxReportTest, DebtsOwedAtTheYearEndHoweverLateRegistered) {
  // Registered in 2026, but its first due date lies in 2025, so it counts for 2025 at its current
  // 250000.
  const std::string financing = liability("Financiamento", 250000, "2026-01-20T12:00:00.000Z");
  db.exec("UPDATE liabilities SET first_due_date = '2025-03-10' WHERE id = ?1", financing);
  // The 2025 payment makes it owed at the end of 2025. The balance is 8000 + 2000 (the January
  // 2026 payment) = 10000.
  const std::string loan = liability("Empréstimo", 8000, "2026-02-01T12:00:00.000Z");
  payment(loan, "2025-11-10", 2000, 10000);  // registered in 2026, paid in 2025
  payment(loan, "2026-01-10", 2000, 8000);
  (void)liability("Noite", 4000, "2026-01-01T00:30:00.000Z");     // 21:30 on 31/12 in Brasília
  (void)liability("Madrugada", 3000, "2026-01-01T03:00:00.000Z"); // 00:00 on 01/01 in Brasília
  // Registered in 2026 with its first due date also in 2026, so it is absent from 2025.
  const std::string later = liability("Novo", 9000, "2026-01-10T12:00:00.000Z");
  db.exec("UPDATE liabilities SET first_due_date = '2026-02-10' WHERE id = ?1", later);

  const auto names = [](const TaxReport& r) {
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (const auto& d : r.debts) out.emplace_back(d.name, d.balance_at_year_end);
    return out;
  };
  EXPECT_EQ(names(get_tax_report(db, 2025)), (std::vector<std::pair<std::string, std::int64_t>>{
                                                 {"Empréstimo", 10000}, {"Financiamento", 250000}, {"Noite", 4000}}));
  // None of these debts had a due date, payment or local registration by the end of 2024.
  EXPECT_EQ(names(get_tax_report(db, 2024)), (std::vector<std::pair<std::string, std::int64_t>>{}));
  // Every debt was registered locally in 2026, so all five are listed for that year.
  EXPECT_EQ(names(get_tax_report(db, 2026)).size(), 5u);
}

// The holdings however late they were typed in: an investment is left out only when it was
// applied after the year; one without an application date and every asset are listed.
TEST_F(TaxReportTest, HoldingsListedHoweverLateTypedIn) {
  // Tesouro 2024, though typed in during 2026, is listed from 2024 on because of its application
  // date. A NULL date and an empty date are both listed in every year.
  db.exec("INSERT INTO investments (id, family_id, name, type, invested_amount, current_value, application_date, "
          "created_at) VALUES "
          "('i1', ?1, 'Tesouro 2024', 'treasury', 1000, 1100, '2024-12-31', '2026-01-05T12:00:00.000Z'), "
          "('i2', ?1, 'CDB 2025', 'cdb', 500, 520, '2025-01-02', '2025-01-02T12:00:00.000Z'), "
          "('i3', ?1, 'Sem data', 'fund', 300, 310, NULL, '2026-03-10T12:00:00.000Z'), "
          "('i4', ?1, 'Data vazia', 'fund', 300, 310, '', '2026-03-10T12:00:00.000Z')",
          kFamily);
  // Assets ignore the year entirely: Carro, created in 2026, is listed even for 2023.
  db.exec("INSERT INTO assets (id, family_id, name, type, current_value, created_at) VALUES "
          "('a1', ?1, 'Carro', 'vehicle', 4000000, '2026-03-10T12:00:00.000Z'), "
          "('a2', ?1, 'Moto', 'vehicle', 1500000, '2020-01-01T03:00:00.000Z')",
          kFamily);
  const auto names = [](const std::vector<TaxHolding>& holdings) {
    std::vector<std::string> out;
    for (const auto& h : holdings) out.push_back(h.name);
    return out;
  };
  struct Case {
    std::int32_t year;
    std::vector<std::string> investments;
  };
  const Case cases[] = {
      {2023, {"Data vazia", "Sem data"}},
      {2024, {"Data vazia", "Sem data", "Tesouro 2024"}},
      {2025, {"CDB 2025", "Data vazia", "Sem data", "Tesouro 2024"}},
  };
  for (const auto& c : cases) {
    const TaxReport r = get_tax_report(db, c.year);
    EXPECT_EQ(names(r.investments), c.investments) << c.year;
    EXPECT_EQ(names(r.assets), (std::vector<std::string>{"Carro", "Moto"})) << c.year;
  }
}

// A category's own mark counts even under a parent with another mark: Dentista gives health. An
// unmarked subcategory takes its parent's mark, so Livros gives education.
TEST_F(TaxReportTest, DeductiblePayments) {
  const std::string health = marked("Saúde", "health");
  const std::string school = marked("Educação", "education");
  const std::string books = marked("Livros", std::nullopt, school);        // unmarked under education
  const std::string dentist = marked("Dentista", "health", school);        // health under education
  const std::string plain = marked("Mercado", std::nullopt);

  const std::string course = booked("expense", 30000, "2025-02-01", books, "confirmed", "Curso");
  // Only the health part of this split counts (6000), under that part's category. Health's total
  // is therefore 2500 + 6000 = 8500.
  const std::string mixed = booked("expense", 10000, "2025-03-01", std::nullopt, "confirmed", "Farmácia");
  split(mixed, {{health, 6000}, {plain, 4000}});
  const std::string tooth = booked("expense", 2500, "2025-01-15", dentist, "confirmed", "Dente");
  db.exec("UPDATE transactions SET responsible_user_id = ?2 WHERE id = ?1", tooth, std::string(kMember));
  // Each of these entries is excluded from the deductibles. The reasons are, in order: pending,
  // cancelled, dated in 2024, in an unmarked category, an income, and uncategorised.
  booked("expense", 111, "2025-04-01", health, "pending");
  booked("expense", 222, "2025-04-01", health, "cancelled");
  booked("expense", 333, "2024-12-31", health);
  booked("expense", 444, "2025-05-01", plain);
  booked("income", 555, "2025-05-01", health);
  booked("expense", 666, "2025-05-01", std::nullopt);

  const TaxReport r = get_tax_report(db, 2025);
  ASSERT_EQ(r.deductibles.size(), 2u);
  const DeductibleGroup& h = r.deductibles[0];
  EXPECT_EQ(h.kind, TaxDeduction::health);
  EXPECT_EQ(h.total, 8500);
  ASSERT_EQ(h.items.size(), 2u);
  EXPECT_EQ(h.items[0].date, "2025-01-15");
  EXPECT_EQ(h.items[0].description, "Dente");
  EXPECT_EQ(h.items[0].category_name, "Dentista");
  EXPECT_EQ(h.items[0].responsible_name, "Bruno");
  EXPECT_EQ(h.items[0].amount, 2500);
  EXPECT_EQ(h.items[1].description, "Farmácia");
  EXPECT_EQ(h.items[1].category_name, "Saúde");
  EXPECT_EQ(h.items[1].responsible_name, std::nullopt);
  EXPECT_EQ(h.items[1].amount, 6000);
  const DeductibleGroup& e = r.deductibles[1];
  EXPECT_EQ(e.kind, TaxDeduction::education);
  EXPECT_EQ(e.total, 30000);
  ASSERT_EQ(e.items.size(), 1u);
  EXPECT_EQ(e.items[0].category_name, "Livros");
  (void)course;

  // Only education: one group. The same date orders by creation time, then id.
  db.exec("UPDATE categories SET tax_deductible = 'education' WHERE id IN (?1, ?2)", health, dentist);
  booked("expense", 50, "2025-02-01", books, "confirmed", "Antes");
  db.exec("UPDATE transactions SET created_at = '2000-01-01T00:00:00.000Z' WHERE description = 'Antes'");
  const TaxReport only = get_tax_report(db, 2025);
  ASSERT_EQ(only.deductibles.size(), 1u);
  EXPECT_EQ(only.deductibles[0].kind, TaxDeduction::education);
  std::vector<std::string> order;
  for (const auto& item : only.deductibles[0].items) order.push_back(item.description);
  EXPECT_EQ(order, (std::vector<std::string>{"Dente", "Antes", "Curso", "Farmácia"}));
}

TEST_F(TaxReportTest, IncomesAndDividends) {
  const std::string salary = category("Salário", "income");
  const std::string bonus = category("Bônus", "income", salary);
  const std::string yields = category("Rendimentos", "income");
  // Salário totals 3000 + 500 (Bônus, its subcategory) + 500 (the Bônus part of the split) = 4000.
  // The pending entry and the 2024 entry are left out.
  booked("income", 1000, "2025-01-10", std::nullopt);
  booked("income", 3000, "2025-02-10", salary);
  booked("income", 500, "2025-03-10", bonus);
  booked("income", 9999, "2025-03-10", salary, "pending");
  booked("income", 9999, "2024-12-31", salary);
  const std::string parts = booked("income", 700, "2025-04-01", std::nullopt);
  split(parts, {{yields, 200}, {bonus, 500}});

  // Rendimentos totals 200 (from the split) + 300 + 100 (the confirmed dividends) = 600. The
  // income total is 4000 + 1000 + 600 = 5600.
  dividend("jcp", 300, "2025-06-01", "confirmed", yields);
  dividend("dividend", 100, "2025-07-01", "confirmed", yields);
  dividend("jcp", 50, "2025-08-01", "pending", yields);        // only in the dividends
  dividend("dividend", 7, "2025-09-01", "cancelled", yields);  // nowhere
  dividend("income", 8, "2026-01-01", "confirmed", yields);    // another year

  const TaxReport r = get_tax_report(db, 2025);
  std::vector<std::pair<std::string, std::int64_t>> incomes;
  for (const auto& line : r.incomes) incomes.emplace_back(line.category_name, line.amount);
  const std::vector<std::pair<std::string, std::int64_t>> expected = {
      {"Salário", 4000}, {"Sem categoria", 1000}, {"Rendimentos", 600}};
  EXPECT_EQ(incomes, expected);
  EXPECT_EQ(r.income_total, 5600);

  // Pending dividends count in these sums but cancelled ones do not: jcp = 300 + 50 = 350 and
  // dividend = 100. Kinds with no sum are absent.
  ASSERT_EQ(r.dividends.size(), 2u);
  EXPECT_EQ(r.dividends[0].kind, DividendKind::dividend);
  EXPECT_EQ(r.dividends[0].label, "Dividendos");
  EXPECT_EQ(r.dividends[0].amount, 100);
  EXPECT_EQ(r.dividends[1].kind, DividendKind::jcp);
  EXPECT_EQ(r.dividends[1].label, "JCP");
  EXPECT_EQ(r.dividends[1].amount, 350);

  // Equal amounts keep the order first met.
  booked("income", 400, "2025-01-01", yields);
  const TaxReport tie = get_tax_report(db, 2025);
  EXPECT_EQ(tie.incomes[1].category_name, "Rendimentos");
  EXPECT_EQ(tie.incomes[2].category_name, "Sem categoria");

  // Only the income-kind dividend of 8 falls in 2026.
  const DividendSums next = dividends_by_kind(db, std::string(kFamily), 2026);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0], std::make_pair(DividendKind::income, std::int64_t{8}));
  // A family id with no rows gives an empty list, not an error.
  EXPECT_TRUE(dividends_by_kind(db, "another-family", 2025).empty());
}

// Each category fits on its own, but the income total INT64_MAX + 1 overflows and is refused.
TEST_F(TaxReportTest, IncomeOverflowIsRefused) {
  booked("income", INT64_MAX, "2025-01-10", std::nullopt);
  booked("income", 1, "2025-01-11", category("Salário", "income"));
  EXPECT_EQ(message_of([&] { (void)get_tax_report(db, 2025); }), "soma monetária excedeu o limite");
}

}  // namespace
}  // namespace valmora::services::reports
