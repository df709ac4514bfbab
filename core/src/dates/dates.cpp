/*
 * Implements the calendar arithmetic on Date and YearMonth. Dates convert to and from a count of
 * days since 1970-01-01, and that count is clamped to kMinDate..kMaxDate, so additions saturate at
 * the ends instead of failing. Business days exclude weekends and the given holidays. Shifting a
 * date walks day by day for a bounded number of moves. The three recurring-rule enums map to fixed
 * lowercase texts and back. Amounts per business day count the business days of a month chosen
 * relative to the occurrence.
 */
#include "core/src/dates/dates.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "core/src/error/app_error.h"
#include "core/src/text/text.h"

namespace valmora::dates {
namespace {

// The walk checks and moves at most 15 times. After the last move it returns the date reached
// without checking it again.
constexpr int kMaxBusinessDayMoves = 15;
// Input fields accept years 1900..2200, a narrower range than the calendar itself.
constexpr int kFieldMinYear = 1900;
constexpr int kFieldMaxYear = 2200;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
constexpr std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Counts years from March, so that a leap day falls at the end of its year: January and February
  // belong to the previous year.
  y -= m <= 2;
  // Floor division, so that negative years fall in the era below zero.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // The day of the year counted from March 1. For example, March 1 gives 0, and January 1 gives
  // (153·10+2)/5 = 306.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01: y = 1969, era 4, yoe 369, doy 306, doe 135080, and 4·146097 + 135080 = 719468,
  // so the result is 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

constexpr Date civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // The correction terms keep the last day of a 400-year era (doe 146096) in year 399 rather than
  // year 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // Adding (m <= 2) undoes the March-based year of days_from_civil.
  return Date{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// These bounds are the day numbers of kMinDate and kMaxDate; from_days and step keep every result
// within them.
const std::int64_t kMinDays = days_from_civil(kMinDate.year, kMinDate.month, kMinDate.day);
const std::int64_t kMaxDays = days_from_civil(kMaxDate.year, kMaxDate.month, kMaxDate.day);

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Only called on spans already checked to be all digits, so there is no sign and no overflow.
int read_number(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

// One move of the business-day walk; a move off the calendar keeps the date.
Date step(Date d, int direction) {
  const std::int64_t days = d.to_days() + direction;
  // A move past either end leaves the date unchanged, so the walk then spends its remaining moves
  // in place.
  if (days < kMinDays || days > kMaxDays) return d;
  return civil_from_days(days);
}

Date walk_to_business_day(Date d, int direction, const HolidaySet& holidays) {
  for (int counter = kMaxBusinessDayMoves; counter > 0; --counter) {
    if (is_business_day(d, holidays)) return d;
    d = step(d, direction);
  }
  return d;
}

// On overflow the result saturates toward the sign of daily; callers pass a count of business
// days, which is never negative.
std::int64_t saturating_mul(std::int64_t daily, std::int64_t count) {
  std::int64_t r = 0;
  if (__builtin_mul_overflow(daily, count, &r)) {
    return daily < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  }
  return r;
}

}  // namespace

// 1900 is not a leap year, 2000 is.
bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  // An out-of-range month or year yields 28 rather than failing; from_ymd rejects such values
  // separately.
  if (month < 1 || month > 12 || year < kMinDate.year || year > kMaxDate.year) return 28;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year)) return 29;
  return kDays[month - 1];
}

std::optional<Date> Date::from_ymd(int year, int month, int day) {
  if (year < kMinDate.year || year > kMaxDate.year || month < 1 || month > 12) return std::nullopt;
  if (day < 1 || day > days_in_month(year, month)) return std::nullopt;
  return Date{year, month, day};
}

std::optional<Date> Date::parse(std::string_view text) {
  // Requires exactly the layout YYYY-MM-DD, with no blanks and no single-digit parts: "2025-3-07"
  // is refused.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!is_digit(text[i])) return std::nullopt;
  }
  return from_ymd(read_number(text.substr(0, 4)), read_number(text.substr(5, 2)), read_number(text.substr(8, 2)));
}

std::int64_t Date::to_days() const {
  return days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
}

Date Date::from_days(std::int64_t days) { return civil_from_days(std::clamp(days, kMinDays, kMaxDays)); }

std::string Date::to_string() const { return fmt::format("{:04}-{:02}-{:02}", year, month, day); }

std::optional<YearMonth> YearMonth::parse(std::string_view text) {
  if (text.size() != 7 || text[4] != '-') return std::nullopt;
  for (std::size_t i : {0, 1, 2, 3, 5, 6}) {
    if (!is_digit(text[i])) return std::nullopt;
  }
  const int year = read_number(text.substr(0, 4));
  const int month = read_number(text.substr(5, 2));
  // Rejects a year below kMinDate.year or a month outside 1..12.
  if (year < kMinDate.year || month < 1 || month > 12) return std::nullopt;
  return YearMonth{year, month};
}

YearMonth YearMonth::plus_months(std::int64_t delta) const {
  // Uses a linear month index with floor division. For example, 2025-01 minus 1 gives index 24299,
  // which splits as 2024·12 + 11, giving 2024-12.
  const std::int64_t index = static_cast<std::int64_t>(year) * 12 + (month - 1) + delta;
  const std::int64_t y = index >= 0 ? index / 12 : (index - 11) / 12;
  return YearMonth{static_cast<int>(y), static_cast<int>(index - y * 12) + 1};
}

Date YearMonth::first_day() const { return Date{year, month, 1}; }

Date YearMonth::last_day() const { return Date{year, month, days_in_month(year, month)}; }

std::string YearMonth::to_key() const { return fmt::format("{:04}-{:02}", year, month); }

std::string_view to_text(BusinessShift v) {
  switch (v) {
    case BusinessShift::None: return "none";
    case BusinessShift::Next: return "next";
    case BusinessShift::Previous: return "previous";
  }
  // Reached only for a value outside the enum's named cases.
  return "none";
}

std::string_view to_text(AmountRule v) {
  switch (v) {
    case AmountRule::Fixed: return "fixed";
    case AmountRule::PerBusinessDay: return "per_business_day";
  }
  return "fixed";
}

std::string_view to_text(DaysReference v) {
  switch (v) {
    case DaysReference::SameMonth: return "same_month";
    case DaysReference::NextMonth: return "next_month";
    case DaysReference::PreviousMonth: return "previous_month";
  }
  return "same_month";
}

std::optional<BusinessShift> parse_business_shift(std::string_view text) {
  for (auto v : {BusinessShift::None, BusinessShift::Next, BusinessShift::Previous}) {
    // Matching is exact and case-sensitive, so "Next" or " next" yields nullopt.
    if (to_text(v) == text) return v;
  }
  return std::nullopt;
}

std::optional<AmountRule> parse_amount_rule(std::string_view text) {
  for (auto v : {AmountRule::Fixed, AmountRule::PerBusinessDay}) {
    if (to_text(v) == text) return v;
  }
  return std::nullopt;
}

std::optional<DaysReference> parse_days_reference(std::string_view text) {
  for (auto v : {DaysReference::SameMonth, DaysReference::NextMonth, DaysReference::PreviousMonth}) {
    if (to_text(v) == text) return v;
  }
  return std::nullopt;
}

Date parse_date_field_value(std::string_view text, std::string_view label) {
  // Surrounding blanks are trimmed. A failed parse or a year outside 1900..2200 throws
  // InvalidInput with the message "<label> é inválida".
  const std::string trimmed = text::trim(text);
  const auto date = Date::parse(trimmed);
  if (!date || date->year < kFieldMinYear || date->year > kFieldMaxYear) {
    throw invalid_input(fmt::format("{} é inválida", label));
  }
  return *date;
}

std::string parse_date_field(std::string_view text, std::string_view label) {
  return parse_date_field_value(text, label).to_string();
}

std::string format_date(Date d) { return d.to_string(); }

std::string format_month_key(Date d) { return YearMonth::of(d).to_key(); }

std::string month_label(std::string_view month_key) {
  const auto dash = month_key.find('-');
  if (dash == std::string_view::npos) return std::string(month_key);
  // Turns "2025-03" into "03/2025"; a key without a dash is returned unchanged.
  return fmt::format("{}/{}", month_key.substr(dash + 1), month_key.substr(0, dash));
}

Weekday weekday(Date d) {
  // 1970-01-01 was a Thursday.
  const std::int64_t days = d.to_days();
  // Day 0 (a Thursday) maps to 4. The second modulo keeps negative day counts in 0..6; for
  // example, day -1 gives 3.
  const std::int64_t w = ((days + 4) % 7 + 7) % 7;
  return static_cast<Weekday>(w);
}

Date add_days(Date d, std::int64_t days) {
  std::int64_t target = 0;
  // An overflowing sum is pinned to an int64 extreme, which from_days then clamps to the
  // calendar's ends.
  if (__builtin_add_overflow(d.to_days(), days, &target)) {
    target = days < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  }
  return Date::from_days(target);
}

Date add_months(Date d, std::int64_t months) {
  // Bound the shift first so the month index cannot overflow; anything this far leaves the range.
  constexpr std::int64_t kSpan = 12 * 10000;
  months = std::clamp(months, -kSpan, kSpan);
  const YearMonth ym = YearMonth::of(d).plus_months(months);
  // A month beyond either end of the calendar returns that end date instead of an invalid date.
  if (ym.year < kMinDate.year) return kMinDate;
  if (ym.year > kMaxDate.year) return kMaxDate;
  // The day is capped at the target month's length: January 31 plus one month is February 28, or
  // 29 in a leap year.
  return Date{ym.year, ym.month, std::min(d.day, days_in_month(ym.year, ym.month))};
}

std::int64_t days_between(Date a, Date b) { return b.to_days() - a.to_days(); }

bool is_business_day(Date d, const HolidaySet& holidays) {
  const Weekday w = weekday(d);
  if (w == Weekday::Saturday || w == Weekday::Sunday) return false;
  // An empty set skips the lookup.
  return holidays.empty() || !holidays.contains(d);
}

std::vector<Date> business_days_in_month(int year, int month, const HolidaySet& holidays) {
  std::vector<Date> days;
  const int n = days_in_month(year, month);
  for (int day = 1; day <= n; ++day) {
    // from_ymd refuses years outside the calendar, for which the list stays empty.
    const auto d = Date::from_ymd(year, month, day);
    if (d && is_business_day(*d, holidays)) days.push_back(*d);
  }
  return days;
}

Date next_business_day(Date d, const HolidaySet& holidays) { return walk_to_business_day(d, +1, holidays); }

Date shift_to_business_day(Date d, BusinessShift shift, const HolidaySet& holidays) {
  switch (shift) {
    case BusinessShift::None: return d;
    case BusinessShift::Next: return walk_to_business_day(d, +1, holidays);
    case BusinessShift::Previous: return walk_to_business_day(d, -1, holidays);
  }
  return d;
}

BusinessDayAmount amount_by_business_days(Date occurrence, std::int64_t fixed_amount, const AmountSpec& spec,
                                          const HolidaySet& holidays) {
  // Fixed amounts pass through with no business-day count.
  if (spec.amount_rule != AmountRule::PerBusinessDay) return {fixed_amount, std::nullopt};
  int offset = 0;
  switch (spec.days_reference) {
    case DaysReference::SameMonth: offset = 0; break;
    case DaysReference::NextMonth: offset = 1; break;
    case DaysReference::PreviousMonth: offset = -1; break;
  }
  const YearMonth ref = YearMonth::of(occurrence).plus_months(offset);
  const int count = static_cast<int>(business_days_in_month(ref.year, ref.month, holidays).size());
  // A missing daily amount counts as 0. For example, 5000 a day over 21 business days gives
  // 105000.
  return {saturating_mul(spec.daily_amount.value_or(0), count), count};
}

}  // namespace valmora::dates
