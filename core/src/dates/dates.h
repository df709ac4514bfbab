#pragma once
// Calendar dates without time or time zone, month keys, business days and the per-business-day
// amount of recurring entries. The holiday set always comes from the caller (the online cache
// loader answers an empty set when the holiday feature is off). Only parse_date_field (and
// parse_today in clock.h) report errors; the business-day operations never fail.
#include <compare>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace valmora::dates {

enum class Weekday : int { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

// A calendar date (proleptic Gregorian). Ordered chronologically. The calendar's range is
// 0001-01-01 .. 9999-12-31, the dates whose text form has a four-digit year.
struct Date {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..days_in_month

  // The date when (year, month, day) is a real date within the calendar's range.
  [[nodiscard]] static std::optional<Date> from_ymd(int year, int month, int day);
  // Exactly "YYYY-MM-DD" (ten characters, no blanks, a real date); absent otherwise.
  // No bound on the year beyond the calendar's range (parse_date_field adds 1900..2200).
  [[nodiscard]] static std::optional<Date> parse(std::string_view text);
  // Days since 1970-01-01 (negative before), and back.
  [[nodiscard]] std::int64_t to_days() const;
  [[nodiscard]] static Date from_days(std::int64_t days);  // clamped to the calendar's range

  // "%Y-%m-%d".
  [[nodiscard]] std::string to_string() const;

  constexpr auto operator<=>(const Date&) const = default;
};

inline constexpr Date kMinDate{1, 1, 1};
inline constexpr Date kMaxDate{9999, 12, 31};

// A month of a year, e.g. the reference month of an invoice. Ordered chronologically.
struct YearMonth {
  int year = 1970;
  int month = 1;  // 1..12

  [[nodiscard]] static YearMonth of(Date d) { return {d.year, d.month}; }
  // Exactly "YYYY-MM" with a month 1..12; absent otherwise.
  [[nodiscard]] static std::optional<YearMonth> parse(std::string_view text);
  // The month `delta` months later (earlier when negative), carrying into the year.
  [[nodiscard]] YearMonth plus_months(std::int64_t delta) const;
  [[nodiscard]] Date first_day() const;
  [[nodiscard]] Date last_day() const;
  // "%Y-%m".
  [[nodiscard]] std::string to_key() const;

  constexpr auto operator<=>(const YearMonth&) const = default;
};

using HolidaySet = std::set<Date>;

// What a non-business day does to a date.
enum class BusinessShift { None, Next, Previous };
// How the amount of a recurring occurrence is found.
enum class AmountRule { Fixed, PerBusinessDay };
// The reference month of PerBusinessDay, relative to the occurrence's month.
enum class DaysReference { SameMonth, NextMonth, PreviousMonth };

// The stored lower-case texts: "none"/"next"/"previous", "fixed"/"per_business_day",
// "same_month"/"next_month"/"previous_month". Parsing is exact; absent for other texts.
[[nodiscard]] std::string_view to_text(BusinessShift v);
[[nodiscard]] std::string_view to_text(AmountRule v);
[[nodiscard]] std::string_view to_text(DaysReference v);
[[nodiscard]] std::optional<BusinessShift> parse_business_shift(std::string_view text);
[[nodiscard]] std::optional<AmountRule> parse_amount_rule(std::string_view text);
[[nodiscard]] std::optional<DaysReference> parse_days_reference(std::string_view text);

// The amount rule of a recurring entry: daily_amount is absent (read as 0) for Fixed.
struct AmountSpec {
  AmountRule amount_rule = AmountRule::Fixed;
  std::optional<std::int64_t> daily_amount;
  DaysReference days_reference = DaysReference::SameMonth;
};

// The amount of one occurrence and the business days counted (absent for Fixed).
struct BusinessDayAmount {
  std::int64_t amount = 0;
  std::optional<int> business_days;

  bool operator==(const BusinessDayAmount&) const = default;
};

// The trimmed text (Unicode blanks at both ends) when it is exactly "YYYY-MM-DD", a real date,
// with a year in 1900..2200. Throws AppError{InvalidInput} "{label} é inválida" otherwise.
// Labels: "a data inicial", "a data da compra", "o vencimento da primeira parcela", ...
[[nodiscard]] std::string parse_date_field(std::string_view text, std::string_view label);
// The same check, answering the date itself.
[[nodiscard]] Date parse_date_field_value(std::string_view text, std::string_view label);

// "%Y-%m-%d" and "%Y-%m".
[[nodiscard]] std::string format_date(Date d);
[[nodiscard]] std::string format_month_key(Date d);
// "2025-03" → "03/2025": the text after the first "-", "/", the text before it. A text without
// "-" comes back unchanged.
[[nodiscard]] std::string month_label(std::string_view month_key);

// 28..31; 28 when the month cannot be formed (month outside 1..12, year out of range).
[[nodiscard]] int days_in_month(int year, int month);
[[nodiscard]] bool is_leap_year(int year);

[[nodiscard]] Weekday weekday(Date d);
// The date `days` days later (earlier when negative), clamped to the calendar's range.
[[nodiscard]] Date add_days(Date d, std::int64_t days);
// The same day `months` months later (earlier when negative); a day past the end of the target
// month becomes its last day (2025-01-31 + 1 month → 2025-02-28). Clamped to the range.
[[nodiscard]] Date add_months(Date d, std::int64_t months);
// b − a in days.
[[nodiscard]] std::int64_t days_between(Date a, Date b);

// False on Saturday, Sunday and the dates of the holiday set.
[[nodiscard]] bool is_business_day(Date d, const HolidaySet& holidays);
// The business days of the month in ascending order (empty for a month that cannot be formed).
[[nodiscard]] std::vector<Date> business_days_in_month(int year, int month, const HolidaySet& holidays);
// The date itself when it is a business day, else the first business day after it, with at
// most 15 one-day moves; after the 15th move the date reached is answered untested.
[[nodiscard]] Date next_business_day(Date d, const HolidaySet& holidays);
// None: the date; Next: next_business_day; Previous: the same walk backwards.
[[nodiscard]] Date shift_to_business_day(Date d, BusinessShift shift, const HolidaySet& holidays);

// The amount of one occurrence of a recurring entry on `occurrence`: the fixed amount for
// Fixed; for PerBusinessDay the daily amount × the business days of the reference month
// (saturating at the int64 bound of the daily amount's sign), with the count.
[[nodiscard]] BusinessDayAmount amount_by_business_days(Date occurrence, std::int64_t fixed_amount,
                                                        const AmountSpec& spec, const HolidaySet& holidays);

}  // namespace valmora::dates
