/*
 * Builds the recurring-rule list and the live preview of a typed schedule. load_recurring_list
 * reads the current family's rules and loads the holiday set once. It turns each rule into a
 * RecurringItem through build_recurring_item, stable-sorts the items by status, then sums the
 * monthly equivalents of the active income and expense rules. preview_recurring checks the typed
 * schedule before the day and amount rules and derives the running schedule with the holidays. It
 * answers the next occurrences, past count, total, last date and whether the holidays cover every
 * year shown.
 */
#include "core/src/services/recurring/list.h"

#include <algorithm>

#include "core/src/money/money.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/online/holidays.h"
#include "core/src/services/recurring/rules.h"
#include "core/src/services/recurring/sync.h"

namespace valmora::services::recurring {
namespace {

// Window, in days after the first listed day, in which next occurrences are sought; a rule whose
// next date lies further out lists none even while active.
constexpr std::int64_t kListDays = 800;
constexpr std::size_t kListNext = 3;
constexpr std::size_t kPreviewNext = 6;

// Answers `d` itself when days_between shows the move did not come out to exactly `days`, so the
// search window then shrinks to one day.
Date plus_days_or_same(Date d, std::int64_t days) {
  const Date moved = dates::add_days(d, days);
  return dates::days_between(d, moved) == days ? moved : d;
}

int status_rank(RecurringStatus s) {
  switch (s) {
    case RecurringStatus::Active:
      return 0;
    case RecurringStatus::Paused:
      return 1;
    case RecurringStatus::Ended:
      return 2;
  }
  return 2;
}

// Whether the holiday set holds the national holidays of every year of `days`: a year counts as
// known when at least one of its dates is in the set (every year has national holidays).
bool holidays_cover(const HolidaySet& holidays, const std::vector<Date>& days) {
  if (holidays.empty()) return false;
  return std::all_of(days.begin(), days.end(), [&](Date day) {
    // First holiday on or after 1 January of the day's year; for 2025-08-15 and a set holding only
    // 2025-08-15 that is the same date, same year, so 2025 counts as known.
    const auto it = holidays.lower_bound(Date{day.year, 1, 1});
    return it != holidays.end() && it->year == day.year;
  });
}

}  // namespace

// Weekly and custom (daily) amounts are scaled to a year, by 52 or 365, and divided by 12 times
// the interval; yearly is divided by 12 times the interval, monthly by the interval alone. An
// interval of 0 acts as 1, and 128-bit arithmetic keeps the scaled amount from overflowing.
std::int64_t monthly_amount(Frequency frequency, std::uint32_t interval_count, std::int64_t amount) {
  const __int128 i = interval_count == 0 ? 1 : interval_count;
  __int128 a = amount;
  __int128 d = i;
  switch (frequency) {
    case Frequency::Weekly:
      a = static_cast<__int128>(amount) * 52, d = 12 * i;
      break;
    case Frequency::Monthly:
      break;
    case Frequency::Yearly:
      d = 12 * i;
      break;
    case Frequency::Custom:
      a = static_cast<__int128>(amount) * 365, d = 12 * i;
      break;
  }
  // (2a + d) / (2d) is a/d plus one half, truncated: weekly 10000 gives a = 520000, d = 12, so
  // 1040012 / 24 = 43333; monthly 5 every 2 gives 12 / 4 = 3, the half going up.
  return static_cast<std::int64_t>((2 * a + d) / (2 * d));
}

RecurringItem build_recurring_item(db::Db& db, const RecurringRule& rule, Date today, const HolidaySet& holidays) {
  const RuleSchedule schedule = rule_running_schedule(rule, holidays);
  RecurringItem item;
  item.status = recurring_status(rule.active, schedule, rule.day_rule_spec(), holidays, today);
  if (item.status == RecurringStatus::Active) {
    // The running schedule starts at the first occurrence that happens, which a shift may have
    // moved before the typed start.
    const Date from = today;
    // Next dates are sought from today to 800 days later, then cut to the first three, each date
    // kept with its amount at the same index.
    const Date to = plus_days_or_same(from, kListDays);
    const auto next =
        occurrences_between(schedule, rule.day_rule_spec(), rule.amount_spec(), rule.amount, from, to, holidays);
    for (std::size_t i = 0; i < next.size() && i < kListNext; ++i) {
      item.next_dates.push_back(dates::format_date(next[i].date));
      item.next_amounts.push_back(next[i].amount);
    }
  }
  // The same count_generated test that delete_recurring refuses on, so the list offers deletion
  // only where that check would pass.
  item.can_delete = count_generated(db, rule.id, dates::format_date(today)) == 0;
  item.monthly_amount = monthly_amount(rule.frequency, rule.interval_count, rule.amount);

  item.id = rule.id;
  item.type = rule.type;
  item.description = rule.description;
  item.amount = rule.amount;
  item.frequency = rule.frequency;
  item.interval_count = rule.interval_count;
  item.start_date = rule.start_date;
  item.end_date = rule.end_date;
  item.occurrences = rule.occurrences;
  item.account_id = rule.account_id;
  item.account_name = rule.account_name;
  item.credit_card_id = rule.credit_card_id;
  item.credit_card_name = rule.credit_card_name;
  item.destination_account_id = rule.destination_account_id;
  item.destination_account_name = rule.destination_account_name;
  item.category_id = rule.category_id;
  item.category_name = rule.category_name;
  item.responsible_user_id = rule.responsible_user_id;
  item.responsible_name = rule.responsible_name;
  item.active = rule.active;
  item.business_days = rule.business_shift == BusinessShift::Next;
  item.project_id = rule.project_id;
  item.project_name = rule.project_name;
  item.day_rule = rule.day_rule;
  // The day number is left empty for a fixed day and the daily amount for a fixed amount.
  if (rule.day_rule != DayRule::Fixed) item.day_rule_n = rule.day_rule_n;
  item.business_shift = rule.business_shift;
  item.amount_rule = rule.amount_rule;
  if (rule.amount_rule == AmountRule::PerBusinessDay) item.daily_amount = rule.daily_amount;
  item.days_reference = rule.days_reference;
  item.generated_count = rule.generated_count;
  return item;
}

RecurringList load_recurring_list(db::Db& db, Date today) {
  const std::string family = current_family_id(db);
  const HolidaySet holidays = online::load_holidays(db);
  RecurringList list;
  for (const RecurringRule& rule : load_recurring_rules(db, family)) {
    list.items.push_back(build_recurring_item(db, rule, today, holidays));
  }
  // Rules arrive ordered by case-folded description, then id; the stable sort keeps that order
  // inside each status group.
  std::stable_sort(list.items.begin(), list.items.end(), [](const RecurringItem& a, const RecurringItem& b) {
    return status_rank(a.status) < status_rank(b.status);
  });
  // Only active rules of the given type count; paused, ended and transfer rules stay out of every
  // total while still carrying their own monthly amount.
  const auto active_of = [](RecurringType type) {
    return [type](const RecurringItem& i) { return i.status == RecurringStatus::Active && i.type == type; };
  };
  const auto monthly = [](const RecurringItem& i) { return i.monthly_amount; };
  list.monthly_income = money::sum_money_if(list.items, active_of(RecurringType::Income), monthly);
  list.monthly_expense = money::sum_money_if(list.items, active_of(RecurringType::Expense), monthly);
  list.monthly_net = money::sum_money(list.monthly_income, -list.monthly_expense);
  return list;
}

SchedulePreview preview_recurring(db::Db& db, const ScheduleInput& in, Date today,
                                  std::optional<std::string_view> editing) {
  // The rule being edited keeps the end it stores, even one before its start (ended before a
  // start moved later), as saving it does.
  std::optional<RecurringRule> rule;
  // Loading the edited rule first makes an unknown id fail with NotFound before any schedule
  // error.
  if (editing) rule = get_recurring(db, current_family_id(db), *editing);
  const RuleSchedule typed = build_rule_schedule(in.frequency, in.interval_count, in.start_date, in.end_date,
                                                 in.occurrences, rule ? rule->end_date : std::nullopt);
  const Date start = typed.start_date;
  const auto [day_spec, amount_spec] = validate_day_and_amount_rules(
      in.frequency, in.day_rule, in.day_rule_n, in.business_shift.value_or(BusinessShift::None), in.amount_rule,
      in.daily_amount, in.days_reference);
  const HolidaySet holidays = online::load_holidays(db);
  const RuleSchedule schedule = running_schedule(typed, day_spec, holidays);
  // The first occurrence may land before the typed start (a start on a holiday moved back).
  const Date first = std::min(start, apply_day_rule(schedule.start_date, day_spec, holidays));
  const bool per_day = amount_spec.amount_rule == AmountRule::PerBusinessDay;

  SchedulePreview p;
  // Listing starts at the first possible occurrence or today, whichever is later.
  const Date from = std::max(first, today);
  const Date to = plus_days_or_same(from, kListDays);
  const auto next = occurrences_between(schedule, day_spec, amount_spec, in.amount.value_or(0), from, to, holidays);
  for (std::size_t i = 0; i < next.size() && i < kPreviewNext; ++i) {
    p.next_dates.push_back(dates::format_date(next[i].date));
    // Per-business-day rows take each occurrence's computed amount; other rows repeat the typed
    // amount, empty when none was typed.
    p.next_amounts.push_back(per_day ? std::optional(next[i].amount) : in.amount);
    p.next_business_days.push_back(
        per_day && next[i].business_days ? std::optional<std::int64_t>(*next[i].business_days) : std::nullopt);
  }
  // Dates the answer shows, at most six next ones plus the last date; only their years decide
  // holidays_known.
  std::vector<Date> answered;
  for (const Occurrence& o : next) {
    if (answered.size() == kPreviewNext) break;
    answered.push_back(o.date);
  }

  const Date yesterday = dates::add_days(today, -1);
  // When stepping back a day does not land exactly one day earlier, no past occurrence is counted.
  const bool has_yesterday = dates::days_between(yesterday, today) == 1;
  if (rule) {
    const GenerationState state = generation_state(db, rule->id);
    // For an edited rule, counting starts at its last resumption when that is later. Occurrences
    // an entry already realises are dropped, and a paused rule counts none.
    const Date past_from = state.resumed ? std::max(first, *state.resumed) : first;
    if (rule->active && has_yesterday && yesterday >= past_from) {
      p.past_count = static_cast<std::int64_t>(
          drop_existing_occurrences(
              occurrences_between(schedule, day_spec, amount_spec, 0, past_from, yesterday, holidays), state.realised)
              .size());
    }
  } else if (has_yesterday && yesterday >= first) {
    p.past_count = static_cast<std::int64_t>(
        occurrences_between(schedule, day_spec, amount_spec, 0, first, yesterday, holidays).size());
  }

  const std::optional<Date> last = last_occurrence_date(schedule, day_spec, holidays);
  // A typed count is the total itself; otherwise a schedule with a last date counts its raw
  // occurrences from the running start to that date, and an open-ended one has no total.
  if (in.occurrences && schedule.occurrences) {
    p.total_count = *schedule.occurrences;
  } else if (last) {
    p.total_count = static_cast<std::int64_t>(raw_occurrences(schedule, schedule.start_date, *last).size());
  }
  if (last) {
    // The last date is shown after the day rule moves it, and that moved date is the one checked
    // for holiday coverage.
    const Date last_date = apply_day_rule(*last, day_spec, holidays);
    p.last_date = dates::format_date(last_date);
    answered.push_back(last_date);
  }
  // With nothing to show, the year of `from` alone decides whether holidays are known.
  if (answered.empty()) answered.push_back(from);
  p.holidays_known = holidays_cover(holidays, answered);
  return p;
}

}  // namespace valmora::services::recurring
