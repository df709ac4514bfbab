// Commands of the recurring rules: the rule list, the schedule preview, the changes to a rule
// and the generation of its entries. Today is the computer's local date, read once per command,
// except for the sync, which takes the interface's date.
#include <span>
#include <string>

#include "core/src/dates/clock.h"
#include "core/src/services/recurring/list.h"
#include "core/src/services/recurring/rules.h"
#include "core/src/services/recurring/sync.h"
#include "src/commands/command.h"
#include "src/commands/tables.h"

namespace valmora::commands {

namespace rec = services::recurring;

// The strings in each EnumText table are the values that travel in JSON for that enum, in both
// directions. For example, the interface sends "expense" for RecurringType::Expense, and list
// items report "paused" for RecurringStatus::Paused.
template <>
struct EnumText<rec::RecurringType> {
  using E = rec::RecurringType;
  static constexpr EnumName<E> kNames[] = {{E::Income, "income"}, {E::Expense, "expense"}, {E::Transfer, "transfer"}};
};

template <>
struct EnumText<rec::Frequency> {
  using E = rec::Frequency;
  static constexpr EnumName<E> kNames[] = {
      {E::Weekly, "weekly"}, {E::Monthly, "monthly"}, {E::Yearly, "yearly"}, {E::Custom, "custom"}};
};

template <>
struct EnumText<rec::DayRule> {
  using E = rec::DayRule;
  // On the fixed clock, "business_day" with dayRuleN 5 gives 2025-04-07, the fifth business day of
  // April. "business_from_end" with dayRuleN 1 gives the last business day, as with 31/03/2025.
  static constexpr EnumName<E> kNames[] = {{E::Fixed, "fixed"},
                                           {E::CalendarFromEnd, "calendar_from_end"},
                                           {E::BusinessDay, "business_day"},
                                           {E::BusinessFromEnd, "business_from_end"}};
};

template <>
struct EnumText<rec::RecurringStatus> {
  using E = rec::RecurringStatus;
  // List items report "ended" once the end date or count has passed with no date left ahead. A
  // rule whose end date is today or later and that still has an occurrence ahead stays "active".
  // "paused" follows pause_recurring.
  static constexpr EnumName<E> kNames[] = {{E::Active, "active"}, {E::Paused, "paused"}, {E::Ended, "ended"}};
};

template <>
struct EnumText<dates::BusinessShift> {
  using E = dates::BusinessShift;
  // "next" moves a date off a weekend or cached holiday to the following business day, and
  // "previous" moves it to the one before. Saturday 15/03/2025 becomes 17/03, and the holiday
  // 01/05/2025 becomes 30/04.
  static constexpr EnumName<E> kNames[] = {{E::None, "none"}, {E::Next, "next"}, {E::Previous, "previous"}};
};

template <>
struct EnumText<dates::AmountRule> {
  using E = dates::AmountRule;
  // With "per_business_day", an occurrence's amount is dailyAmount times its business days. For
  // example, 5000 × 21 = 105000 for August 2025.
  static constexpr EnumName<E> kNames[] = {{E::Fixed, "fixed"}, {E::PerBusinessDay, "per_business_day"}};
};

template <>
struct EnumText<dates::DaysReference> {
  using E = dates::DaysReference;
  // "same_month" counts the business days of the occurrence's own month, as in the August preview
  // of 21 days.
  static constexpr EnumName<E> kNames[] = {
      {E::SameMonth, "same_month"}, {E::NextMonth, "next_month"}, {E::PreviousMonth, "previous_month"}};
};

// "categoryId", "dayRule" and the other keys with a default may be missing but not null;
// "businessShift" may also be null, which is the same as missing.
template <>
struct Describe<rec::RecurringInput> {
  using T = rec::RecurringInput;
  static constexpr auto describe() {
    // Each key is the camelCase name the interface sends inside "input", filling the snake_case
    // member beside it.
    return record("RecurringInput", field("type", &T::type), field("description", &T::description),
                  field("amount", &T::amount), field("frequency", &T::frequency),
                  field("intervalCount", &T::interval_count), field("startDate", &T::start_date),
                  field("endDate", &T::end_date), field("occurrences", &T::occurrences),
                  field("accountId", &T::account_id), field("creditCardId", &T::credit_card_id),
                  field("destinationAccountId", &T::destination_account_id),
                  field_or_default("categoryId", &T::category_id), field("responsibleUserId", &T::responsible_user_id),
                  field_or_default("businessDays", &T::business_days), field("projectId", &T::project_id),
                  field_or_default("dayRule", &T::day_rule), field("dayRuleN", &T::day_rule_n),
                  field("businessShift", &T::business_shift), field_or_default("amountRule", &T::amount_rule),
                  field("dailyAmount", &T::daily_amount), field_or_default("daysReference", &T::days_reference));
  }
};

template <>
struct Describe<rec::ScheduleInput> {
  using T = rec::ScheduleInput;
  static constexpr auto describe() {
    // Only schedule keys plus amount are accepted, so a preview can run before any rule, account
    // or category exists. There is no type, description or account key.
    return record("ScheduleInput", field("frequency", &T::frequency), field("intervalCount", &T::interval_count),
                  field("startDate", &T::start_date), field("endDate", &T::end_date),
                  field("occurrences", &T::occurrences), field_or_default("dayRule", &T::day_rule),
                  field("dayRuleN", &T::day_rule_n), field("businessShift", &T::business_shift),
                  field_or_default("amountRule", &T::amount_rule), field("dailyAmount", &T::daily_amount),
                  field_or_default("daysReference", &T::days_reference), field("amount", &T::amount));
  }
};

template <>
struct Describe<rec::RecurringItem> {
  using T = rec::RecurringItem;
  static constexpr auto describe() {
    // The output is one item per rule, with display names beside each id. It also carries values
    // the service computes: status, nextDates with nextAmounts, monthlyAmount, generatedCount and
    // canDelete.
    return record(
        "RecurringItem", field("id", &T::id), field("type", &T::type), field("description", &T::description),
        field("amount", &T::amount), field("frequency", &T::frequency), field("intervalCount", &T::interval_count),
        field("startDate", &T::start_date), field("endDate", &T::end_date), field("occurrences", &T::occurrences),
        field("accountId", &T::account_id), field("accountName", &T::account_name),
        field("creditCardId", &T::credit_card_id), field("creditCardName", &T::credit_card_name),
        field("destinationAccountId", &T::destination_account_id),
        field("destinationAccountName", &T::destination_account_name), field("categoryId", &T::category_id),
        field("categoryName", &T::category_name), field("responsibleUserId", &T::responsible_user_id),
        field("responsibleName", &T::responsible_name), field("active", &T::active),
        field("businessDays", &T::business_days), field("projectId", &T::project_id),
        field("projectName", &T::project_name), field("status", &T::status), field("nextDates", &T::next_dates),
        field("nextAmounts", &T::next_amounts), field("dayRule", &T::day_rule), field("dayRuleN", &T::day_rule_n),
        field("businessShift", &T::business_shift), field("amountRule", &T::amount_rule),
        field("dailyAmount", &T::daily_amount), field("daysReference", &T::days_reference),
        field("monthlyAmount", &T::monthly_amount), field("generatedCount", &T::generated_count),
        field("canDelete", &T::can_delete));
  }
};

template <>
struct Describe<rec::RecurringList> {
  using T = rec::RecurringList;
  static constexpr auto describe() {
    // cancelledByEdit counts entries that an update cancelled because their date left the new
    // schedule. It is 1 when rent moves from the 10th to the 15th.
    return record("RecurringList", field("items", &T::items), field("monthlyIncome", &T::monthly_income),
                  field("monthlyExpense", &T::monthly_expense), field("monthlyNet", &T::monthly_net),
                  field("cancelledByEdit", &T::cancelled_by_edit));
  }
};

template <>
struct Describe<rec::SchedulePreview> {
  using T = rec::SchedulePreview;
  static constexpr auto describe() {
    // pastCount counts dates before today that saving would create. holidaysKnown is false once
    // the schedule reaches a year with no cached holidays. With 3 occurrences, totalCount is 3 and
    // lastDate is the third date.
    return record("SchedulePreview", field("nextDates", &T::next_dates), field("nextAmounts", &T::next_amounts),
                  field("nextBusinessDays", &T::next_business_days), field("holidaysKnown", &T::holidays_known),
                  field("pastCount", &T::past_count), field("lastDate", &T::last_date),
                  field("totalCount", &T::total_count));
  }
};

template <>
struct Describe<rec::RecurringSkip> {
  using T = rec::RecurringSkip;
  static constexpr auto describe() {
    return record("RecurringSkip", field("recurringId", &T::recurring_id), field("description", &T::description),
                  field("date", &T::date), field("reason", &T::reason));
  }
};

template <>
struct Describe<rec::RecurringSyncResult> {
  using T = rec::RecurringSyncResult;
  static constexpr auto describe() {
    // generatedPending counts only entries this call created. Once every due date of a rule has an
    // entry, or the rule has ended, a later sync gives 0 for it.
    return record("RecurringSyncResult", field("generatedPending", &T::generated_pending),
                  field("generatedPurchases", &T::generated_purchases), field("skipped", &T::skipped));
  }
};

namespace {

using rec::RecurringList;

// The interface's local date.
struct SyncArgs {
  // The date text is handed to the sync service unparsed, so the interface decides how far
  // generation reaches.
  TodayText today;
  static constexpr auto describe() { return record("Args", field("today", &SyncArgs::today)); }
};

struct InputArgs {
  rec::RecurringInput input;
  static constexpr auto describe() { return record("Args", field("input", &InputArgs::input)); }
};

struct IdInputArgs {
  std::string id;
  // The id selects the rule to replace; the whole input is sent again, not only the changed keys.
  rec::RecurringInput input;
  static constexpr auto describe() {
    return record("Args", field("id", &IdInputArgs::id), field("input", &IdInputArgs::input));
  }
};

// "id": the rule being edited, when the preview is the edit form's.
struct PreviewArgs {
  rec::ScheduleInput input;
  // With an id, past dates already covered by that rule's entries are left out of pastCount. For
  // example, it is 0 instead of 4 when all four past dates are confirmed. An unknown id gives
  // NOT_FOUND.
  std::optional<std::string> id;
  static constexpr auto describe() {
    return record("Args", field("input", &PreviewArgs::input), field("id", &PreviewArgs::id));
  }
};

// Each handler calls this once and passes the same Date to the service, so every step of one
// command sees one day even across midnight.
dates::Date today() { return dates::parse_today(dates::local_today_text()); }

// Statuses and nextDates in the list are worked out relative to this date.
RecurringList list_recurring(Ctx& ctx) { return rec::load_recurring_list(ctx.db, today()); }

rec::SchedulePreview preview_recurring(Ctx& ctx, PreviewArgs args) {
  // The overload with the id compares the schedule against that rule's existing entries.
  if (args.id) return rec::preview_recurring(ctx.db, args.input, today(), *args.id);
  return rec::preview_recurring(ctx.db, args.input, today());
}

RecurringList create_recurring(Ctx& ctx, InputArgs args) { return rec::create_recurring(ctx.db, args.input, today()); }

RecurringList update_recurring(Ctx& ctx, IdInputArgs args) {
  return rec::update_recurring(ctx.db, args.id, args.input, today());
}

// Pausing cancels and unlinks pending entries dated after today but keeps today's own. Pausing
// twice returns the same list and writes no second audit row. An ended rule is refused.
RecurringList pause_recurring(Ctx& ctx, IdArgs args) {
  return rec::set_recurring_active(ctx.db, args.id, false, today());
}

// Resuming on a due date puts that date back first in nextDates.
RecurringList resume_recurring(Ctx& ctx, IdArgs args) {
  return rec::set_recurring_active(ctx.db, args.id, true, today());
}

// Ending sets endDate to today and cancels later pending entries. It refuses a rule whose first
// date is still ahead, and one already over.
RecurringList end_recurring(Ctx& ctx, IdArgs args) { return rec::end_recurring(ctx.db, args.id, today()); }

// Deletion is refused once the rule has any entry other than a pending one after today, even a
// cancelled one. Otherwise those entries are cancelled and unlinked, and the rule leaves the list.
RecurringList delete_recurring(Ctx& ctx, IdArgs args) { return rec::delete_recurring(ctx.db, args.id, today()); }

rec::RecurringSyncResult sync_recurring(Ctx& ctx, SyncArgs args) { return rec::sync_recurring(ctx.db, args.today); }

// Each string is the name the interface invokes. The handler's second parameter type describes its
// JSON arguments, and list_recurring takes none.
constexpr Command kRecurringCommands[] = {
    command<list_recurring>("list_recurring"),     command<preview_recurring>("preview_recurring"),
    command<create_recurring>("create_recurring"), command<update_recurring>("update_recurring"),
    command<pause_recurring>("pause_recurring"),   command<resume_recurring>("resume_recurring"),
    command<end_recurring>("end_recurring"),       command<delete_recurring>("delete_recurring"),
    command<sync_recurring>("sync_recurring"),
};

}  // namespace

// The span points at a namespace-scope constexpr array, so it stays valid for the whole program.
std::span<const Command> recurring_commands() { return kRecurringCommands; }

}  // namespace valmora::commands
