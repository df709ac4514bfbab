/*
 * Tests the month-end helper, the per-kind monthly sums and the forecast's input checks, on the
 * card fixture's database. Errors are compared by their message text.
 */
#include "core/src/services/forecast/forecast.h"

#include <gtest/gtest.h>

#include "core/src/services/cards/card_test_fixture.h"

namespace valmora::services::forecast {
namespace {

using dates::Date;
using testing::message_of;

TEST(MonthEndAfter, LastDayOfTheMonthNMonthsLater) {
  struct Case {
    Date date;
    std::uint32_t n;
    Date end;
  };
  // The cases cover: n = 0 keeping the month, February in a common year and in a leap year, an
  // 11-month step from April 2025 to March 2026, and December rolling into the next year.
  const Case cases[] = {{{2025, 1, 31}, 0, {2025, 1, 31}},
                        {{2025, 1, 15}, 1, {2025, 2, 28}},
                        {{2024, 1, 1}, 1, {2024, 2, 29}},
                        {{2025, 4, 15}, 11, {2026, 3, 31}},
                        {{2025, 12, 1}, 1, {2026, 1, 31}}};
  for (const auto& c : cases) EXPECT_EQ(month_end_after(c.date, c.n), c.end) << c.date.to_string() << " + " << c.n;
  // December 9999 plus one month goes past the calendar's last year.
  EXPECT_EQ(message_of([] { (void)month_end_after({9999, 12, 1}, 1); }), "período fora do calendário");
}

TEST(SumFlowsOfMonth, OnlyTheKindAndMonthAskedFor) {
  const std::vector<ForecastFlow> flows = {{100, {2025, 4, 30}, FlowKind::Card},
                                           {-30, {2025, 4, 2}, FlowKind::Card},
                                           {500, {2025, 4, 2}, FlowKind::Income},
                                           {70, {2025, 5, 1}, FlowKind::Card}};
  // April's card flows sum 100 + (−30) = 70. Negative amounts count as they stand, while the May
  // flow and the income are left out.
  EXPECT_EQ(sum_flows_of_month(flows, "2025-04", FlowKind::Card), 70);
  EXPECT_EQ(sum_flows_of_month(flows, "2025-05", FlowKind::Card), 70);
  EXPECT_EQ(sum_flows_of_month(flows, "2025-04", FlowKind::Expense), 0);
  // Each amount fits in int64, but their sum, 1.8e19, exceeds the int64 maximum of about 9.22e18.
  const std::vector<ForecastFlow> huge = {{9000000000000000000, {2025, 4, 1}, FlowKind::Income},
                                          {9000000000000000000, {2025, 4, 2}, FlowKind::Income}};
  EXPECT_EQ(message_of([&] { (void)sum_flows_of_month(huge, "2025-04", FlowKind::Income); }),
            "soma monetária excedeu o limite");
}

class CashFlowForecastTest : public testing::CardFixture {};

TEST_F(CashFlowForecastTest, MonthsAreCheckedBeforeTodayAndStoredDatesMustRead) {
  // 13 months is refused before the unreadable today text is ever parsed.
  EXPECT_EQ(message_of([&] { (void)cash_flow_forecast(db, 13, "hoje"); }), "a previsão vai de 1 a 12 meses");
  EXPECT_EQ(message_of([&] { (void)cash_flow_forecast(db, 1, "15/03/2024"); }), "a data de hoje é inválida");

  const std::string card_id = make_card("Roxo", 5, 12);
  const std::string march = invoice(card_id, "2025-03", "2025-03-05", "2025-03-12");
  // The installment's due date is stored as unreadable text, so reading it makes the forecast
  // fail.
  installment(purchase(card_id, 100, "2025-02-10"), march, 1, 1, 100, "2025-03-1x");
  EXPECT_EQ(message_of([&] { (void)cash_flow_forecast(db, 1, "2025-03-15"); }), "data inválida");
  // Stores a readable due date, three days before today.
  db.exec("UPDATE installments SET due_date = '2025-03-12'");

  // Overdue installments are expected today.
  const Forecast f = cash_flow_forecast(db, 1, "2025-03-15");
  // The installment was due on March 12, before today (March 15), so it is expected today. The
  // lowest balance, −100, falls on today.
  EXPECT_EQ(f.months[0].card_invoices, 100);
  EXPECT_EQ(f.lowest.date, "2025-03-15");
  EXPECT_EQ(f.lowest.balance, -100);
}

TEST_F(CashFlowForecastTest, OverflowingBalancesFail) {
  (void)account("A", 9000000000000000000);
  (void)account("B", 9000000000000000000);
  // The two opening balances each fit, but their sum overflows.
  EXPECT_EQ(message_of([&] { (void)cash_flow_forecast(db, 1, "2025-03-15"); }), "soma monetária excedeu o limite");
}

}  // namespace
}  // namespace valmora::services::forecast
