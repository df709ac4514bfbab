/*
 * Checks the date arithmetic of recurring rules and the helpers built on it, one case table at a
 * time. Rule dates are computed from the start and clamped to short months. Windows are walked
 * from an index near them, and day rules and business-day shifts then move each rule date to the
 * day it lands on. occurrences_between, recurring_status, last_occurrence_date, running_schedule
 * and first_occurrence_by are checked to agree on how an end, a count, a shift and the amount's
 * business-day count treat one occurrence. The last tests cover dropping realised rule dates, date
 * parsing and count_generated against a temporary database.
 */
#include "core/src/services/recurring/schedule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/src/db/test_support.h"
#include "core/src/error/app_error.h"

namespace valmora::services::recurring {
namespace {

// Parses text such as "2025-03-01" into a Date; the result is dereferenced without a check, so
// every call here passes a real calendar date.
Date d(std::string_view text) { return *Date::parse(text); }

// Builds a RuleSchedule in the order frequency, interval, start, end, count. The end is filled in
// afterwards because it is parsed only when given.
RuleSchedule schedule(Frequency f, std::uint32_t interval, std::string_view start,
                      std::optional<std::string_view> end = std::nullopt,
                      std::optional<std::uint32_t> occurrences = std::nullopt) {
  RuleSchedule s{f, interval, d(start), std::nullopt, occurrences};
  if (end) s.end_date = d(*end);
  return s;
}

// Lists the first `count` rule dates by index, writing "none" where nth_occurrence_date gives no
// date, so the tables can show a schedule running past year 9999.
std::vector<std::string> rule_dates(const RuleSchedule& s, int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    const auto date = nth_occurrence_date(s, static_cast<std::uint64_t>(i));
    out.push_back(date ? date->to_string() : "none");
  }
  return out;
}

// Each date is computed from the start, not from the previous date: monthly from 31/01/2025 gives
// 28/02 and then 31/03 again, where stepping from 28/02 would give 28/03. Custom counts its
// interval in days (25/02 + 10 = 07/03) and weekly in weeks (24/12 + 14 days = 07/01).
TEST(RecurrenceSchedule, RuleDatesComeFromTheStartAndClampToTheMonth) {
  struct Case {
    RuleSchedule s;
    std::vector<std::string> expected;
  } cases[] = {
      {schedule(Frequency::Monthly, 1, "2025-01-31"), {"2025-01-31", "2025-02-28", "2025-03-31", "2025-04-30"}},
      {schedule(Frequency::Monthly, 1, "2024-01-31"), {"2024-01-31", "2024-02-29", "2024-03-31"}},
      {schedule(Frequency::Yearly, 1, "2024-02-29"),
       {"2024-02-29", "2025-02-28", "2026-02-28", "2027-02-28", "2028-02-29"}},
      {schedule(Frequency::Monthly, 2, "2025-01-15"), {"2025-01-15", "2025-03-15", "2025-05-15", "2025-07-15"}},
      {schedule(Frequency::Weekly, 2, "2025-12-24"), {"2025-12-24", "2026-01-07"}},
      {schedule(Frequency::Custom, 10, "2025-02-25"), {"2025-02-25", "2025-03-07"}},
      {schedule(Frequency::Monthly, 1, "9999-12-15"), {"9999-12-15", "none"}},
      {schedule(Frequency::Weekly, 1, "9999-12-25"), {"9999-12-25", "none"}},
  };
  // The start date is streamed into the failure message to tell the cases apart.
  for (const Case& c : cases) {
    EXPECT_EQ(rule_dates(c.s, static_cast<int>(c.expected.size())), c.expected) << c.s.start_date.to_string();
  }
  // A step of 2^31 days or more gives no date.
  EXPECT_FALSE(nth_occurrence_date(schedule(Frequency::Weekly, 52, "2000-01-01"), 4294967295ULL));
  // Going back 2025 × 12 = 24300 months from 2025 reaches year 0, which gives no date.
  EXPECT_FALSE(add_months_clamped(d("2025-01-31"), -(2025 * 12)));
  // Thirteen months before 31/03/2025 is February 2024, a leap year, so the day clamps to 29.
  EXPECT_EQ(add_months_clamped(d("2025-03-31"), -13)->to_string(), "2024-02-29");
}

// first_occurrence_index may return an index before the window's first date; raw_occurrences walks
// forward from it and keeps only dates inside the window, each paired with its index.
TEST(RecurrenceSchedule, WindowsStartNearTheirFirstDate) {
  const RuleSchedule s = schedule(Frequency::Monthly, 2, "2025-01-15");
  // Bimonthly from 15/01 the indices are 0: 15/01, 1: 15/03, 2: 15/05, 3: 15/07, so index 1 is a
  // starting point two steps before the first date on or after 20/06.
  EXPECT_EQ(first_occurrence_index(s, d("2025-06-20")), 1u);
  EXPECT_EQ(first_occurrence_index(s, d("2025-01-15")), 0u);
  // A day before the start clamps to index 0.
  EXPECT_EQ(first_occurrence_index(s, d("2024-06-20")), 0u);
  const auto raw = raw_occurrences(s, d("2025-06-20"), d("2025-12-31"));
  ASSERT_EQ(raw.size(), 3u);
  // The pair keeps the index counted from the start (3), not the position in the window.
  EXPECT_EQ(raw[0], (std::pair<std::uint32_t, Date>{3, d("2025-07-15")}));
  EXPECT_EQ(raw[2].second, d("2025-11-15"));

  // Counts and end dates bound the window, inclusively.
  EXPECT_EQ(
      raw_occurrences(schedule(Frequency::Monthly, 1, "2025-01-10", "2025-03-10"), d("2025-01-01"), d("2025-12-31"))
          .size(),
      3u);
  // Here the count caps the weekly rule at 4 dates in a window holding 53 Wednesdays; just above,
  // the end on 10/03 keeps 10/01, 10/02 and 10/03.
  EXPECT_EQ(
      raw_occurrences(schedule(Frequency::Weekly, 1, "2025-01-01", std::nullopt, 4), d("2025-01-01"), d("2025-12-31"))
          .size(),
      4u);
  // A rule running for decades is walked from near the window, not from its start.
  const auto late = raw_occurrences(schedule(Frequency::Custom, 1, "1900-01-01"), d("2150-05-01"), d("2150-05-03"));
  // Daily from 1900 with a three-day window in 2150 gives exactly three dates, the first on the
  // window's first day.
  ASSERT_EQ(late.size(), 3u);
  EXPECT_EQ(late[0].second, d("2150-05-01"));
}

// Day rules pick a day in the rule date's month, and a shift then moves it off weekends and
// holidays. 01/03/2025 is a Saturday: next gives Monday 03/03, or Tuesday 04/03 when that Monday
// is a holiday, and previous gives Friday 28/02. CalendarFromEnd n counts back from the last day,
// so n = 23 in a 28-day February gives 28 − 22 = 06/02. June 2025 has 21 business days, so n = 23
// ends on the last one (30/06) or, counted from the end, the first (02/06); n = 0 acts as 1.
TEST(RecurrenceSchedule, DayRulesAndShifts) {
  const HolidaySet none;
  const HolidaySet monday_off{d("2025-03-03")};
  struct Case {
    std::string rule_date;
    DayRuleSpec spec;
    const HolidaySet* holidays;
    std::string expected;
  } cases[] = {
      {"2025-02-01", {DayRule::CalendarFromEnd, 1, BusinessShift::None}, &none, "2025-02-28"},
      {"2025-02-01", {DayRule::CalendarFromEnd, 2, BusinessShift::None}, &none, "2025-02-27"},
      {"2025-02-01", {DayRule::CalendarFromEnd, 23, BusinessShift::None}, &none, "2025-02-06"},
      {"2025-08-01", {DayRule::CalendarFromEnd, 1, BusinessShift::Next}, &none, "2025-09-01"},
      {"2025-03-01", {DayRule::Fixed, 0, BusinessShift::Next}, &none, "2025-03-03"},
      {"2025-03-01", {DayRule::Fixed, 0, BusinessShift::Next}, &monday_off, "2025-03-04"},
      {"2025-03-01", {DayRule::Fixed, 0, BusinessShift::Previous}, &none, "2025-02-28"},
      {"2025-03-01", {DayRule::Fixed, 0, BusinessShift::None}, &none, "2025-03-01"},
      {"2025-06-01", {DayRule::BusinessDay, 23, BusinessShift::Next}, &none, "2025-06-30"},
      {"2025-06-01", {DayRule::BusinessFromEnd, 23, BusinessShift::Next}, &none, "2025-06-02"},
      {"2025-06-01", {DayRule::BusinessDay, 1, BusinessShift::None}, &none, "2025-06-02"},
      {"2025-06-01", {DayRule::BusinessFromEnd, 1, BusinessShift::None}, &none, "2025-06-30"},
      {"2025-06-01", {DayRule::BusinessDay, 0, BusinessShift::None}, &none, "2025-06-02"},
      {"2025-06-01", {DayRule::BusinessDay, 5, BusinessShift::None}, &none, "2025-06-06"},
  };
  // A shift can leave the month: the last day of August 2025 is Sunday 31/08, and next moves it to
  // Monday 01/09. Failures print the rule as its enum's integer.
  for (const Case& c : cases) {
    EXPECT_EQ(apply_day_rule(d(c.rule_date), c.spec, *c.holidays).to_string(), c.expected)
        << c.rule_date << " rule " << static_cast<int>(c.spec.day_rule) << " n " << c.spec.day_rule_n;
  }
  // A month whose every weekday is a holiday keeps the rule date for the business-day rules.
  HolidaySet all_february;
  // Every day of February 2025 is a holiday here, so there is no business day to count to or from.
  for (int day = 1; day <= 28; ++day) all_february.insert(Date{2025, 2, day});
  EXPECT_EQ(apply_day_rule(d("2025-02-01"), {DayRule::BusinessDay, 5, BusinessShift::None}, all_february),
            d("2025-02-01"));
  EXPECT_EQ(apply_day_rule(d("2025-02-01"), {DayRule::BusinessFromEnd, 1, BusinessShift::None}, all_february),
            d("2025-02-01"));
}

// occurrences_between filters on the landed date but keeps rule-date order, and the amount's
// business days are counted in the rule date's month, not the landed one.
TEST(RecurrenceSchedule, OccurrencesKeepRuleOrderAndCountTheRuleDatesMonth) {
  const HolidaySet none;
  const AmountSpec fixed{};
  // Every day with "next": Saturday, Sunday and Monday all land on Monday, three occurrences.
  const auto daily =
      occurrences_between(schedule(Frequency::Custom, 1, "2025-03-01"), {DayRule::Fixed, 0, BusinessShift::Next}, fixed,
                          100, d("2025-03-03"), d("2025-03-03"), none);
  // With a window of 03/03 only, Saturday 01/03, Sunday 02/03 and Monday 03/03 all land there.
  ASSERT_EQ(daily.size(), 3u);
  EXPECT_EQ(daily[0].rule_date, d("2025-03-01"));
  EXPECT_EQ(daily[2].rule_date, d("2025-03-03"));
  for (const Occurrence& o : daily) EXPECT_EQ(o.date, d("2025-03-03"));
  // A default AmountSpec leaves business_days empty.
  EXPECT_FALSE(daily[0].business_days);

  // Saturday 1 March moved back into February still counts March's business days (21).
  const AmountSpec per_day{AmountRule::PerBusinessDay, 5000, DaysReference::SameMonth};
  const auto moved =
      occurrences_between(schedule(Frequency::Monthly, 1, "2025-03-01"), {DayRule::Fixed, 0, BusinessShift::Previous},
                          per_day, 0, d("2025-02-01"), d("2025-02-28"), none);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].date, d("2025-02-28"));
  EXPECT_EQ(moved[0].amount, 105000);
  EXPECT_EQ(moved[0].business_days, 21);

  // "next_month": January's occurrence counts February (20 business days).
  const AmountSpec next_month{AmountRule::PerBusinessDay, 1000, DaysReference::NextMonth};
  const auto jan =
      occurrences_between(schedule(Frequency::Monthly, 1, "2025-01-01"), {DayRule::BusinessDay, 5, BusinessShift::None},
                          next_month, 0, d("2025-01-01"), d("2025-01-31"), none);
  ASSERT_EQ(jan.size(), 1u);
  EXPECT_EQ(jan[0].date, d("2025-01-07"));
  EXPECT_EQ(jan[0].amount, 20000);

  // An empty period, a one-day period, and a window that starts before the rule.
  EXPECT_TRUE(occurrences_between(schedule(Frequency::Custom, 1, "2025-01-01"), {}, fixed, 1, d("2025-02-02"),
                                  d("2025-02-01"), none)
                  .empty());
  // From 01/01 to 30/04, a rule starting on 10/03 gives only 10/03 and 10/04; the call above shows
  // that a window whose end precedes its start is empty.
  EXPECT_EQ(occurrences_between(schedule(Frequency::Monthly, 1, "2025-03-10"), {}, fixed, 7, d("2025-01-01"),
                                d("2025-04-30"), none)
                .size(),
            2u);
}

// recurring_status is Paused whenever the flag is false, Active for a rule yet to start, and Ended
// once the last occurrence is past: a count of 3 from 10/01 is ended on 11/03.
TEST(RecurrenceSchedule, StatusAndLastDate) {
  const DayRuleSpec fixed{};
  const HolidaySet none;
  EXPECT_EQ(recurring_status(true, schedule(Frequency::Monthly, 1, "2030-01-01"), fixed, none, d("2025-01-01")),
            RecurringStatus::Active);
  EXPECT_EQ(recurring_status(false, schedule(Frequency::Monthly, 1, "2030-01-01"), fixed, none, d("2025-01-01")),
            RecurringStatus::Paused);
  EXPECT_EQ(recurring_status(true, schedule(Frequency::Monthly, 1, "2025-01-10", std::nullopt, 3), fixed, none,
                             d("2025-03-11")),
            RecurringStatus::Ended);
  EXPECT_EQ(recurring_status(false, schedule(Frequency::Monthly, 1, "2025-01-10", std::nullopt, 3), fixed, none,
                             d("2025-03-10")),
            RecurringStatus::Paused);

  // Without an end or a count there is no last date. Monthly from 31/01 clamps month by month but
  // returns to 31/12 at the twelfth; an end on 29/06 drops June's 30/06 and leaves 31/05.
  EXPECT_FALSE(last_occurrence_date(schedule(Frequency::Monthly, 1, "2025-01-31"), fixed, none));
  EXPECT_EQ(last_occurrence_date(schedule(Frequency::Monthly, 1, "2025-01-31", std::nullopt, 1), fixed, none),
            d("2025-01-31"));
  EXPECT_EQ(last_occurrence_date(schedule(Frequency::Monthly, 1, "2025-01-31", std::nullopt, 12), fixed, none),
            d("2025-12-31"));
  EXPECT_EQ(last_occurrence_date(schedule(Frequency::Monthly, 1, "2025-01-31", "2025-06-29"), fixed, none),
            d("2025-05-31"));
}

// As the cases show, an end keeps an occurrence whose due day (the day its rule picks before any
// shift) is within it, even if it is paid later. 15/03 paid on 17/03 survives an end on 16/03,
// while a last business day of 31/03 and a last day of 31/08 are due past their ends and are
// dropped.
TEST(RecurrenceSchedule, AnEndKeepsTheOccurrencesDueOrLandedWithinIt) {
  const HolidaySet none;
  const DayRuleSpec last_business{DayRule::BusinessFromEnd, 1, BusinessShift::None};
  const DayRuleSpec next_day{DayRule::Fixed, 0, BusinessShift::Next};
  struct Case {
    const char* name;
    RuleSchedule s;
    DayRuleSpec spec;
    Date day;
    std::optional<Date> next;  // first occurrence dated on or after `day`
    std::optional<Date> last;  // rule date of the last occurrence
  } cases[] = {
      // The last business day of March (31/03) is still to come on 15/03 when the rule ends on 31/03.
      {"ends on the last business day",
       running_schedule(schedule(Frequency::Monthly, 1, "2025-01-20", "2025-03-31"), last_business, none),
       last_business, d("2025-03-15"), d("2025-03-31"), d("2025-03-01")},
      // Ended on 16/03: the occurrence of March lands on 31/03, past the end, and is gone.
      {"ended mid-month",
       running_schedule(schedule(Frequency::Monthly, 1, "2025-01-01", "2025-03-16"), last_business, none),
       last_business, d("2025-03-16"), std::nullopt, d("2025-02-01")},
      // Saturday 15/03, due before an end on 16/03, is paid on Monday 17/03 all the same.
      {"due within the end, shifted past it", schedule(Frequency::Monthly, 1, "2025-01-15", "2025-03-16"), next_day,
       d("2025-03-16"), d("2025-03-17"), d("2025-03-15")},
      // The last day of August (Sunday 31/08) is due after an end on Saturday 30/08.
      {"due after the end", schedule(Frequency::Monthly, 1, "2025-06-01", "2025-08-30"),
       DayRuleSpec{DayRule::CalendarFromEnd, 1, BusinessShift::Next}, d("2025-08-01"), std::nullopt,
       d("2025-07-01")},
      {"shifted within the end", schedule(Frequency::Monthly, 1, "2025-01-15", "2025-03-17"), next_day,
       d("2025-03-16"), d("2025-03-17"), d("2025-03-15")},
  };
  // For each case, the next date, the status, the last rule date and the March count must agree.
  // Every expected next date falls in March, so the count is 1 exactly when a next date exists.
  for (const Case& c : cases) {
    EXPECT_EQ(next_occurrence_on_or_after(c.s, c.spec, none, c.day), c.next) << c.name;
    EXPECT_EQ(recurring_status(true, c.s, c.spec, none, c.day),
              c.next ? RecurringStatus::Active : RecurringStatus::Ended)
        << c.name;
    EXPECT_EQ(last_occurrence_date(c.s, c.spec, none), c.last) << c.name;
    const auto in_march =
        occurrences_between(c.s, c.spec, {}, 1, d("2025-03-01"), d("2025-03-31"), none);
    EXPECT_EQ(in_march.size(), c.next ? 1u : 0u) << c.name;
  }
}

// running_schedule moves the start to the first day of the first month whose occurrence counts as
// happening from the typed start on, and keeps the count. Typed on 20/03 with the 5th business day
// (07/03), it starts in April; typed on 03/03, it keeps March.
TEST(RecurrenceSchedule, TheRunningScheduleStartsAtTheFirstOccurrenceThatHappens) {
  const HolidaySet none;
  const HolidaySet labour_day{d("2025-05-01")};
  const DayRuleSpec fifth_business{DayRule::BusinessDay, 5, BusinessShift::None};
  const DayRuleSpec previous_day{DayRule::Fixed, 0, BusinessShift::Previous};
  struct Case {
    const char* name;
    RuleSchedule typed;
    DayRuleSpec spec;
    const HolidaySet& holidays;
    Date start;
    std::vector<std::string> dates;  // every occurrence of 2025
  } cases[] = {
      // The 5th business day of March (07/03) is before a start on 20/03: three times from April.
      {"typed after the month's day", schedule(Frequency::Monthly, 1, "2025-03-20", std::nullopt, 3), fifth_business,
       none, d("2025-04-01"), {"2025-04-07", "2025-05-07", "2025-06-06"}},
      {"typed before the month's day", schedule(Frequency::Monthly, 1, "2025-03-03", std::nullopt, 2), fifth_business,
       none, d("2025-03-01"), {"2025-03-07", "2025-04-07"}},
      // A start on a holiday moved back is still the first occurrence.
      {"moved back from a holiday", schedule(Frequency::Monthly, 1, "2025-05-01", std::nullopt, 2), previous_day,
       labour_day, d("2025-05-01"), {"2025-04-30", "2025-05-30"}},
      // Typed on Saturday 31/05: the last day and the last business day of May are both paid on
      // Friday 30/05, the month of the start.
      {"the last day moved back", schedule(Frequency::Monthly, 1, "2025-05-31", std::nullopt, 3),
       DayRuleSpec{DayRule::CalendarFromEnd, 1, BusinessShift::Previous}, none, d("2025-05-01"),
       {"2025-05-30", "2025-06-30", "2025-07-31"}},
      {"the last business day", schedule(Frequency::Monthly, 1, "2025-05-31", std::nullopt, 3),
       DayRuleSpec{DayRule::BusinessFromEnd, 1, BusinessShift::None}, none, d("2025-05-01"),
       {"2025-05-30", "2025-06-30", "2025-07-31"}},
      // The business day before the last (29/05) is due before the start: from June.
      {"the business day before the last", schedule(Frequency::Monthly, 1, "2025-05-31", std::nullopt, 3),
       DayRuleSpec{DayRule::BusinessFromEnd, 2, BusinessShift::None}, none, d("2025-06-01"),
       {"2025-06-27", "2025-07-30", "2025-08-28"}},
  };
  // The running start is compared first, then every 2025 date the running schedule gives with the
  // case's holidays.
  for (const Case& c : cases) {
    const RuleSchedule s = running_schedule(c.typed, c.spec, c.holidays);
    EXPECT_EQ(s.start_date, c.start) << c.name;
    std::vector<std::string> got;
    for (const Occurrence& o : occurrences_between(s, c.spec, {}, 1, d("2025-01-01"), d("2025-12-31"), c.holidays)) {
      got.push_back(o.date.to_string());
    }
    EXPECT_EQ(got, c.dates) << c.name;
  }
}

// first_occurrence_by tells whether the first occurrence has begun by `day`. As the cases show, it
// begins from its due day or the day it lands, whichever comes first. Saturday 15/03 paid on 17/03
// begins on 15/03; Saturday 31/05 paid back on Friday 30/05 begins on 30/05; a count of zero never
// begins.
TEST(RecurrenceSchedule, ARuleHasBegunOnceItsFirstPaymentLandsOrIsDue) {
  const HolidaySet none;
  const DayRuleSpec next_day{DayRule::Fixed, 0, BusinessShift::Next};
  const DayRuleSpec previous_day{DayRule::Fixed, 0, BusinessShift::Previous};
  const DayRuleSpec last_business{DayRule::BusinessFromEnd, 1, BusinessShift::None};
  const DayRuleSpec first_business{DayRule::BusinessDay, 1, BusinessShift::None};
  const DayRuleSpec fifteenth_business{DayRule::BusinessDay, 15, BusinessShift::None};
  // Builds the running schedule of a monthly rule typed on `start`, with no holidays.
  const auto typed = [&](std::string_view start, const DayRuleSpec& spec) {
    return running_schedule(schedule(Frequency::Monthly, 1, start), spec, none);
  };
  struct Case {
    const char* name;
    RuleSchedule s;
    DayRuleSpec spec;
    Date day;
    bool begun;
  } cases[] = {
      // Saturday 15/03/2025 is paid on Monday 17/03: due on the 15th, begun from then on.
      {"due on a Saturday, the day before", typed("2025-03-15", next_day), next_day, d("2025-03-14"), false},
      {"due on a Saturday, that day", typed("2025-03-15", next_day), next_day, d("2025-03-15"), true},
      {"due on a Saturday, the Sunday", typed("2025-03-15", next_day), next_day, d("2025-03-16"), true},
      // Saturday 31/05/2025 is paid on Friday 30/05, before the typed start.
      {"moved back before the start", typed("2025-05-31", previous_day), previous_day, d("2025-05-30"), true},
      {"moved back, the day before", typed("2025-05-31", previous_day), previous_day, d("2025-05-29"), false},
      {"last business day typed on the 31st", typed("2025-05-31", last_business), last_business, d("2025-05-30"),
       true},
      // The first business day of March 2025 is Monday 03/03, due on Saturday 01/03.
      {"first business day, due on the 1st", typed("2025-03-01", first_business), first_business, d("2025-03-01"),
       true},
      {"first business day, the day before", typed("2025-03-01", first_business), first_business, d("2025-02-28"),
       false},
      // The 15th business day of March 2025 is Friday 21/03, due where it lands.
      {"15th business day, the day before", typed("2025-03-20", fifteenth_business), fifteenth_business,
       d("2025-03-20"), false},
      {"15th business day, that day", typed("2025-03-20", fifteenth_business), fifteenth_business, d("2025-03-21"),
       true},
      {"an empty count", schedule(Frequency::Monthly, 1, "2025-01-10", std::nullopt, 0u), next_day, d("2025-03-16"),
       false},
  };
  // Failures name the case.
  for (const Case& c : cases) EXPECT_EQ(first_occurrence_by(c.s, c.spec, none, c.day), c.begun) << c.name;
}

// drop_existing_occurrences matches the realised set against each occurrence's rule date: the
// March occurrence that landed on 03/03 is dropped by "2025-03-01".
TEST(RecurrenceSchedule, DropsRealisedRuleDatesAndReadsDates) {
  const std::vector<Occurrence> list{{10, d("2025-03-01"), d("2025-03-03"), std::nullopt},
                                     {10, d("2025-04-01"), d("2025-04-01"), std::nullopt}};
  const auto left = drop_existing_occurrences(list, {"2025-03-01"});
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rule_date, d("2025-04-01"));
  // parse_schedule_date checks the calendar, so 30/02 throws an AppError carrying the user-facing
  // message instead of rolling over into March.
  EXPECT_EQ(parse_schedule_date("2025-02-28"), d("2025-02-28"));
  try {
    (void)parse_schedule_date("2025-02-30");
    FAIL() << "accepted";
  } catch (const AppError& e) {
    EXPECT_EQ(e.message(), "data inválida");
  }
}

// count_generated counts a rule's entries except pending ones dated after `day`. On 10/03 it
// counts t1, the cancelled t3 and the confirmed t4, but not t2, which is pending on 11/03; on
// 11/03 it counts all four.
TEST(RecurrenceSchedule, CountGeneratedSkipsOnlyLaterPendingEntries) {
  // A fresh temporary database gets the family, account and rule rows that the transactions point
  // at.
  db::TempDb temp = db::make_temp_db();
  db::Db& db = temp.db;
  db.exec("INSERT INTO families (id, name) VALUES ('f', 'Casa')");
  db.exec(
      "INSERT INTO accounts (id, family_id, name, type, initial_balance, initial_balance_date) "
      "VALUES ('a', 'f', 'Banco', 'checking', 0, '2020-01-01')");
  db.exec(
      "INSERT INTO recurring_transactions (id, family_id, type, description, amount, frequency, start_date, "
      "account_id) VALUES ('r', 'f', 'income', 'Salário', 100, 'monthly', '2025-01-01', 'a')");
  // The placeholders are ?1 the id, ?2 the date and ?3 the status; the rest is the same for each
  // entry.
  const char* insert =
      "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, status, recurring_id) "
      "VALUES (?1, 'f', 'income', 'Salário', 100, ?2, 'a', ?3, 'r')";
  db.exec(insert, "t1", "2025-03-10", "pending");
  db.exec(insert, "t2", "2025-03-11", "pending");
  db.exec(insert, "t3", "2025-03-12", "cancelled");
  db.exec(insert, "t4", "2025-03-12", "confirmed");
  EXPECT_EQ(count_generated(db, "r", "2025-03-10"), 3);
  EXPECT_EQ(count_generated(db, "r", "2025-03-11"), 4);
  // An unknown rule id counts zero rather than failing.
  EXPECT_EQ(count_generated(db, "other", "2025-03-11"), 0);
}

}  // namespace
}  // namespace valmora::services::recurring
