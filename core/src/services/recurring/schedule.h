#pragma once
// The schedule engine of the recurring rules: from a rule's schedule, its day rule, its amount
// rule and a holiday set, which occurrences fall in a period, on which dates and with which
// amounts. Every occurrence has a rule date (the start date plus whole weeks, months, years or
// days; it identifies the occurrence and is what an entry stores in `recurring_date`) and a date
// (where the day rule and the business shift moved it). Everything here is a pure function of
// its arguments except count_generated, which reads the database. Dates that cannot be formed
// end a schedule silently; nothing here fails on a date.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"

namespace valmora::services::recurring {

using dates::AmountRule;
using dates::AmountSpec;
using dates::BusinessShift;
using dates::Date;
using dates::DaysReference;
using dates::HolidaySet;

// Every how many weeks, months, years or days ("custom").
enum class Frequency { Weekly, Monthly, Yearly, Custom };
// Where in its month an occurrence lands: the rule date itself, the N-th calendar day from the
// end, the N-th business day, the N-th business day from the end.
enum class DayRule { Fixed, CalendarFromEnd, BusinessDay, BusinessFromEnd };
// Derived, never stored.
enum class RecurringStatus { Active, Paused, Ended };

struct RuleSchedule {
  Frequency frequency = Frequency::Monthly;
  std::uint32_t interval_count = 1;
  Date start_date;                           // index 0
  std::optional<Date> end_date;              // inclusive bound of the rule dates
  std::optional<std::uint32_t> occurrences;  // only indices 0 .. occurrences - 1 exist
};

struct DayRuleSpec {
  DayRule day_rule = DayRule::Fixed;
  std::uint32_t day_rule_n = 0;  // 0 reads as 1
  BusinessShift business_shift = BusinessShift::None;
};

struct Occurrence {
  std::int64_t amount = 0;
  Date rule_date;
  Date date;
  // The business days that a per-business-day amount counted; absent for a fixed amount.
  std::optional<int> business_days;

  bool operator==(const Occurrence&) const = default;
};

// A date written "%Y-%m-%d"; InvalidInput "data inválida" otherwise.
[[nodiscard]] Date parse_schedule_date(std::string_view text);

// A copy whose start is the first day of its month when the day rule is not Fixed.
[[nodiscard]] RuleSchedule normalize_schedule_start(RuleSchedule schedule, DayRule day_rule);

// The schedule as it runs from a start as typed: normalised, then its start moved past every
// leading rule date whose occurrence is due and lands before the typed start (a "5th business
// day" rule typed on the 20th begins the month after; one due on the typed start that a day off
// moved back still happens). Index 0 is then the first occurrence that really happens, so a
// count of occurrences counts dates that are generated.
[[nodiscard]] RuleSchedule running_schedule(const RuleSchedule& typed, const DayRuleSpec& spec,
                                            const HolidaySet& holidays);

// The date `months` months later (earlier when negative), its day cut to the target month's
// length; none beyond the calendar (no year after 9999).
[[nodiscard]] std::optional<Date> add_months_clamped(Date date, std::int64_t months);

// The rule date of index n, computed from the start alone; none beyond the calendar.
[[nodiscard]] std::optional<Date> nth_occurrence_date(const RuleSchedule& schedule, std::uint64_t n);

// An index whose rule date is not after `from`, close below the first one on or after it:
// every index below it has a rule date before `from`. 0 when `from` is on or before the start.
[[nodiscard]] std::uint32_t first_occurrence_index(const RuleSchedule& schedule, Date from);

// The (index, rule date) pairs with from <= rule date <= to, ascending, within the schedule's
// own end (occurrences, end date, the calendar).
[[nodiscard]] std::vector<std::pair<std::uint32_t, Date>> raw_occurrences(const RuleSchedule& schedule, Date from,
                                                                          Date to);

// Where the occurrence of a rule date lands under the day rule (and the business shift, for
// Fixed and CalendarFromEnd).
[[nodiscard]] Date apply_day_rule(Date rule_date, const DayRuleSpec& spec, const HolidaySet& holidays);

// The day an occurrence is due before a day off moves it: the rule date (Fixed), the N-th day
// from the end (CalendarFromEnd), the first or the last day of the month for the first or the
// last business day (a business day reached from it over days off); otherwise where it lands.
[[nodiscard]] Date due_date(Date rule_date, const DayRuleSpec& spec, const HolidaySet& holidays);

// The occurrences whose date lies in [from, to], in the order of their rule dates (never
// sorted by date, never merged). An end date bounds the rule dates, and an occurrence belongs to
// the schedule when it lands on or before the end or is due on or before it: a payment due on
// the end's day off comes on the business day it moves to. The window of rule dates is widened
// by 7 days each way for a Fixed day rule and to whole months otherwise; a fixed-day occurrence
// moved further than that is not found.
[[nodiscard]] std::vector<Occurrence> occurrences_between(const RuleSchedule& schedule, const DayRuleSpec& day_spec,
                                                          const AmountSpec& amount_spec, std::int64_t amount, Date from,
                                                          Date to, const HolidaySet& holidays);

// The date of the first occurrence dated on or after `day` (within the end, as
// occurrences_between counts it); none when the schedule has no such occurrence.
[[nodiscard]] std::optional<Date> next_occurrence_on_or_after(const RuleSchedule& schedule, const DayRuleSpec& spec,
                                                              const HolidaySet& holidays, Date day);

// Whether `rule_date` is one of the schedule's rule dates and its occurrence belongs to the
// schedule (within the end, as occurrences_between counts it).
[[nodiscard]] bool holds_rule_date(const RuleSchedule& schedule, const DayRuleSpec& spec, const HolidaySet& holidays,
                                   Date rule_date);

// Whether the schedule's first occurrence lands or is due on or before `day` (within the end,
// as occurrences_between counts it): the rule has begun, even when a day off moves that first
// payment past `day` or back before the typed start.
[[nodiscard]] bool first_occurrence_by(const RuleSchedule& schedule, const DayRuleSpec& spec,
                                       const HolidaySet& holidays, Date day);

// Ended when no occurrence is dated on or after `day` (next_occurrence_on_or_after); else Active
// or Paused by the flag. A rule with a payment still to come is never ended.
[[nodiscard]] RecurringStatus recurring_status(bool active, const RuleSchedule& schedule, const DayRuleSpec& spec,
                                               const HolidaySet& holidays, Date day);

// The rule date of the last occurrence (by count, or by end date within the end as
// occurrences_between counts it); none for an open schedule or one without occurrences.
[[nodiscard]] std::optional<Date> last_occurrence_date(const RuleSchedule& schedule, const DayRuleSpec& spec,
                                                       const HolidaySet& holidays);

// The occurrences whose rule date ("%Y-%m-%d") is not in `realised`, in order.
[[nodiscard]] std::vector<Occurrence> drop_existing_occurrences(const std::vector<Occurrence>& occurrences,
                                                                const std::set<std::string>& realised);

// The entries linked to the rule, whatever their status, except pending ones dated after `day`.
[[nodiscard]] std::int64_t count_generated(db::Db& db, std::string_view rule_id, std::string_view day);

}  // namespace valmora::services::recurring
