/*
 * Computes the rule date of any index arithmetically from the start, then walks the dates from an
 * estimated first index, lands each one through the day rule, and keeps those within the end.
 * nth_occurrence_date and first_occurrence_index feed walk_rule_dates, while land and within_end
 * turn each rule date into a landing and decide whether it belongs. occurrences_between,
 * next_occurrence_on_or_after, holds_rule_date, first_occurrence_by and last_occurrence_date are
 * all built on these pieces, so they agree on what belongs to a schedule. Overflow is held off
 * with 128-bit products and explicit bounds, and any date that cannot be formed ends the walk.
 */
#include "core/src/services/recurring/schedule.h"

#include <algorithm>
#include <limits>

#include "core/src/error/app_error.h"

namespace valmora::services::recurring {
namespace {

// The largest 32-bit unsigned value; stopping there keeps the cast of the index to std::uint32_t
// exact.
constexpr std::uint64_t kLastIndex = 4294967295ULL;
// 2^31; day offsets at or above it are refused before the cast to std::int64_t.
constexpr std::int64_t kMaxDayStep = 2147483648LL;

// The date `days` later (earlier when negative); none outside the calendar's range.
std::optional<Date> plus_days(Date d, std::int64_t days) {
  static const std::int64_t kMin = dates::kMinDate.to_days();
  static const std::int64_t kMax = dates::kMaxDate.to_days();
  const std::int64_t base = d.to_days();
  // Compared before adding, so base + days never overflows: base > kMax - days is the same as base
  // + days > kMax.
  if (days > 0 && base > kMax - days) return std::nullopt;
  if (days < 0 && base < kMin - days) return std::nullopt;
  return Date::from_days(base + days);
}

// An upper bound on the days per step (31 a month, 366 a year), so dividing a span by it never
// overestimates how many steps fit; first_occurrence_index relies on this.
std::int64_t period_days(const RuleSchedule& s) {
  const std::int64_t i = s.interval_count;
  switch (s.frequency) {
    case Frequency::Weekly:
      return i * 7;
    case Frequency::Monthly:
      return i * 31;
    case Frequency::Yearly:
      return i * 366;
    case Frequency::Custom:
      return i;
  }
  return i;
}

// Walks the rule dates from the first index worth trying for `from`; calls keep(i, d) for each
// rule date on or after `from` until it answers false or the schedule (or `to`) ends.
template <class Keep>
void walk_rule_dates(const RuleSchedule& s, Date from, std::optional<Date> to, Keep&& keep) {
  // The start index may sit below `from`; those dates are still formed but skipped by the `*d >=
  // from` test.
  for (std::uint64_t i = first_occurrence_index(s, from); i <= kLastIndex; ++i) {
    if (s.occurrences && i >= *s.occurrences) return;
    const std::optional<Date> d = nth_occurrence_date(s, i);
    // An unformable date, one past `to`, or one past the end date stops the walk, since later
    // indices only go further.
    if (!d || (to && *d > *to) || (s.end_date && *d > *s.end_date)) return;
    if (*d >= from && !keep(static_cast<std::uint32_t>(i), *d)) return;
  }
}

// An occurrence's due date (before a day off moved it) and its date (where it landed).
struct Landing {
  Date due;
  Date date;
};

Landing land(Date rule_date, const DayRuleSpec& spec, const HolidaySet& holidays) {
  const Date date = apply_day_rule(rule_date, spec, holidays);
  // Only the two business-day rules are due where they land when N is above 1; every other case
  // asks due_date.
  const bool on_business_day = spec.day_rule == DayRule::BusinessDay || spec.day_rule == DayRule::BusinessFromEnd;
  // The N-th business day (N above 1) is due where it lands; the month's days are listed once.
  if (on_business_day && spec.day_rule_n > 1) return {date, date};
  return {due_date(rule_date, spec, holidays), date};
}

// Within the end: landed on or before it, or due on or before it and moved past it by a day off.
bool within_end(const RuleSchedule& s, const Landing& l) {
  // For example, with an end date on a day off, an occurrence due that day but shifted to the next
  // business day still belongs.
  return !s.end_date || l.date <= *s.end_date || l.due <= *s.end_date;
}

}  // namespace

Date parse_schedule_date(std::string_view text) {
  const std::optional<Date> d = Date::parse(text);
  if (!d) throw invalid_input("data inválida");
  return *d;
}

RuleSchedule normalize_schedule_start(RuleSchedule schedule, DayRule day_rule) {
  // Day rules other than Fixed use only the rule date's month, so day 1 gives exactly one rule
  // date per month and no month-end clamping.
  if (day_rule != DayRule::Fixed) schedule.start_date.day = 1;
  return schedule;
}

RuleSchedule running_schedule(const RuleSchedule& typed, const DayRuleSpec& spec, const HolidaySet& holidays) {
  RuleSchedule s = normalize_schedule_start(typed, spec.day_rule);
  // Only a start moved back by the normalisation can have rule dates before the typed start;
  // they are few (one month for the monthly day rules), the bound only guards odd rows.
  for (int moved = 0; moved < 64 && s.start_date < typed.start_date; ++moved) {
    // An occurrence due on or after the start that a day off moved before it still happens.
    const Landing first = land(s.start_date, spec, holidays);
    if (first.date >= typed.start_date || first.due >= typed.start_date) break;
    const std::optional<Date> next = nth_occurrence_date(s, 1);
    if (!next) break;
    s.start_date = *next;
  }
  return s;
}

std::optional<Date> add_months_clamped(Date date, std::int64_t months) {
  // 128-bit so that a huge month count cannot overflow; the total is months since year 0, month 1.
  const __int128 total = static_cast<__int128>(date.year) * 12 + (date.month - 1) + months;
  __int128 year = total / 12;
  __int128 rem = total % 12;
  // Turns truncating division into floor division: a total of -1 becomes year -1 and month 12,
  // which is then refused.
  if (rem < 0) {
    rem += 12;
    year -= 1;
  }
  if (year >= 10000 || year < 1) return std::nullopt;
  const int y = static_cast<int>(year);
  const int m = static_cast<int>(rem) + 1;
  // Example: 2025-01-31 plus 1 month gives total 2025 × 12 + 1, so year 2025, month 2, and day
  // min(31, 28) = 28.
  return Date::from_ymd(y, m, std::min(date.day, dates::days_in_month(y, m)));
}

std::optional<Date> nth_occurrence_date(const RuleSchedule& s, std::uint64_t n) {
  // Unsigned 128-bit so that interval × n cannot wrap before the bounds below are checked.
  const unsigned __int128 step = static_cast<unsigned __int128>(s.interval_count) * n;
  switch (s.frequency) {
    case Frequency::Weekly: {
      const unsigned __int128 days = step * 7;
      if (days >= static_cast<unsigned __int128>(kMaxDayStep)) return std::nullopt;
      return plus_days(s.start_date, static_cast<std::int64_t>(days));
    }
    case Frequency::Custom:
      if (step >= static_cast<unsigned __int128>(kMaxDayStep)) return std::nullopt;
      return plus_days(s.start_date, static_cast<std::int64_t>(step));
    case Frequency::Monthly:
      // Beyond 12 × 10000 months no date exists; the bound keeps the product in 64 bits.
      if (step > 120000) return std::nullopt;
      return add_months_clamped(s.start_date, static_cast<std::int64_t>(step));
    case Frequency::Yearly:
      // The calendar spans fewer than 10000 years, so a larger step can never form a date.
      if (step > 10000) return std::nullopt;
      return add_months_clamped(s.start_date, static_cast<std::int64_t>(step) * 12);
  }
  return std::nullopt;
}

std::uint32_t first_occurrence_index(const RuleSchedule& s, Date from) {
  if (from <= s.start_date) return 0;
  const std::int64_t period = period_days(s);
  if (period <= 0) return 0;
  const std::int64_t k = dates::days_between(s.start_date, from) / period;
  // Example: start 2025-01-05, from 2025-03-10 and monthly: 64 days / 31 gives k = 2, so index 1
  // (2025-02-05), still before `from`; k - 1 only ever errs low, and the upper check keeps k - 1
  // within 32 bits.
  if (k >= 1 && k <= 4294967296LL) return static_cast<std::uint32_t>(k - 1);
  return 0;
}

std::vector<std::pair<std::uint32_t, Date>> raw_occurrences(const RuleSchedule& s, Date from, Date to) {
  std::vector<std::pair<std::uint32_t, Date>> out;
  walk_rule_dates(s, from, to, [&](std::uint32_t i, Date d) {
    out.emplace_back(i, d);
    return true;
  });
  return out;
}

Date due_date(Date rule_date, const DayRuleSpec& spec, const HolidaySet& holidays) {
  // N = 0 reads as 1.
  const std::uint32_t n = spec.day_rule_n == 0 ? 1 : spec.day_rule_n;
  switch (spec.day_rule) {
    case DayRule::Fixed:
      return rule_date;
    case DayRule::CalendarFromEnd: {
      const std::int64_t length = dates::days_in_month(rule_date.year, rule_date.month);
      // Example: N = 3 in February 2025 gives 28 - 2 = day 26; an N beyond the month's length is
      // held at day 1.
      const std::int64_t day = std::max<std::int64_t>(length - (static_cast<std::int64_t>(n) - 1), 1);
      return Date::from_ymd(rule_date.year, rule_date.month, static_cast<int>(day)).value_or(rule_date);
    }
    case DayRule::BusinessDay:
      // The first business day is due on the 1st, even when the 1st is a day off and the payment
      // is reached by moving forward from it.
      if (n == 1) return dates::YearMonth::of(rule_date).first_day();
      break;
    case DayRule::BusinessFromEnd:
      if (n == 1) return dates::YearMonth::of(rule_date).last_day();
      break;
  }
  return apply_day_rule(rule_date, spec, holidays);
}

Date apply_day_rule(Date rule_date, const DayRuleSpec& spec, const HolidaySet& holidays) {
  const std::uint32_t n = spec.day_rule_n == 0 ? 1 : spec.day_rule_n;
  switch (spec.day_rule) {
    case DayRule::Fixed:
      return dates::shift_to_business_day(rule_date, spec.business_shift, holidays);
    case DayRule::CalendarFromEnd: {
      const std::int64_t length = dates::days_in_month(rule_date.year, rule_date.month);
      const std::int64_t day = std::max<std::int64_t>(length - (static_cast<std::int64_t>(n) - 1), 1);
      const std::optional<Date> d = Date::from_ymd(rule_date.year, rule_date.month, static_cast<int>(day));
      return dates::shift_to_business_day(d.value_or(rule_date), spec.business_shift, holidays);
    }
    case DayRule::BusinessDay: {
      const std::vector<Date> days = dates::business_days_in_month(rule_date.year, rule_date.month, holidays);
      if (days.empty()) return rule_date;
      // An N past the month's business days takes the last one (the first, counting from the end);
      // a month without business days keeps the rule date.
      return n <= days.size() ? days[n - 1] : days.back();
    }
    case DayRule::BusinessFromEnd: {
      const std::vector<Date> days = dates::business_days_in_month(rule_date.year, rule_date.month, holidays);
      if (days.empty()) return rule_date;
      return n <= days.size() ? days[days.size() - n] : days.front();
    }
  }
  return rule_date;
}

std::vector<Occurrence> occurrences_between(const RuleSchedule& s, const DayRuleSpec& day_spec,
                                            const AmountSpec& amount_spec, std::int64_t amount, Date from, Date to,
                                            const HolidaySet& holidays) {
  std::vector<Occurrence> out;
  // An inverted window yields nothing rather than failing.
  if (to < from) return out;
  Date wide_from = from;
  Date wide_to = to;
  if (day_spec.day_rule != DayRule::Fixed) {
    wide_from = dates::YearMonth::of(from).first_day();
    wide_to = dates::YearMonth::of(to).last_day();
  } else {
    // Rule dates up to 7 days outside the window may land inside it after a shift; at the
    // calendar's edge the window is simply not widened.
    wide_from = plus_days(from, -7).value_or(from);
    wide_to = plus_days(to, 7).value_or(to);
  }
  // No rule date lies before the start, so the widening never reaches further back than it.
  wide_from = std::max(wide_from, s.start_date);
  for (const auto& [index, rule_date] : raw_occurrences(s, wide_from, wide_to)) {
    const Landing l = land(rule_date, day_spec, holidays);
    // Within one rule the dates never go backwards: past the end, nothing later comes back.
    if (!within_end(s, l)) break;
    // Landings outside [from, to] are skipped but do not stop the loop, since a later rule date
    // may still land inside.
    if (l.date < from || l.date > to) continue;
    // The amount is counted from the rule date's month, not from where the occurrence lands.
    const dates::BusinessDayAmount a = dates::amount_by_business_days(rule_date, amount, amount_spec, holidays);
    out.push_back(Occurrence{a.amount, rule_date, l.date, a.business_days});
  }
  return out;
}

std::optional<Date> next_occurrence_on_or_after(const RuleSchedule& s, const DayRuleSpec& spec,
                                                const HolidaySet& holidays, Date day) {
  // A rule date up to a month (day rules) or a few weeks (the shift moves at most 15 days)
  // before `day` may still land on or after it.
  Date from = day;
  if (spec.day_rule != DayRule::Fixed) {
    from = dates::YearMonth::of(day).first_day();
  } else {
    from = plus_days(day, -16).value_or(day);
  }
  std::optional<Date> found;
  // Returning true keeps walking past landings before `day`; the first landing on or after it, or
  // the first outside the end, stops the walk.
  walk_rule_dates(s, from, std::nullopt, [&](std::uint32_t, Date rule_date) {
    const Landing l = land(rule_date, spec, holidays);
    if (!within_end(s, l)) return false;
    if (l.date < day) return true;
    found = l.date;
    return false;
  });
  return found;
}

bool holds_rule_date(const RuleSchedule& s, const DayRuleSpec& spec, const HolidaySet& holidays, Date rule_date) {
  // A single-day window is non-empty only when `rule_date` is exactly one of the schedule's rule
  // dates within its count and end date.
  return !raw_occurrences(s, rule_date, rule_date).empty() && within_end(s, land(rule_date, spec, holidays));
}

bool first_occurrence_by(const RuleSchedule& s, const DayRuleSpec& spec, const HolidaySet& holidays, Date day) {
  // A count of zero means the rule has no occurrence and never begins.
  if (s.occurrences && *s.occurrences == 0) return false;
  const std::optional<Date> first = nth_occurrence_date(s, 0);
  if (!first || (s.end_date && *s.end_date < *first)) return false;
  const Landing l = land(*first, spec, holidays);
  return within_end(s, l) && (l.date <= day || l.due <= day);
}

RecurringStatus recurring_status(bool active, const RuleSchedule& s, const DayRuleSpec& spec,
                                 const HolidaySet& holidays, Date day) {
  // The active flag is ignored once nothing is left to come.
  if (!next_occurrence_on_or_after(s, spec, holidays, day)) return RecurringStatus::Ended;
  return active ? RecurringStatus::Active : RecurringStatus::Paused;
}

std::optional<Date> last_occurrence_date(const RuleSchedule& s, const DayRuleSpec& spec, const HolidaySet& holidays) {
  std::optional<Date> bound = s.end_date;
  if (s.occurrences) {
    if (*s.occurrences == 0) return std::nullopt;
    // Example: 3 monthly occurrences from 2025-01-10 bound the search at 2025-03-10, or at the end
    // date when that is earlier.
    bound = nth_occurrence_date(s, *s.occurrences - 1);
    if (bound && s.end_date && *s.end_date < *bound) bound = s.end_date;
  }
  if (!bound) return std::nullopt;
  const auto rule_dates = raw_occurrences(s, s.start_date, *bound);
  // Scanned from the last rule date backwards, so the first one whose occurrence is within the end
  // is the answer.
  for (auto it = rule_dates.rbegin(); it != rule_dates.rend(); ++it) {
    if (within_end(s, land(it->second, spec, holidays))) return it->second;
  }
  return std::nullopt;
}

std::vector<Occurrence> drop_existing_occurrences(const std::vector<Occurrence>& occurrences,
                                                  const std::set<std::string>& realised) {
  std::vector<Occurrence> out;
  for (const Occurrence& o : occurrences) {
    // Entries are matched by rule date, so an entry whose landing date moved still counts as that
    // occurrence.
    if (!realised.contains(dates::format_date(o.rule_date))) out.push_back(o);
  }
  return out;
}

std::int64_t count_generated(db::Db& db, std::string_view rule_id, std::string_view day) {
  static constexpr auto kCount = R"sql(
SELECT COUNT(*) FROM transactions
WHERE recurring_id = ?1 AND NOT (status = 'pending' AND date > ?2))sql";
  // A missing result reads as zero.
  return db.query_int(kCount, rule_id, day).value_or(0);
}

}  // namespace valmora::services::recurring
