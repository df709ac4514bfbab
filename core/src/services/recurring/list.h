#pragma once
// The rule list (every rule with its status, next dates and monthly equivalent, and the monthly
// totals of the active rules) and the schedule preview shown while a rule is typed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/recurring/schedule.h"

namespace valmora::services::recurring {

enum class RecurringType;
struct RecurringRule;
struct ScheduleInput;

struct RecurringItem {
  std::string id;
  RecurringType type;
  std::string description;
  std::int64_t amount = 0;
  Frequency frequency = Frequency::Monthly;
  std::uint32_t interval_count = 1;
  std::string start_date;
  std::optional<std::string> end_date;
  std::optional<std::uint32_t> occurrences;
  std::optional<std::string> account_id;
  std::optional<std::string> account_name;
  std::optional<std::string> credit_card_id;
  std::optional<std::string> credit_card_name;
  std::optional<std::string> destination_account_id;
  std::optional<std::string> destination_account_name;
  std::string category_id;
  std::string category_name;
  std::optional<std::string> responsible_user_id;
  std::optional<std::string> responsible_name;
  bool active = true;
  bool business_days = false;  // the stored shift is "next"
  std::optional<std::string> project_id;
  std::optional<std::string> project_name;
  RecurringStatus status = RecurringStatus::Active;
  std::vector<std::string> next_dates;  // up to 3, only while active
  std::vector<std::int64_t> next_amounts;
  DayRule day_rule = DayRule::Fixed;
  std::optional<std::uint32_t> day_rule_n;  // only for a day rule other than "fixed"
  BusinessShift business_shift = BusinessShift::None;
  AmountRule amount_rule = AmountRule::Fixed;
  std::optional<std::int64_t> daily_amount;  // only for "per_business_day"
  DaysReference days_reference = DaysReference::SameMonth;
  std::int64_t monthly_amount = 0;
  std::int64_t generated_count = 0;
  bool can_delete = false;
};

struct RecurringList {
  std::vector<RecurringItem> items;  // active, paused, ended; by description within each
  std::int64_t monthly_income = 0;
  std::int64_t monthly_expense = 0;
  std::int64_t monthly_net = 0;
  // The pending entries that the edit of a rule answered with this list cancelled; 0 in the
  // answer of every other command.
  std::int64_t cancelled_by_edit = 0;
};

struct SchedulePreview {
  std::vector<std::string> next_dates;  // up to 6
  std::vector<std::optional<std::int64_t>> next_amounts;
  std::vector<std::optional<std::int64_t>> next_business_days;
  bool holidays_known = false;
  std::int64_t past_count = 0;
  std::optional<std::string> last_date;
  std::optional<std::int64_t> total_count;
};

// The stored amount as a monthly equivalent, rounded to the nearest centavo (halves up).
[[nodiscard]] std::int64_t monthly_amount(Frequency frequency, std::uint32_t interval_count, std::int64_t amount);

[[nodiscard]] RecurringItem build_recurring_item(db::Db& db, const RecurringRule& rule, Date today,
                                                 const HolidaySet& holidays);

// The current family's rule list on `today`.
[[nodiscard]] RecurringList load_recurring_list(db::Db& db, Date today);

// What the typed schedule will do from `today`: its next six occurrences, how many lie before
// today, its last date and count when it ends. Checks the schedule before the day rule; stores
// nothing and needs no family. With `editing`, the family's rule being edited (NotFound
// "recorrência não encontrada" otherwise, before the schedule is checked), the end that the rule
// stores is taken even before the start, as saving takes it, and the past count is what saving
// will really create: the past occurrences that none of its entries realises, after its last
// resumption, none while it is paused.
[[nodiscard]] SchedulePreview preview_recurring(db::Db& db, const ScheduleInput& input, Date today,
                                                std::optional<std::string_view> editing = std::nullopt);

}  // namespace valmora::services::recurring
