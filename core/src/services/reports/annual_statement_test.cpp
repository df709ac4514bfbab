// The annual statement: the category tree of a year against the previous one, averages, changes,
// the result and the savings rate.
#include "core/src/services/reports/annual_statement.h"

#include <gtest/gtest.h>

#include "core/src/error/app_error.h"
#include "core/src/services/accounts/ledger_test_fixture.h"

namespace valmora::services::reports {
namespace {

using testing::kMember;
using testing::message_of;

// Every entry is booked on one account opened on 2020-01-01.
class AnnualStatementTest : public testing::LedgerFixture {
 protected:
  std::string acc;
  void SetUp() override {
    LedgerFixture::SetUp();
    acc = account("Banco", 0, "2020-01-01");
  }
  // Books a raw entry and then sets its category; an empty optional is bound for an uncategorised
  // entry.
  std::string booked(std::string_view type, std::int64_t amount, std::string_view date,
                     std::optional<std::string> category_id) {
    const std::string id = raw_entry(type, amount, date, acc);
    db.exec("UPDATE transactions SET category_id = ?2 WHERE id = ?1", id, category_id);
    return id;
  }
};

// Twelve zero months with the given indexes set, 0 being January.
MonthAmounts months_with(std::initializer_list<std::pair<std::size_t, std::int64_t>> values) {
  MonthAmounts m{};
  for (const auto& [index, amount] : values) m[index] = amount;
  return m;
}

TEST_F(AnnualStatementTest, YearWithoutEntries) {
  // Nothing is booked: no rows, zero sums, and no change or savings rate, since neither year has
  // income.
  const AnnualStatement s = build_annual_statement(db, 2025, "2026-05-20", std::nullopt);
  EXPECT_EQ(s.year, 2025);
  EXPECT_EQ(s.months_counted, 12u);
  for (const AnnualStatementSection* section : {&s.income, &s.expense}) {
    EXPECT_TRUE(section->rows.empty());
    EXPECT_EQ(section->months, MonthAmounts{});
    EXPECT_EQ(section->total + section->average + section->previous_total, 0);
    EXPECT_FALSE(section->change_bp.has_value());
  }
  EXPECT_EQ(s.result, MonthAmounts{});
  EXPECT_FALSE(s.savings_rate_bp.has_value());
  EXPECT_FALSE(s.previous_savings_rate_bp.has_value());
}

TEST_F(AnnualStatementTest, CurrentYearAveragesOverTheMonthsSoFar) {
  const std::string home = category("Moradia", "expense");
  booked("expense", 600, "2026-01-10", home);
  booked("expense", 400, "2026-04-30", home);
  booked("expense", 999, "2026-01-10", home);
  // The pending 999 is left out of the statement, so January holds only 600.
  db.exec("UPDATE transactions SET status = 'pending' WHERE amount = 999");

  // Today with surrounding spaces is still read. May 2026 gives five months, so 1000 averages 200.
  const AnnualStatement now = build_annual_statement(db, 2026, " 2026-05-20 ", std::nullopt);
  EXPECT_EQ(now.months_counted, 5u);
  ASSERT_EQ(now.expense.rows.size(), 1u);
  EXPECT_EQ(now.expense.rows[0].total, 1000);
  EXPECT_EQ(now.expense.rows[0].average, 200);
  EXPECT_EQ(now.expense.average, 200);
  EXPECT_EQ(now.expense.months, months_with({{0, 600}, {3, 400}}));

  EXPECT_EQ(build_annual_statement(db, 2026, "2025-05-20", std::nullopt).months_counted, 12u);  // a future year
  // Seen from 2027, all twelve months count, and 1000 over 12 truncates to 83.
  EXPECT_EQ(build_annual_statement(db, 2026, "2027-01-01", std::nullopt).expense.average, 83);

  EXPECT_EQ(statement_average(-7, 2), -3);
  // Zero months still divide by 1.
  EXPECT_EQ(statement_average(7, 0), 7);
}

TEST_F(AnnualStatementTest, TreeOrderChangesAndPreviousYear) {
  const std::string food = category("alimentação", "expense");
  const std::string market = category("Mercado", "expense", food);
  const std::string home = category("Moradia", "expense");
  const std::string rent = category("Aluguel", "expense", home);
  const std::string old = category("Academia", "expense");
  const std::string salary = category("Salário", "income");

  // alimentação: 40 directly, 100 and 10 through Mercado; Moradia 150 directly: equal totals.
  booked("expense", 40, "2025-02-01", food);
  booked("expense", 100, "2025-03-15", market);
  booked("expense", 150, "2025-12-31", home);
  booked("expense", 100, "2024-06-01", home);   // 150 against 100
  booked("expense", 300, "2024-06-01", old);    // used only the year before
  booked("expense", 20, "2024-06-01", rent);    // Moradia gains a subcategory from the year before
  booked("expense", 70, "2025-07-07", std::nullopt);
  booked("income", 1000, "2025-01-05", salary);
  booked("income", 1000, "2024-01-05", salary);
  // A split entry adds each part to its own category.
  const std::string split = booked("expense", 30, "2025-05-05", std::nullopt);
  db.exec("INSERT INTO transaction_splits (id, transaction_id, category_id, amount, position) VALUES "
          "('s1', ?1, ?2, 10, 1), ('s2', ?1, ?3, 20, 2)",
          split, market, old);

  // alimentação's 40 + 100 + 10 = 150 ties Moradia's 150 and comes first by name ignoring case.
  // The split entry's 30 counts as 10 under Mercado and 20 under Academia, not under Sem
  // categoria, which holds only the 70. Academia has no subcategory, so it shows no lines.
  const AnnualStatement s = build_annual_statement(db, 2025, "2026-05-20", std::nullopt);
  const auto& rows = s.expense.rows;
  std::vector<std::tuple<std::string, int, std::int64_t, std::int64_t>> seen;
  for (const auto& r : rows) seen.emplace_back(r.name, r.level, r.total, r.previous_total);
  const std::vector<std::tuple<std::string, int, std::int64_t, std::int64_t>> expected = {
      {"alimentação", 0, 150, 0},  {"Mercado", 1, 110, 0}, {"Sem subcategoria", 1, 40, 0},
      {"Moradia", 0, 150, 120},    {"Sem subcategoria", 1, 150, 100}, {"Aluguel", 1, 0, 20},
      {"Sem categoria", 0, 70, 0}, {"Academia", 0, 20, 300},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(rows[2].category_id, food);
  // The "Sem subcategoria" lines carry their main category's id, while the "Sem categoria" row
  // carries none.
  EXPECT_EQ(rows[4].category_id, home);
  EXPECT_EQ(rows[5].category_id, rent);
  EXPECT_FALSE(rows[6].category_id.has_value());
  EXPECT_EQ(rows[0].change_bp, std::nullopt);
  // 150 against 100 is +5000 bp, Aluguel's 0 against 20 is −10000, and alimentação has no previous
  // total, so it has no change.
  EXPECT_EQ(rows[4].change_bp, 5000);
  EXPECT_EQ(rows[5].months, MonthAmounts{});
  EXPECT_EQ(rows[5].change_bp, -10000);
  EXPECT_EQ(rows[1].months, months_with({{2, 100}, {4, 10}}));

  // 150 + 150 + 70 + 20 = 390 against 120 + 300 = 420 gives −30 over 420, which is −714 bp.
  EXPECT_EQ(s.expense.total, 390);
  EXPECT_EQ(s.expense.previous_total, 420);
  EXPECT_EQ(s.expense.change_bp, -714);
  EXPECT_EQ(s.income.total, 1000);
  EXPECT_EQ(s.result, months_with({{0, 1000}, {1, -40}, {2, -100}, {4, -30}, {6, -70}, {11, -150}}));
  // 1000 − 390 = 610 and 1000 − 420 = 580, hence 6100 and 5800 bp of income.
  EXPECT_EQ(s.result_total, 610);
  EXPECT_EQ(s.previous_result_total, 580);
  EXPECT_EQ(s.savings_rate_bp, 6100);
  EXPECT_EQ(s.previous_savings_rate_bp, 5800);

  // A category used only in the previous year: twelve zero months and −100%.
  booked("expense", 5000, "2024-03-03", category("Viagem", "expense"));
  const AnnualStatement later = build_annual_statement(db, 2025, "2026-05-20", std::nullopt);
  const auto trip = std::find_if(later.expense.rows.begin(), later.expense.rows.end(),
                                 [](const AnnualStatementRow& r) { return r.name == "Viagem"; });
  ASSERT_NE(trip, later.expense.rows.end());
  EXPECT_EQ(trip->months, MonthAmounts{});
  EXPECT_EQ(trip->change_bp, -10000);
  EXPECT_EQ(later.expense.rows.back().name, "Viagem");  // 0 in the year, after Academia's 20
}

TEST_F(AnnualStatementTest, ResponsibleNegativeRateAndRefusals) {
  const std::string mine = booked("income", 100, "2025-03-01", std::nullopt);
  db.exec("UPDATE transactions SET responsible_user_id = ?2 WHERE id = ?1", mine, kMember);
  const std::string mine_before = booked("expense", 40, "2024-03-01", std::nullopt);
  db.exec("UPDATE transactions SET responsible_user_id = ?2 WHERE id = ?1", mine_before, kMember);
  booked("expense", 250, "2025-03-02", std::nullopt);

  // March's 100 of income against 250 of expense gives −150, which is −15000 bp.
  const AnnualStatement all = build_annual_statement(db, 2025, "2025-12-31", std::nullopt);
  EXPECT_EQ(all.result[2], -150);
  EXPECT_EQ(all.savings_rate_bp, -15000);
  // The id with a leading space still matches. Only the member's entries count, so this year has
  // no expense and the previous year has 40.
  const AnnualStatement member = build_annual_statement(db, 2025, "2025-12-31", std::string(" ") + std::string(kMember));
  EXPECT_EQ(member.expense.total, 0);
  EXPECT_EQ(member.expense.previous_total, 40);
  EXPECT_EQ(member.savings_rate_bp, 10000);
  // A blank responsible filters nothing, so all 250 of expense counts.
  EXPECT_EQ(build_annual_statement(db, 2025, "2025-12-31", std::string("  ")).expense.total, 250);

  struct Case {
    std::int32_t year;
    std::string today;
    std::optional<std::string> responsible;
    std::string message;
  };
  // Each case pairs an earlier failure with a later one, which shows the checks run in the order
  // year, today, responsible.
  const Case cases[] = {
      {1999, "bad", "x", "ano inválido"},
      {2201, "2025-01-01", std::nullopt, "ano inválido"},
      {2000, "2025-02-30", "x", "a data de hoje é inválida"},
      {2200, "", std::nullopt, "a data de hoje é inválida"},
      {2025, "2025-01-01", "ninguém", "responsável não encontrado"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message_of([&] { (void)build_annual_statement(db, c.year, c.today, c.responsible); }), c.message)
        << c.year << " " << c.today;
  }
  // An unknown responsible is NotFound, unlike the InvalidInput checks before it.
  try {
    (void)build_annual_statement(db, 2025, "2025-01-01", std::string("ninguém"));
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::NotFound);
  }
}

}  // namespace
}  // namespace valmora::services::reports
