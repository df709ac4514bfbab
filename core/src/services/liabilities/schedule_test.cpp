// Schedules of SAC and Price debts and the arithmetic of their due dates.
#include "core/src/services/liabilities/schedule.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace valmora::services::liabilities {
namespace {

// Dereferences the parse without a check, so every literal passed in must be a valid date.
dates::Date d(std::string_view text) { return *dates::Date::parse(text); }

// Holds only the four amounts of a row; the tests check numbers, dates and the paid flag
// separately.
struct Row {
  std::int64_t payment, interest, amortization, balance_after;
};

std::vector<Row> amounts(const std::vector<ScheduleRow>& rows) {
  std::vector<Row> out;
  for (const auto& r : rows) out.push_back({r.payment, r.interest, r.amortization, r.balance_after});
  return out;
}

// operator== and operator<< let EXPECT_EQ compare vectors of Row and print them when they differ.
bool operator==(const Row& a, const Row& b) {
  return a.payment == b.payment && a.interest == b.interest && a.amortization == b.amortization &&
         a.balance_after == b.balance_after;
}

std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{" << r.payment << ", " << r.interest << ", " << r.amortization << ", " << r.balance_after << "}";
}

// Worked SAC case: 10000 ppm is 1% and the amortization is ceil(100000 / 3) = 33334. Row 1 has
// interest 1000, so it pays 34334 and leaves 66666. Row 2 has interest round(666.66) = 667. Row 3
// is the last and takes the 33332 left, with interest 333.
TEST(AmortizationSchedule, WholeSchedules) {
  struct Case {
    const char* name;
    Amortization kind;
    std::int64_t balance, ppm, count;
    std::vector<Row> rows;
  };
  const Case cases[] = {
      {"sac",
       Amortization::Sac,
       100000,
       10000,
       3,
       {{34334, 1000, 33334, 66666}, {34001, 667, 33334, 33332}, {33665, 333, 33332, 0}}},
      {"price",
       Amortization::Price,
       100000,
       10000,
       3,
       {{34002, 1000, 33002, 66998}, {34002, 670, 33332, 33666}, {34003, 337, 33666, 0}}},
      {"price at zero",
       Amortization::Price,
       100000,
       0,
       3,
       {{33334, 0, 33334, 66666}, {33334, 0, 33334, 33332}, {33332, 0, 33332, 0}}},
      {"installment below interest", Amortization::Price, 100, 100000, 1200, {}},
      {"single installment", Amortization::Price, 100, 100000, 1, {{110, 10, 100, 0}}},
      {"kind none", Amortization::None, 100000, 10000, 3, {}},
      {"no balance", Amortization::Sac, 0, 10000, 3, {}},
      {"no count", Amortization::Price, 100000, 10000, 0, {}},
  };
  // Built from number 1 with no first due date, so rows count 1, 2, 3, carry no date and are never
  // marked paid.
  for (const auto& c : cases) {
    const auto rows = build_amortization_schedule(c.kind, c.balance, c.ppm, c.count, 1, std::nullopt);
    EXPECT_EQ(amounts(rows), c.rows) << c.name;
    for (std::size_t k = 0; k < rows.size(); ++k) {
      EXPECT_EQ(rows[k].number, static_cast<std::int64_t>(k) + 1) << c.name;
      EXPECT_FALSE(rows[k].due_date) << c.name;
      EXPECT_FALSE(rows[k].paid) << c.name;
    }
  }
}

TEST(AmortizationSchedule, PriceTwelveMonthsAtOnePointNinetyNine) {
  // 1000000 at 19900 ppm: the first interest is 19900 and the installment 94502. The last row
  // absorbs the rounding and pays 94495.
  const auto rows = build_amortization_schedule(Amortization::Price, 1000000, 19900, 12, 1, std::nullopt);
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(amounts({rows.front()}), (std::vector<Row>{{94502, 19900, 74602, 925398}}));
  EXPECT_EQ(amounts({rows.back()}), (std::vector<Row>{{94495, 1844, 92651, 0}}));
}

// Only 1200 of the 1500 installments are built, each amortizing ceil(100000 / 1500) = 67, which
// leaves 100000 − 1200·67 = 19600.
TEST(AmortizationSchedule, StopsAtTwelveHundredRows) {
  const auto rows = build_amortization_schedule(Amortization::Sac, 100000, 10000, 1500, 1, std::nullopt);
  ASSERT_EQ(rows.size(), 1200u);
  EXPECT_EQ(rows.back().balance_after, 19600);
  EXPECT_EQ(rows.back().number, 1200);
}

// A NaN and values far beyond int64 saturate instead of overflowing. 2.5 and −2.5 show that halves
// round away from zero.
TEST(AmortizationSchedule, ExtremeValuesSaturateInsteadOfOverflowing) {
  EXPECT_EQ(round_saturating(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(round_saturating(1e300), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(round_saturating(-1e300), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(round_saturating(2.5), 3);
  EXPECT_EQ(round_saturating(-2.5), -3);
  // The largest balance at the largest rate still builds schedules that end at zero.
  const auto sac = build_amortization_schedule(Amortization::Sac, 100000000000000, 1000000, 1200, 1, std::nullopt);
  ASSERT_EQ(sac.size(), 1200u);
  EXPECT_EQ(sac.back().balance_after, 0);
  const auto price = build_amortization_schedule(Amortization::Price, 100000000000000, 1000000, 1, 1, std::nullopt);
  EXPECT_EQ(amounts(price), (std::vector<Row>{{200000000000000, 100000000000000, 100000000000000, 0}}));
}

// Each date is measured from the first due date, not from the previous row, so March and April
// keep 31 and 30 after February is clamped to 28.
TEST(AmortizationSchedule, RowsKeepTheDayOfTheFirstDueDate) {
  const auto rows = build_amortization_schedule(Amortization::Sac, 100000, 10000, 4, 1, d("2025-01-31"));
  std::vector<std::string> due;
  for (const auto& r : rows) due.push_back(r.due_date.value_or("-"));
  EXPECT_EQ(due, (std::vector<std::string>{"2025-01-31", "2025-02-28", "2025-03-31", "2025-04-30"}));

  Liability l;
  l.amortization = Amortization::Sac;
  l.current_balance = 100000;
  l.total_installments = 4;
  l.paid_installments = 1;
  l.interest_rate_monthly_ppm = 10000;
  l.first_due_date = "2025-01-31";
  due.clear();
  // today plays no part once a first due date is set.
  const auto rest = remaining_schedule(l, d("2025-01-01"));
  for (const auto& r : rest) due.push_back(r.due_date.value_or("-"));
  // Installment n is due on the first due date plus n − 1 months: paying one moves none of them.
  EXPECT_EQ(due, (std::vector<std::string>{"2025-02-28", "2025-03-31", "2025-04-30"}));
  EXPECT_EQ(rest.front().number, 2);

  // Without a first due date, every month on the due day, limited to the month's end.
  l.first_due_date.reset();
  l.due_day = 31;
  due.clear();
  for (const auto& r : remaining_schedule(l, d("2025-02-10"))) due.push_back(r.due_date.value_or("-"));
  EXPECT_EQ(due, (std::vector<std::string>{"2025-02-28", "2025-03-31", "2025-04-30"}));
  l.due_day = 5;
  due.clear();
  for (const auto& r : remaining_schedule(l, d("2025-11-20"))) due.push_back(r.due_date.value_or("-"));
  EXPECT_EQ(due, (std::vector<std::string>{"2025-12-05", "2026-01-05", "2026-02-05"}));
}

// A total without a rate gives no rows, as does a rate without a total or paid equal to total.
TEST(AmortizationSchedule, RemainingScheduleNeedsTotalAndRate) {
  Liability l;
  l.amortization = Amortization::Price;
  l.current_balance = 100000;
  l.total_installments = 3;
  EXPECT_TRUE(remaining_schedule(l, d("2025-01-01")).empty());
  l.interest_rate_monthly_ppm = 10000;
  EXPECT_EQ(remaining_schedule(l, d("2025-01-01")).size(), 3u);
  l.total_installments.reset();
  EXPECT_TRUE(remaining_schedule(l, d("2025-01-01")).empty());
  l.total_installments = 3;
  l.paid_installments = 3;
  EXPECT_TRUE(remaining_schedule(l, d("2025-01-01")).empty());
}

// The late case moves 2024-03-10 five months to 2024-08-10, even though today is 2025-06-01.
// 2025-02-30 does not parse, so day 10 applies from 02-11 and gives 03-10.
TEST(DueDates, NextInstallmentDue) {
  struct Case {
    std::optional<std::string> first_due;
    std::optional<std::int64_t> due_day;
    std::int64_t paid;
    const char* today;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {std::nullopt, 31, 0, "2025-02-10", "2025-02-28"},
      {std::nullopt, 30, 0, "2025-04-30", "2025-04-30"},
      {std::nullopt, 5, 0, "2025-12-20", "2026-01-05"},
      {std::nullopt, std::nullopt, 0, "2025-02-10", std::nullopt},
      {"2024-03-10", std::nullopt, 5, "2025-06-01", "2024-08-10"},  // late: in the past
      {"2025-01-31", 10, 2, "2025-01-01", "2025-03-31"},            // the first due date wins over the day
      {"2025-02-30", 10, 0, "2025-02-11", "2025-03-10"},            // unreadable first due date: the day
  };
  for (const auto& c : cases) {
    Liability l;
    l.first_due_date = c.first_due;
    l.due_day = c.due_day;
    l.paid_installments = c.paid;
    const auto due = next_installment_due(l, d(c.today));
    EXPECT_EQ(due ? std::optional<std::string>(due->to_string()) : std::nullopt, c.expected) << c.today;
  }
}

TEST(DueDates, MonthArithmetic) {
  // 2024 is a leap year, so January 31 plus one month clamps to the 29th.
  EXPECT_EQ(add_due_months(d("2024-01-31"), 1), d("2024-02-29"));
  EXPECT_EQ(add_due_months(d("2025-11-30"), 3), d("2026-02-28"));
  EXPECT_EQ(add_due_months(d("2025-03-15"), 0), d("2025-03-15"));
  EXPECT_EQ(add_due_months(d("2025-03-15"), -1), std::nullopt);
  EXPECT_EQ(add_due_months(d("2025-03-15"), std::int64_t{1} << 31), std::nullopt);
  // Moving 8000 years on passes the calendar's last year and gives nothing.
  EXPECT_EQ(add_due_months(d("2200-01-01"), 12 * 8000), std::nullopt);
  EXPECT_EQ(clamp_due_day(2025, 2, 0), d("2025-02-01"));
  EXPECT_EQ(clamp_due_day(2025, 2, 31), d("2025-02-28"));
  // Due day 31 on December 31 is today itself and does not wrap to January.
  EXPECT_EQ(next_due_on_day(31, d("2025-12-31")), d("2025-12-31"));
}

}  // namespace
}  // namespace valmora::services::liabilities
