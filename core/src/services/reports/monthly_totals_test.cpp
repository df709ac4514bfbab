// Confirmed income and expense month by month.
#include "core/src/services/reports/monthly_totals.h"

#include <gtest/gtest.h>

#include "core/src/services/accounts/ledger_test_fixture.h"

namespace valmora::services::reports {
namespace {

using testing::kMember;
using testing::message_of;

// Every test starts with a single account, "Banco", to book its entries on.
class MonthlyTotalsTest : public testing::LedgerFixture {
 protected:
  std::string acc;
  void SetUp() override {
    LedgerFixture::SetUp();
    acc = account("Banco", 0, "2020-01-01");
  }
};

// Covers the run 2024-01 to 2024-03. January has income 100000 and expense 125000, so net is
// -25000 and the rate is -25000/100000 = -2500 bp. February has no income, so it has no rate.
// March has expense 100 + 600 + 400 = 1100 against income 300, so net is -800. The rows dated
// outside the run, the pending one and the transfer do not count. The totals' rate is
// -75800/100300, which is about -7557.3, giving -7557 bp.
TEST_F(MonthlyTotalsTest, EveryMonthOfTheRunWithItsRate) {
  raw_entry("income", 100000, "2024-01-31", acc);
  raw_entry("expense", 125000, "2024-01-01", acc);
  raw_entry("expense", 50000, "2024-02-29", acc);
  raw_entry("income", 300, "2024-03-02", acc);
  raw_entry("expense", 100, "2024-03-31", acc);
  raw_entry("expense", 99999, "2024-04-01", acc);    // after the run
  raw_entry("expense", 99999, "2023-12-31", acc);    // before it
  raw_entry("income", 99999, "2024-03-05", acc, std::nullopt, "pending");
  raw_entry("transfer", 99999, "2024-03-05", acc, account("Outra", 0, "2020-01-01"));
  // The entry's two parts, 600 and 400, are counted in its place.
  const std::string split = raw_entry("expense", 1000, "2024-03-10", acc);
  const std::string food = category("Comida", "expense");
  db.exec("INSERT INTO transaction_splits (id, transaction_id, category_id, amount, position) VALUES "
          "('s1', ?1, ?2, 600, 1), ('s2', ?1, ?2, 400, 2)",
          split, food);

  const MonthlyTotals t = monthly_totals(db, 2024, 3, 3, std::nullopt);
  ASSERT_EQ(t.months.size(), 3u);
  EXPECT_EQ(t.months[0].year, 2024);
  EXPECT_EQ(t.months[0].month, 1u);
  EXPECT_EQ(t.months[0].net, -25000);
  EXPECT_EQ(t.months[0].savings_rate_bp, -2500);
  EXPECT_EQ(t.months[1].income, 0);
  EXPECT_EQ(t.months[1].net, -50000);
  EXPECT_FALSE(t.months[1].savings_rate_bp.has_value());
  EXPECT_EQ(t.months[2].expense, 1100);
  EXPECT_EQ(t.months[2].net, -800);
  EXPECT_EQ(t.total_income, 100300);
  EXPECT_EQ(t.total_expense, 176100);
  EXPECT_EQ(t.total_net, -75800);
  EXPECT_EQ(t.savings_rate_bp, -7557);

  raw_entry("expense", 100, "2024-05-02", acc);
  raw_entry("income", 300, "2024-05-03", acc);
  // 200/300 is about 6666.67, giving 6667 bp, so the rate is rounded to the nearest basis point
  // rather than cut down.
  EXPECT_EQ(monthly_totals(db, 2024, 5, 1, std::nullopt).months[0].savings_rate_bp, 6667);
}

TEST_F(MonthlyTotalsTest, EmptyRunsAndMembers) {
  // A 12-month run ending at 2024-02 begins at 2023-03. With no entries, every month is zero and
  // has no rate.
  const MonthlyTotals empty = monthly_totals(db, 2024, 2, 12, std::nullopt);
  ASSERT_EQ(empty.months.size(), 12u);
  EXPECT_EQ(empty.months.front().year, 2023);
  EXPECT_EQ(empty.months.front().month, 3u);
  for (const auto& m : empty.months) {
    EXPECT_EQ(m.income + m.expense + m.net, 0);
    EXPECT_FALSE(m.savings_rate_bp.has_value());
  }
  EXPECT_FALSE(empty.savings_rate_bp.has_value());

  const std::string mine = raw_entry("expense", 700, "2024-02-10", acc);
  db.exec("UPDATE transactions SET responsible_user_id = ?2 WHERE id = ?1", mine, kMember);
  raw_entry("expense", 300, "2024-02-11", acc);
  // Only the entry assigned to the member counts, giving 700 of the month's 1000.
  EXPECT_EQ(monthly_totals(db, 2024, 2, 1, std::string(kMember)).months[0].expense, 700);
  // A blank id trims to empty and means no member filter, so both entries count.
  EXPECT_EQ(monthly_totals(db, 2024, 2, 1, std::string("  ")).months[0].expense, 1000);
  EXPECT_EQ(message_of([&] { (void)monthly_totals(db, 2024, 2, 1, std::string("x")); }), "responsável não encontrado");
  // An invalid month is reported before the month count is checked.
  EXPECT_EQ(message_of([&] { (void)monthly_totals(db, 2024, 13, 0, std::nullopt); }), "mês inválido");
  EXPECT_EQ(message_of([&] { (void)monthly_totals(db, 2024, 1, 25, std::nullopt); }),
            "a quantidade de meses deve ser de 1 a 24");

  // An empty list sums to zeros and gives no rate.
  const MonthSums none = sum_month_totals({});
  EXPECT_EQ(none.income + none.expense + none.net, 0);
  EXPECT_FALSE(none.savings_rate_bp.has_value());
}

}  // namespace
}  // namespace valmora::services::reports
