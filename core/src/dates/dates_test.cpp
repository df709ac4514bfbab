/*
 * Tests the calendar functions of dates.h with gtest, each case taking dates as "YYYY-MM-DD" text
 * through the helper d. PrintTo makes failure messages show a Date in that same form. The tests
 * cover parse_date_field's trimming and rejections, text formats, month lengths, day and month
 * arithmetic with clamping at kMinDate and kMaxDate, business-day shifts with their fifteen-move
 * limit, monthly business-day counts, and per-business-day amounts with saturation. Every holiday
 * set is built inside its own test.
 */
#include "core/src/dates/dates.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

#include "core/src/error/app_error.h"

namespace valmora::dates {
// Readable dates in failure messages.
void PrintTo(const Date& date, std::ostream* os) { *os << date.to_string(); }

namespace {

// An unparsable literal fails the test but still answers Date{}, 1970-01-01, so the case goes on
// running.
Date d(std::string_view text) {
  const auto date = Date::parse(text);
  EXPECT_TRUE(date.has_value()) << text;
  return date.value_or(Date{});
}

TEST(ParseDateField, TrimsAndChecks) {
  EXPECT_EQ(parse_date_field(" 2024-02-29 ", "a data inicial"), "2024-02-29");
  // The trim takes a tab and a no-break space; 1900-01-01 and 2200-12-31 show that both year
  // bounds are inclusive.
  EXPECT_EQ(parse_date_field("\t2200-12-31\u00a0", "a data inicial"), "2200-12-31");
  EXPECT_EQ(parse_date_field("1900-01-01", "a data inicial"), "1900-01-01");

  // Each text breaks one rule: 2023 is not a leap year, fields lack padding or come in the wrong
  // order, 1899 and 2201 fall one day outside the year bounds, days or months are impossible, or
  // the separator, characters or length are wrong.
  const std::string_view bad[] = {"2023-02-29", "2024-2-29", "24-02-2029", "1899-12-31", "2201-01-01",
                                  "2025-02-30", "2025-13-01", "2025-00-10", "2025-01-00", "2025/01/01",
                                  "",           "2025-01-1a", "+202-01-01", "2025-01-011"};
  for (auto text : bad) {
    // A rejection must throw AppError InvalidInput with the label in the message; an accepted text
    // is itself a failure.
    try {
      (void)parse_date_field(text, "a data da compra");
      ADD_FAILURE() << "accepted " << text;
    } catch (const AppError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::InvalidInput);
      EXPECT_EQ(e.message(), "a data da compra é inválida") << text;
    }
  }
}

TEST(DateText, FormatsAndLabels) {
  EXPECT_EQ(format_date(Date{2025, 3, 7}), "2025-03-07");
  EXPECT_EQ(format_date(Date{987, 1, 2}), "0987-01-02");
  EXPECT_EQ(format_month_key(Date{2025, 3, 7}), "2025-03");
  EXPECT_EQ(month_label("2025-03"), "03/2025");
  EXPECT_EQ(month_label("2025-12"), "12/2025");
  EXPECT_EQ(month_label(""), "");
  EXPECT_EQ(month_label("março"), "março");
  EXPECT_EQ(month_label("2025-03-07"), "03-07/2025");  // after the first "-", as written
  EXPECT_EQ(YearMonth::parse("2025-03"), (YearMonth{2025, 3}));
  EXPECT_EQ(YearMonth::parse("2025-13"), std::nullopt);
}

TEST(DaysInMonth, Calendar) {
  struct Case { int year, month, days; };
  // 2100 is not a leap year (divisible by 100, not by 400) but 2000 is; months 13 and 0 fall back
  // to 28.
  const Case cases[] = {{2024, 2, 29}, {2100, 2, 28}, {2000, 2, 29}, {2025, 12, 31},
                        {2025, 4, 30}, {2025, 13, 28}, {2025, 0, 28}};
  for (const auto& c : cases) EXPECT_EQ(days_in_month(c.year, c.month), c.days) << c.year << "-" << c.month;
}

TEST(DateArithmetic, DaysMonthsAndWeekdays) {
  EXPECT_EQ(weekday(d("1970-01-01")), Weekday::Thursday);
  EXPECT_EQ(weekday(d("2025-03-01")), Weekday::Saturday);
  EXPECT_EQ(weekday(d("1900-01-01")), Weekday::Monday);
  EXPECT_EQ(add_days(d("2024-12-31"), 1), d("2025-01-01"));
  EXPECT_EQ(add_days(d("2024-03-01"), -1), d("2024-02-29"));
  // Both ends clamp, and even the int64 minimum as a day count stays at kMinDate.
  EXPECT_EQ(add_days(kMaxDate, 1), kMaxDate);
  EXPECT_EQ(add_days(kMinDate, std::numeric_limits<std::int64_t>::min()), kMinDate);
  EXPECT_EQ(add_months(d("2025-01-31"), 1), d("2025-02-28"));
  EXPECT_EQ(add_months(d("2024-03-31"), -1), d("2024-02-29"));
  EXPECT_EQ(add_months(d("2025-01-15"), -13), d("2023-12-15"));
  EXPECT_EQ(add_months(d("2025-01-15"), std::numeric_limits<std::int64_t>::max()), kMaxDate);
  // 31 days of January plus 28 of February give 59.
  EXPECT_EQ(days_between(d("2025-01-01"), d("2025-03-01")), 59);
  EXPECT_EQ((YearMonth{2025, 1}.plus_months(-1)), (YearMonth{2024, 12}));
  EXPECT_EQ((YearMonth{2024, 12}.plus_months(1)), (YearMonth{2025, 1}));
  // 27 months back is two years and three months: 2025-03 → 2023-03 → 2022-12.
  EXPECT_EQ((YearMonth{2025, 3}.plus_months(-27)), (YearMonth{2022, 12}));
  // The samples run from about year 54 to about year 9909, inside the calendar's range.
  for (std::int64_t days = -700000; days <= 2900000; days += 997) {
    EXPECT_EQ(Date::from_days(days).to_days(), days);
  }
}

TEST(BusinessDays, ShiftsWithinFifteenMoves) {
  const HolidaySet none;
  const HolidaySet good_friday = {d("2025-04-18")};
  struct Case { std::string_view date; BusinessShift shift; const HolidaySet* holidays; std::string_view expect; };
  // 2025-03-01 is a Saturday, so Next lands on Monday 03-03 and Previous on Friday 02-28; the Good
  // Friday holiday pushes Next past the weekend to 04-21.
  const Case cases[] = {
      {"2025-03-01", BusinessShift::Next, &none, "2025-03-03"},
      {"2025-03-01", BusinessShift::Previous, &none, "2025-02-28"},
      {"2025-03-01", BusinessShift::None, &none, "2025-03-01"},
      {"2025-03-03", BusinessShift::Next, &none, "2025-03-03"},
      {"2025-04-18", BusinessShift::Next, &good_friday, "2025-04-21"},
      {"2025-04-18", BusinessShift::Previous, &good_friday, "2025-04-17"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shift_to_business_day(d(c.date), c.shift, *c.holidays), d(c.expect)) << c.date;
  }
  EXPECT_EQ(next_business_day(d("2025-03-01"), none), d("2025-03-03"));

  // A run of holidays longer than the walk: it stops 15 days on, untested.
  HolidaySet long_run;
  // The holidays run from 2025-01-01 to 2025-01-30; fifteen moves end on 01-16 forward and on
  // 01-15 backward, both still holidays.
  for (int i = 0; i < 30; ++i) long_run.insert(add_days(d("2025-01-01"), i));
  EXPECT_EQ(next_business_day(d("2025-01-01"), long_run), d("2025-01-16"));
  EXPECT_EQ(shift_to_business_day(d("2025-01-30"), BusinessShift::Previous, long_run), d("2025-01-15"));
  // Off the calendar the date stays.
  EXPECT_EQ(next_business_day(kMaxDate, none), kMaxDate);  // 9999-12-31 is a Friday
  // 9999-12-25 and 26 fall on a weekend and 27 to 31 are holidays, so the walk reaches kMaxDate
  // and the later moves clamp there.
  const HolidaySet year_end = {Date{9999, 12, 27}, Date{9999, 12, 28}, Date{9999, 12, 29}, Date{9999, 12, 30},
                                Date{9999, 12, 31}};
  EXPECT_EQ(next_business_day(Date{9999, 12, 25}, year_end), kMaxDate);
  // 0001-01-01 is a holiday with no earlier date, so the Previous walk stays on kMinDate.
  EXPECT_EQ(shift_to_business_day(Date{1, 1, 1}, BusinessShift::Previous, {Date{1, 1, 1}}), kMinDate);
}

TEST(BusinessDays, OfAMonth) {
  const auto march = business_days_in_month(2025, 3, {});
  // March 2025 starts on a Saturday and has ten weekend days, so 31 − 10 = 21.
  ASSERT_EQ(march.size(), 21u);
  EXPECT_EQ(march.front(), d("2025-03-03"));
  EXPECT_EQ(march.back(), d("2025-03-31"));
  EXPECT_EQ(business_days_in_month(2025, 3, {d("2025-03-03"), d("2025-03-04")}).size(), 19u);
  EXPECT_TRUE(business_days_in_month(2025, 13, {}).empty());
}

TEST(AmountByBusinessDays, ReferenceMonthAndSaturation) {
  const HolidaySet none;
  const AmountSpec previous{AmountRule::PerBusinessDay, 3500, DaysReference::PreviousMonth};
  // PreviousMonth counts December 2024, which has 22 business days: 3500 × 22 = 77000, and the
  // fixed 999 is ignored.
  EXPECT_EQ(amount_by_business_days(d("2025-01-10"), 999, previous, none), (BusinessDayAmount{77000, 22}));

  const AmountSpec next{AmountRule::PerBusinessDay, 100, DaysReference::NextMonth};
  // With no holidays, 2025-01-01 counts, so January has 23 business days and 100 × 23 = 2300.
  EXPECT_EQ(amount_by_business_days(d("2024-12-10"), 0, next, none), (BusinessDayAmount{2300, 23}));  // Jan 2025

  const AmountSpec fixed{AmountRule::Fixed, 3500, DaysReference::SameMonth};
  // Fixed answers the fixed amount with no day count and ignores the daily 3500.
  EXPECT_EQ(amount_by_business_days(d("2025-01-10"), 999, fixed, none), (BusinessDayAmount{999, std::nullopt}));

  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // Half the int64 maximum times 21 overflows, so the amount saturates at kMax; the negative case
  // saturates at kMin.
  const AmountSpec huge{AmountRule::PerBusinessDay, kMax / 2, DaysReference::SameMonth};
  EXPECT_EQ(amount_by_business_days(d("2025-03-10"), 0, huge, none), (BusinessDayAmount{kMax, 21}));
  const AmountSpec negative{AmountRule::PerBusinessDay, kMin / 2, DaysReference::SameMonth};
  EXPECT_EQ(amount_by_business_days(d("2025-03-10"), 0, negative, none), (BusinessDayAmount{kMin, 21}));
}

TEST(StoredKinds, TextsRoundTrip) {
  for (auto v : {BusinessShift::None, BusinessShift::Next, BusinessShift::Previous}) {
    EXPECT_EQ(parse_business_shift(to_text(v)), v);
  }
  for (auto v : {AmountRule::Fixed, AmountRule::PerBusinessDay}) EXPECT_EQ(parse_amount_rule(to_text(v)), v);
  for (auto v : {DaysReference::SameMonth, DaysReference::NextMonth, DaysReference::PreviousMonth}) {
    EXPECT_EQ(parse_days_reference(to_text(v)), v);
  }
  EXPECT_EQ(to_text(AmountRule::PerBusinessDay), "per_business_day");
  // Parsing is exact, so a capitalised text is rejected.
  EXPECT_EQ(parse_business_shift("Next"), std::nullopt);
}

}  // namespace
}  // namespace valmora::dates
