#pragma once
// Recurring rules: the stored rule as the program reads it (with the names of what it points
// to), the records that the interface sends to create or edit a rule and to preview a
// schedule, their checks, and the commands' work on rules. A change to a rule never rewrites an
// entry: it cancels and unlinks the rule's pending entries dated after today, and the next
// generation makes those dates again from the changed rule. An edit also cancels the pending
// entries of today and before whose rule date the new schedule no longer has. Ending keeps the
// pending entries after today that the ended rule still holds (a payment due by today that a day
// off moved past it), so that none of its cancelled dates is ever made again.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/recurring/list.h"
#include "core/src/services/recurring/schedule.h"

namespace valmora::services::recurring {

enum class RecurringType { Income, Expense, Transfer };

// One rule of `recurring_transactions` with the names and flags of the rows it points to.
struct RecurringRule {
  std::string id;
  RecurringType type = RecurringType::Expense;
  std::string description;
  std::int64_t amount = 0;
  Frequency frequency = Frequency::Monthly;
  std::uint32_t interval_count = 1;
  std::string start_date;
  std::optional<std::string> end_date;
  std::optional<std::uint32_t> occurrences;
  std::optional<std::string> account_id;
  std::optional<std::string> account_name;
  std::optional<bool> account_active;
  std::optional<std::string> account_initial_balance_date;
  std::optional<std::string> credit_card_id;
  std::optional<std::string> credit_card_name;
  std::string category_id;    // empty when the rule has none
  std::string category_name;  // empty when the rule has none
  std::optional<std::string> responsible_user_id;
  std::optional<std::string> responsible_name;
  bool active = true;
  std::int64_t generated_count = 0;  // every linked entry, whatever its status or date
  std::optional<std::string> destination_account_id;
  std::optional<std::string> destination_account_name;
  std::optional<bool> destination_account_active;
  std::optional<std::string> destination_account_initial_balance_date;
  std::optional<std::string> project_id;
  std::optional<std::string> project_name;
  DayRule day_rule = DayRule::Fixed;
  std::uint32_t day_rule_n = 0;  // NULL reads 0
  BusinessShift business_shift = BusinessShift::None;
  AmountRule amount_rule = AmountRule::Fixed;
  std::int64_t daily_amount = 0;  // NULL reads 0
  DaysReference days_reference = DaysReference::SameMonth;

  [[nodiscard]] DayRuleSpec day_rule_spec() const { return {day_rule, day_rule_n, business_shift}; }
  [[nodiscard]] AmountSpec amount_spec() const {
    return {amount_rule, amount_rule == AmountRule::PerBusinessDay ? std::optional(daily_amount) : std::nullopt,
            days_reference};
  }
};

// What the interface sends to create or edit a rule.
struct RecurringInput {
  RecurringType type = RecurringType::Expense;
  std::string description;
  std::int64_t amount = 0;
  Frequency frequency = Frequency::Monthly;
  std::uint32_t interval_count = 1;
  std::string start_date;
  std::optional<std::string> end_date;
  std::optional<std::uint32_t> occurrences;
  std::optional<std::string> account_id;
  std::optional<std::string> credit_card_id;
  std::optional<std::string> destination_account_id;
  std::string category_id;  // absent reads as empty
  std::optional<std::string> responsible_user_id;
  bool business_days = false;
  std::optional<std::string> project_id;
  DayRule day_rule = DayRule::Fixed;
  std::optional<std::uint32_t> day_rule_n;
  std::optional<BusinessShift> business_shift;
  AmountRule amount_rule = AmountRule::Fixed;
  std::optional<std::int64_t> daily_amount;
  DaysReference days_reference = DaysReference::SameMonth;
};

// The schedule part of a rule, which the preview takes while the user types.
struct ScheduleInput {
  Frequency frequency = Frequency::Monthly;
  std::uint32_t interval_count = 1;
  std::string start_date;
  std::optional<std::string> end_date;
  std::optional<std::uint32_t> occurrences;
  DayRule day_rule = DayRule::Fixed;
  std::optional<std::uint32_t> day_rule_n;
  std::optional<BusinessShift> business_shift;
  AmountRule amount_rule = AmountRule::Fixed;
  std::optional<std::int64_t> daily_amount;
  DaysReference days_reference = DaysReference::SameMonth;
  std::optional<std::int64_t> amount;
};

// The daily amount of a per-business-day rule may reach the amount limit over 31 days.
inline constexpr std::int64_t kMaxDailyAmount = 3225806451;

// The day rule and amount rule to store. Refusals, in order: a day rule other than "fixed" on a
// schedule that is not monthly, its N missing or outside 1..23; a per-business-day amount with a
// fixed day on a schedule that is not monthly, its daily amount missing, below 1 or above
// kMaxDailyAmount. The business-day rules store no shift; "fixed" drops N; a fixed amount drops
// the daily amount and counts the same month.
[[nodiscard]] std::pair<DayRuleSpec, AmountSpec> validate_day_and_amount_rules(
    Frequency frequency, DayRule day_rule, std::optional<std::uint32_t> day_rule_n, BusinessShift shift,
    AmountRule amount_rule, std::optional<std::int64_t> daily_amount, DaysReference days_reference);

// The checked schedule, its start as typed (not normalised). Refusals, in order: the interval
// outside 1..52 weeks, 24 months, 10 years or 365 days; the start date; an end date together
// with a count; the end date; an end before the start, unless it is `kept_end` (the end that the
// rule being edited already stores: a rule ended before a start moved later keeps that end when
// it is saved again); a count outside 1..1000.
[[nodiscard]] RuleSchedule build_rule_schedule(Frequency frequency, std::uint32_t interval_count,
                                               std::string_view start_date, const std::optional<std::string>& end_date,
                                               std::optional<std::uint32_t> occurrences,
                                               const std::optional<std::string>& kept_end = std::nullopt);

// The rule's schedule from its row, normalised under its day rule. "data inválida" for a
// stored date that does not read.
[[nodiscard]] RuleSchedule rule_schedule(const RecurringRule& rule);

// The rule's schedule as it runs (running_schedule of its stored start under its day rule):
// what the list, the status, the sync and the pending occurrences go by.
[[nodiscard]] RuleSchedule rule_running_schedule(const RecurringRule& rule, const HolidaySet& holidays);

// Every rule of the family, by description (NOCASE) then id.
[[nodiscard]] std::vector<RecurringRule> load_recurring_rules(db::Db& db, std::string_view family_id);
// NotFound "recorrência não encontrada" when the family has no such rule.
[[nodiscard]] RecurringRule get_recurring(db::Db& db, std::string_view family_id, std::string_view rule_id);

// The commands' work; each answers the rule list read for `today` after its commit, the edit
// with how many pending entries it cancelled. Ending gives the rule an end date of today, even
// when its typed start (moved to a later day) is still ahead: every occurrence due by today
// stays, with its planned entry even when a day off dates it after today, and nothing due after
// today is paid. Only a first payment that a day off moved back to today or before, ahead of its
// typed start, keeps that start as the end, which holds that payment and nothing after it. A
// rule with entries, or whose first payment lands or is due by today, can be ended; any other is
// refused as not begun, and is the one that delete_recurring removes. An edit keeps the end that
// the rule stores when it is sent back unchanged, even before the start.
[[nodiscard]] RecurringList create_recurring(db::Db& db, const RecurringInput& input, Date today);
[[nodiscard]] RecurringList update_recurring(db::Db& db, std::string_view id, const RecurringInput& input, Date today);
[[nodiscard]] RecurringList set_recurring_active(db::Db& db, std::string_view id, bool active, Date today);
[[nodiscard]] RecurringList end_recurring(db::Db& db, std::string_view id, Date today);
[[nodiscard]] RecurringList delete_recurring(db::Db& db, std::string_view id, Date today);

}  // namespace valmora::services::recurring
