/*
 * Reads, validates and writes recurring rules and runs the commands that change them. Rows from
 * one shared query become RecurringRule through read_recurring_row. Input goes through
 * validate_recurring, which uses build_rule_schedule and validate_day_and_amount_rules (also used
 * by the preview), into a ValidatedRecurring whose values bind_rule_values places into the insert
 * or update. Every command works inside one transaction on the current family, commits, and only
 * then reloads the list it answers with. Edits, pauses, ends and deletes also cancel and unlink
 * pending entries of the rule that should no longer be paid.
 */
#include "core/src/services/recurring/rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "core/src/dates/clock.h"
#include "core/src/error/app_error.h"
#include "core/src/ids/uuid.h"
#include "core/src/services/cards/cards.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/online/holidays.h"
#include "core/src/services/projects/project_check.h"
#include "core/src/services/transactions/validation.h"
#include "core/src/text/text.h"

namespace valmora::services::recurring {
namespace {

// Upper bound of a stored amount, the limit named in its error message.
constexpr std::int64_t kMaxAmount = 100000000000;
// Upper bound of an end given as a number of occurrences.
constexpr std::uint32_t kMaxOccurrences = 1000;
// A stored per-business-day rule counts a month as 21 business days: a daily 5000 stores an amount
// of 105000.
constexpr int kWorkingDaysPerMonth = 21;

// Column order here is what read_recurring_row indexes by; the LEFT JOINs keep a rule whose linked
// rows are absent, with null names, and column 20 counts every linked entry whatever its status.
constexpr auto kBaseQuery = R"sql(
SELECT r.id, r.type, r.description, r.amount, r.frequency, r.interval_count, r.start_date, r.end_date,
       r.occurrences, r.account_id, a.name, a.active, a.initial_balance_date, r.credit_card_id, k.name,
       r.category_id, c.name, r.responsible_user_id, u.name, r.active,
       (SELECT COUNT(*) FROM transactions t WHERE t.recurring_id = r.id),
       r.destination_account_id, d.name, d.active, d.initial_balance_date, r.business_days, r.project_id, pj.name,
       r.day_rule, r.day_rule_n, r.business_shift, r.amount_rule, r.daily_amount, r.days_reference
FROM recurring_transactions r
LEFT JOIN projects pj ON pj.id = r.project_id
LEFT JOIN accounts a ON a.id = r.account_id
LEFT JOIN accounts d ON d.id = r.destination_account_id
LEFT JOIN credit_cards k ON k.id = r.credit_card_id
LEFT JOIN categories c ON c.id = r.category_id
LEFT JOIN users u ON u.id = r.responsible_user_id)sql";

// Ordered by case-folded description, then id, so equal descriptions still come in a fixed order
// that the list's stable sort keeps within each status.
const std::string kAllRules =
    std::string(kBaseQuery) + " WHERE r.family_id = ?1 ORDER BY r.description COLLATE NOCASE, r.id";
const std::string kOneRule = std::string(kBaseQuery) + " WHERE r.family_id = ?1 AND r.id = ?2";

// Placeholders 1 and 2 are the new id and the family; 3 to 23 follow bind_rule_values' order.
constexpr auto kInsertRule = R"sql(
INSERT INTO recurring_transactions (id, family_id, type, description, amount, frequency, interval_count,
  start_date, end_date, occurrences, category_id, account_id, credit_card_id, responsible_user_id,
  destination_account_id, business_days, project_id, day_rule, day_rule_n, business_shift, amount_rule,
  daily_amount, days_reference)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23))sql";

// Here bind_rule_values fills 2 to 22, with the id in 1 and the family in 23, so a rule of another
// family matches no row.
constexpr auto kUpdateRule = R"sql(
UPDATE recurring_transactions SET type = ?2, description = ?3, amount = ?4, frequency = ?5, interval_count = ?6,
  start_date = ?7, end_date = ?8, occurrences = ?9, category_id = ?10, account_id = ?11, credit_card_id = ?12,
  responsible_user_id = ?13, destination_account_id = ?14, business_days = ?15, project_id = ?16,
  day_rule = ?17, day_rule_n = ?18, business_shift = ?19, amount_rule = ?20, daily_amount = ?21,
  days_reference = ?22, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND family_id = ?23)sql";

constexpr auto kSetActive = R"sql(
UPDATE recurring_transactions SET active = ?2, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND family_id = ?3)sql";

// Setting an end date clears any count, so the rule never stores both.
constexpr auto kEndRule = R"sql(
UPDATE recurring_transactions SET end_date = ?2, occurrences = NULL,
  updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND family_id = ?3)sql";

constexpr auto kDeleteRule = R"sql(DELETE FROM recurring_transactions WHERE id = ?1 AND family_id = ?2)sql";

// Cancelled entries also lose their link, so they stop counting as the rule's entries.
constexpr auto kCancelFuturePending = R"sql(
UPDATE transactions SET status = 'cancelled', recurring_id = NULL,
  updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE recurring_id = ?1 AND status = 'pending' AND date > ?2 AND family_id = ?3)sql";

// The rule's pending entries dated up to the day, or after it, with the rule date each one
// stands for.
constexpr auto kPendingUpTo = R"sql(
SELECT id, COALESCE(recurring_date, date) FROM transactions
WHERE recurring_id = ?1 AND status = 'pending' AND date <= ?2 AND family_id = ?3)sql";

constexpr auto kPendingAfter = R"sql(
SELECT id, COALESCE(recurring_date, date) FROM transactions
WHERE recurring_id = ?1 AND status = 'pending' AND date > ?2 AND family_id = ?3)sql";

// The status check makes a second cancel of the same entry change nothing and count 0.
constexpr auto kCancelPending = R"sql(
UPDATE transactions SET status = 'cancelled', recurring_id = NULL,
  updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND status = 'pending')sql";

// Each audit row holds the action and the day it was taken on.
constexpr auto kLogEvent = R"sql(
INSERT INTO audit_log (entity, entity_id, action, payload) VALUES ('recurring', ?1, ?2, json_object('date', ?3)))sql";

// Both lookups are scoped to the family, so another family's account or card reads as not found.
constexpr auto kAccountNameActive = R"sql(SELECT name, active FROM accounts WHERE id = ?1 AND family_id = ?2)sql";
constexpr auto kCardNameActive = R"sql(SELECT name, active FROM credit_cards WHERE id = ?1 AND family_id = ?2)sql";

// Enum-to-column text; expense, monthly and fixed are also the fallbacks read_recurring_row uses
// for unknown text, so each pair round-trips.
std::string_view type_text(RecurringType t) {
  switch (t) {
    case RecurringType::Income:
      return "income";
    case RecurringType::Transfer:
      return "transfer";
    case RecurringType::Expense:
      break;
  }
  return "expense";
}

std::string_view frequency_text(Frequency f) {
  switch (f) {
    case Frequency::Weekly:
      return "weekly";
    case Frequency::Yearly:
      return "yearly";
    case Frequency::Custom:
      return "custom";
    case Frequency::Monthly:
      break;
  }
  return "monthly";
}

std::string_view day_rule_text(DayRule r) {
  switch (r) {
    case DayRule::CalendarFromEnd:
      return "calendar_from_end";
    case DayRule::BusinessDay:
      return "business_day";
    case DayRule::BusinessFromEnd:
      return "business_from_end";
    case DayRule::Fixed:
      break;
  }
  return "fixed";
}

// An unsigned 32-bit column; anything else is a database error.
std::uint32_t read_u32(const db::Row& row, int col, std::string_view name) {
  const std::int64_t v = row.int64(col);
  // Null, negative or above the 32-bit maximum is refused rather than truncated.
  if (row.is_null(col) || v < 0 || v > std::numeric_limits<std::uint32_t>::max()) {
    throw AppError(ErrorKind::DbError, fmt::format("valor inválido na coluna {}", name));
  }
  return static_cast<std::uint32_t>(v);
}

std::optional<std::uint32_t> read_opt_u32(const db::Row& row, int col, std::string_view name) {
  if (row.is_null(col)) return std::nullopt;
  return read_u32(row, col, name);
}

std::optional<bool> opt_bool(const db::Row& row, int col) {
  if (row.is_null(col)) return std::nullopt;
  return row.boolean(col);
}

// Column indices follow kBaseQuery; unknown type, frequency or day-rule text falls back to
// expense, monthly and fixed.
RecurringRule read_recurring_row(const db::Row& row) {
  RecurringRule r;
  r.id = row.text(0);
  const std::string type = row.text(1);
  r.type = type == "income"     ? RecurringType::Income
           : type == "transfer" ? RecurringType::Transfer
                                : RecurringType::Expense;
  r.description = row.text(2);
  r.amount = row.int64(3);
  const std::string freq = row.text(4);
  r.frequency = freq == "weekly"   ? Frequency::Weekly
                : freq == "yearly" ? Frequency::Yearly
                : freq == "custom" ? Frequency::Custom
                                   : Frequency::Monthly;
  r.interval_count = read_u32(row, 5, "interval_count");
  r.start_date = row.text(6);
  r.end_date = row.opt_text(7);
  r.occurrences = read_opt_u32(row, 8, "occurrences");
  r.account_id = row.opt_text(9);
  r.account_name = row.opt_text(10);
  r.account_active = opt_bool(row, 11);
  r.account_initial_balance_date = row.opt_text(12);
  r.credit_card_id = row.opt_text(13);
  r.credit_card_name = row.opt_text(14);
  r.category_id = row.text(15);
  r.category_name = row.text(16);
  r.responsible_user_id = row.opt_text(17);
  r.responsible_name = row.opt_text(18);
  r.active = row.boolean(19);
  r.generated_count = row.int64(20);
  r.destination_account_id = row.opt_text(21);
  r.destination_account_name = row.opt_text(22);
  r.destination_account_active = opt_bool(row, 23);
  r.destination_account_initial_balance_date = row.opt_text(24);
  // Column 25 (business_days) is the earlier form of the shift and is not read.
  r.project_id = row.opt_text(26);
  r.project_name = row.opt_text(27);
  const std::string day_rule = row.text(28);
  r.day_rule = day_rule == "calendar_from_end"   ? DayRule::CalendarFromEnd
               : day_rule == "business_day"      ? DayRule::BusinessDay
               : day_rule == "business_from_end" ? DayRule::BusinessFromEnd
                                                 : DayRule::Fixed;
  // A null day number reads as 0, the value a fixed day rule stores.
  r.day_rule_n = row.is_null(29) ? 0 : read_u32(row, 29, "day_rule_n");
  // Unparsable shift and days-reference text fall back to none and same month.
  r.business_shift = dates::parse_business_shift(row.text(30)).value_or(BusinessShift::None);
  r.amount_rule = row.text(31) == "per_business_day" ? AmountRule::PerBusinessDay : AmountRule::Fixed;
  r.daily_amount = row.int64(32);
  r.days_reference = dates::parse_days_reference(row.text(33)).value_or(DaysReference::SameMonth);
  return r;
}

// What a validated input stores.
struct ValidatedRecurring {
  std::string description;
  RecurringType type = RecurringType::Expense;
  std::int64_t amount = 0;
  std::optional<std::string> account_id;
  std::optional<std::string> credit_card_id;
  std::optional<std::string> destination_account_id;
  // Left empty for transfers, which have no category.
  std::optional<std::string> category_id;
  std::optional<std::string> responsible_user_id;
  std::optional<std::string> project_id;
  RuleSchedule schedule;
  DayRuleSpec day_rule_spec;
  AmountSpec amount_spec;
  // Mirrors a 'next' shift on an account rule, for the older business_days column.
  bool business_days = false;
};

// Accepted when active, or inactive but already the stored rule's choice.
void check_rule_row(db::Db& db, std::string_view sql, std::string_view family_id, std::string_view id,
                    const std::optional<std::string>& stored, std::string_view missing, std::string_view inactive) {
  struct NameActive {
    std::string name;
    bool active;
  };
  const auto found = db.query_one(
      sql,
      [](const db::Row& row) {
        return NameActive{row.text(0), row.boolean(1)};
      },
      id, family_id);
  // A missing row is NotFound; an inactive one passes only when the stored rule already points at
  // it, so an edit can keep an archived account or card but never pick a new one.
  if (!found) throw not_found(missing);
  if (found->active || (stored && *stored == id)) return;
  throw invalid_input(fmt::format(fmt::runtime(inactive), found->name));
}

void check_rule_account(db::Db& db, std::string_view family_id, std::string_view id,
                        const std::optional<std::string>& stored) {
  check_rule_row(db, kAccountNameActive, family_id, id, stored, "conta não encontrada", "a conta {} está inativa");
}

void check_rule_card(db::Db& db, std::string_view family_id, std::string_view id,
                     const std::optional<std::string>& stored) {
  check_rule_row(db, kCardNameActive, family_id, id, stored, "cartão não encontrado", "o cartão {} está arquivado");
}

// Checks run in a fixed order and the first failure is the error shown: description, day and
// amount rules, amount, schedule, account or card, category, responsible, project. `stored` is the
// rule being edited, null on create, and lets archived choices it already holds stay.
ValidatedRecurring validate_recurring(db::Db& db, std::string_view family_id, const RecurringInput& in,
                                      const RecurringRule* stored) {
  ValidatedRecurring v;
  v.type = in.type;
  v.description = cards::validate_description(in.description);

  const std::optional<std::string> account = cards::trim_optional_text(in.account_id);
  BusinessShift requested = BusinessShift::None;
  // Only an account-based rule can shift; an explicit shift wins over the older business_days
  // flag.
  if (account) {
    requested = in.business_shift ? *in.business_shift : (in.business_days ? BusinessShift::Next : BusinessShift::None);
  }
  v.business_days = account && requested == BusinessShift::Next;

  std::tie(v.day_rule_spec, v.amount_spec) = validate_day_and_amount_rules(
      in.frequency, in.day_rule, in.day_rule_n, requested, in.amount_rule, in.daily_amount, in.days_reference);

  // A per-business-day rule ignores the typed amount and stores daily times 21, so the range
  // checks below apply to that product.
  v.amount = v.amount_spec.amount_rule == AmountRule::PerBusinessDay
                 ? *v.amount_spec.daily_amount * kWorkingDaysPerMonth
                 : in.amount;
  if (v.amount < 1) throw invalid_input("o valor deve ser maior que zero");
  if (v.amount > kMaxAmount) throw invalid_input("o valor é maior que o permitido (R$ 1 bilhão)");

  // On edit the stored end is passed, so an end before the start that the rule already stores is
  // still accepted.
  v.schedule = build_rule_schedule(in.frequency, in.interval_count, in.start_date, in.end_date, in.occurrences,
                                   stored ? stored->end_date : std::nullopt);

  const std::optional<std::string> card = cards::trim_optional_text(in.credit_card_id);
  const std::optional<std::string> destination = cards::trim_optional_text(in.destination_account_id);
  // Exactly one of account or card: income needs an account, a transfer an origin account, an
  // expense either.
  if (account && card) throw invalid_input("escolha a conta ou o cartão, não os dois");
  if (!account && !card) {
    switch (in.type) {
      case RecurringType::Income:
        throw invalid_input("escolha a conta");
      case RecurringType::Expense:
        throw invalid_input("escolha a conta ou o cartão");
      case RecurringType::Transfer:
        throw invalid_input("escolha a conta de origem");
    }
  }
  if (card) {
    // Only an expense may use a card, and never with a destination.
    if (in.type == RecurringType::Income) throw invalid_input("receita entra numa conta, não num cartão");
    if (in.type == RecurringType::Transfer) throw invalid_input("transferência sai de uma conta, não de um cartão");
    if (destination) throw invalid_input("só transferência tem conta de destino");
    check_rule_card(db, family_id, *card, stored ? stored->credit_card_id : std::nullopt);
  } else {
    check_rule_account(db, family_id, *account, stored ? stored->account_id : std::nullopt);
    if (in.type == RecurringType::Transfer) {
      // A transfer needs a destination other than its origin, checked the same way as the origin.
      if (!destination) throw invalid_input("escolha a conta de destino");
      if (*destination == *account) throw invalid_input("a conta de destino precisa ser diferente da de origem");
      check_rule_account(db, family_id, *destination, stored ? stored->destination_account_id : std::nullopt);
    } else if (destination) {
      throw invalid_input("só transferência tem conta de destino");
    }
  }
  v.account_id = account;
  v.credit_card_id = card;
  v.destination_account_id = destination;

  // Transfers must have no category; the others need one of the matching kind, with the stored
  // category handed over as the kept one.
  const std::string category = text::trim(in.category_id);
  if (in.type == RecurringType::Transfer) {
    if (!category.empty()) throw invalid_input("transferência não tem categoria");
  } else {
    if (category.empty()) throw invalid_input("escolha a categoria");
    std::optional<std::string_view> kept;
    if (stored && !stored->category_id.empty()) kept = stored->category_id;
    transactions::check_category_kind(db, family_id, category,
                                      in.type == RecurringType::Income ? transactions::TransactionType::Income
                                                                       : transactions::TransactionType::Expense,
                                      kept);
    v.category_id = category;
  }

  v.responsible_user_id = cards::trim_optional_text(in.responsible_user_id);
  if (v.responsible_user_id) transactions::check_family_member(db, family_id, *v.responsible_user_id);

  v.project_id = cards::trim_optional_text(in.project_id);
  if (v.project_id) {
    const bool active = projects::ensure_project_active(db, family_id, *v.project_id);
    // An archived project passes only when the stored rule already has that same project.
    if (!active && !(stored && stored->project_id == v.project_id)) throw invalid_input("o projeto está arquivado");
  }
  return v;
}

// Binds the stored values from `type` on, starting at placeholder `first`.
void bind_rule_values(db::Stmt& s, int first, const ValidatedRecurring& v) {
  // Binds 21 values in turn; this order must match both the insert and the update column lists.
  int i = first;
  s.bind(i++, type_text(v.type));
  s.bind(i++, v.description);
  s.bind(i++, v.amount);
  s.bind(i++, frequency_text(v.schedule.frequency));
  s.bind(i++, static_cast<std::int64_t>(v.schedule.interval_count));
  s.bind(i++, dates::format_date(v.schedule.start_date));
  if (v.schedule.end_date) {
    s.bind(i++, dates::format_date(*v.schedule.end_date));
  } else {
    s.bind(i++, db::null);
  }
  if (v.schedule.occurrences) {
    s.bind(i++, static_cast<std::int64_t>(*v.schedule.occurrences));
  } else {
    s.bind(i++, db::null);
  }
  s.bind(i++, v.category_id);
  s.bind(i++, v.account_id);
  s.bind(i++, v.credit_card_id);
  s.bind(i++, v.responsible_user_id);
  s.bind(i++, v.destination_account_id);
  s.bind(i++, v.business_days);
  s.bind(i++, v.project_id);
  s.bind(i++, day_rule_text(v.day_rule_spec.day_rule));
  // The day number is stored as null for a fixed day.
  if (v.day_rule_spec.day_rule == DayRule::Fixed) {
    s.bind(i++, db::null);
  } else {
    s.bind(i++, static_cast<std::int64_t>(v.day_rule_spec.day_rule_n));
  }
  s.bind(i++, dates::to_text(v.day_rule_spec.business_shift));
  s.bind(i++, dates::to_text(v.amount_spec.amount_rule));
  s.bind(i++, v.amount_spec.daily_amount);
  s.bind(i++, dates::to_text(v.amount_spec.days_reference));
}

// Cancels and unlinks pending entries dated after `day`; answers the number changed.
int cancel_future_pending(db::Db& db, std::string_view family_id, std::string_view rule_id, std::string_view day) {
  return db.exec(kCancelFuturePending, rule_id, day, family_id);
}

// Cancels and unlinks the rule's pending entries that `pending` reads for `day` whose rule date
// the rule's schedule, as now stored, no longer holds; answers how many.
int cancel_pending_not_held(db::Db& db, std::string_view family_id, const RecurringRule& rule, std::string_view day,
                            const char* pending = kPendingUpTo) {
  const HolidaySet holidays = online::load_holidays(db);
  // The schedule comes from the rule as passed, so callers reread the rule after writing it.
  const RuleSchedule schedule = rule_running_schedule(rule, holidays);
  // Ids are collected first and cancelled afterwards, so no update runs while the select is still
  // being read.
  std::vector<std::string> gone;
  db.query(
      pending,
      [&](const db::Row& r) {
        const std::optional<Date> rule_date = Date::parse(r.text(1));
        // A rule date that does not parse is cancelled as well.
        if (!rule_date || !holds_rule_date(schedule, rule.day_rule_spec(), holidays, *rule_date)) {
          gone.push_back(r.text(0));
        }
      },
      rule.id, day, family_id);
  int cancelled = 0;
  for (const std::string& id : gone) cancelled += db.exec(kCancelPending, id);
  return cancelled;
}

void log_recurring_event(db::Db& db, std::string_view rule_id, std::string_view action, std::string_view day) {
  db.exec(kLogEvent, rule_id, action, day);
}

}  // namespace

// A day rule other than fixed needs a monthly schedule and a number 1 to 23. A per-business-day
// amount needs a monthly schedule and a daily amount from 1 to kMaxDailyAmount. Fields that do not
// apply are reset: day number 0 for fixed, no daily amount and same-month reference for fixed
// amounts.
std::pair<DayRuleSpec, AmountSpec> validate_day_and_amount_rules(Frequency frequency, DayRule day_rule,
                                                                 std::optional<std::uint32_t> day_rule_n,
                                                                 BusinessShift shift, AmountRule amount_rule,
                                                                 std::optional<std::int64_t> daily_amount,
                                                                 DaysReference days_reference) {
  DayRuleSpec day{day_rule, 0, shift};
  if (day_rule != DayRule::Fixed) {
    if (frequency != Frequency::Monthly) {
      throw invalid_input("dia útil e dia contado do fim do mês só valem para recorrência mensal");
    }
    if (!day_rule_n) throw invalid_input("informe qual dia (por exemplo, 5 para o 5º dia útil)");
    if (*day_rule_n < 1 || *day_rule_n > 23) throw invalid_input("o dia deve ser de 1 a 23");
    day.day_rule_n = *day_rule_n;
    // Only the calendar-from-end rule keeps a shift; both business-day rules drop it.
    if (day_rule != DayRule::CalendarFromEnd) day.business_shift = BusinessShift::None;
  }
  AmountSpec amount{amount_rule, std::nullopt, DaysReference::SameMonth};
  if (amount_rule == AmountRule::PerBusinessDay) {
    // A non-fixed day rule already forced monthly above, so only the fixed case needs this test.
    if (day_rule == DayRule::Fixed && frequency != Frequency::Monthly) {
      throw invalid_input("o valor por dia útil só vale para recorrência mensal");
    }
    if (!daily_amount || *daily_amount < 1) throw invalid_input("informe o valor por dia útil");
    if (*daily_amount > kMaxDailyAmount) throw invalid_input("o valor por dia útil é maior que o permitido");
    amount.daily_amount = daily_amount;
    amount.days_reference = days_reference;
  }
  return {day, amount};
}

// Largest interval by frequency: 24 months, 52 weeks, 10 years, 365 days; 0 fails for all. End
// date and occurrence count exclude each other, and with neither the schedule is open-ended;
// `kept_end` is the stored end of an edited rule.
RuleSchedule build_rule_schedule(Frequency frequency, std::uint32_t interval_count, std::string_view start_date,
                                 const std::optional<std::string>& end_date, std::optional<std::uint32_t> occurrences,
                                 const std::optional<std::string>& kept_end) {
  std::uint32_t max = 24;
  std::string_view unit = "meses";
  switch (frequency) {
    case Frequency::Weekly:
      max = 52, unit = "semanas";
      break;
    case Frequency::Monthly:
      break;
    case Frequency::Yearly:
      max = 10, unit = "anos";
      break;
    case Frequency::Custom:
      max = 365, unit = "dias";
      break;
  }
  if (interval_count < 1 || interval_count > max) {
    throw invalid_input(fmt::format("o intervalo deve ser de 1 a {} {}", max, unit));
  }
  RuleSchedule s;
  s.frequency = frequency;
  s.interval_count = interval_count;
  s.start_date = dates::parse_date_field_value(start_date, "a data de início");
  const std::optional<std::string> end = cards::trim_optional_text(end_date);
  if (end) {
    if (occurrences) throw invalid_input("escolha o fim por data ou por quantidade de vezes, não os dois");
    s.end_date = dates::parse_date_field_value(*end, "a data de fim");
    // A rule ended before a start moved later stores that end; the form sends it back as it is.
    const bool kept = kept_end && Date::parse(*kept_end) == s.end_date;
    // Only an end equal to the stored one may precede the start; otherwise 2025-01-10 to
    // 2025-01-09 is refused.
    if (*s.end_date < s.start_date && !kept) throw invalid_input("a data de fim é antes do início");
  } else if (occurrences) {
    // A count must be 1 to 1000.
    if (*occurrences < 1 || *occurrences > kMaxOccurrences) {
      throw invalid_input(fmt::format("a quantidade de vezes deve ser de 1 a {}", kMaxOccurrences));
    }
    s.occurrences = occurrences;
  }
  return s;
}

// The stored schedule, with its start normalised for the day rule.
RuleSchedule rule_schedule(const RecurringRule& rule) {
  RuleSchedule s;
  s.frequency = rule.frequency;
  s.interval_count = rule.interval_count;
  s.start_date = parse_schedule_date(rule.start_date);
  if (rule.end_date) s.end_date = parse_schedule_date(*rule.end_date);
  s.occurrences = rule.occurrences;
  return normalize_schedule_start(s, rule.day_rule);
}

RuleSchedule rule_running_schedule(const RecurringRule& rule, const HolidaySet& holidays) {
  RuleSchedule typed = rule_schedule(rule);
  // The normalised start is replaced by the typed one, so running_schedule derives the running
  // start itself from the day rule and holidays.
  typed.start_date = parse_schedule_date(rule.start_date);
  return running_schedule(typed, rule.day_rule_spec(), holidays);
}

std::vector<RecurringRule> load_recurring_rules(db::Db& db, std::string_view family_id) {
  std::vector<RecurringRule> rules;
  db.query(
      kAllRules, [&](const db::Row& row) { rules.push_back(read_recurring_row(row)); }, family_id);
  return rules;
}

// A rule of another family reads as NotFound.
RecurringRule get_recurring(db::Db& db, std::string_view family_id, std::string_view rule_id) {
  auto rule = db.query_one(
      kOneRule, [](const db::Row& row) { return read_recurring_row(row); }, family_id, rule_id);
  if (!rule) throw not_found("recorrência não encontrada");
  return std::move(*rule);
}

// The transaction block closes before the list is reloaded, so the answer reads committed data.
RecurringList create_recurring(db::Db& db, const RecurringInput& input, Date today) {
  {
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    const ValidatedRecurring v = validate_recurring(db, family, input, nullptr);
    db::Stmt s(db, kInsertRule);
    // A fresh UUIDv7 becomes the rule id.
    s.bind(1, ids::new_uuid_v7());
    s.bind(2, family);
    bind_rule_values(s, 3, v);
    s.run();
    tx.commit();
  }
  return load_recurring_list(db, today);
}

RecurringList update_recurring(db::Db& db, std::string_view id, const RecurringInput& input, Date today) {
  int cancelled = 0;
  {
    const std::string day = dates::format_date(today);
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    // The stored rule is read first: it must exist in the family, and validation keeps its
    // archived choices.
    const RecurringRule stored = get_recurring(db, family, id);
    const ValidatedRecurring v = validate_recurring(db, family, input, &stored);
    db::Stmt s(db, kUpdateRule);
    s.bind(1, id);
    bind_rule_values(s, 2, v);
    // The family fills the last placeholder, after the 21 values at 2 to 22.
    s.bind(23, family);
    s.run();
    // Every pending entry after today is cancelled; the older ones then survive only while the new
    // schedule holds their rule date, and the sum becomes cancelled_by_edit.
    cancelled = cancel_future_pending(db, family, id, day);
    // Today's and older pending entries stay while the new schedule still has their rule date;
    // kept beside the entries the edit makes, the others would be paid twice.
    cancelled += cancel_pending_not_held(db, family, get_recurring(db, family, id), day);
    tx.commit();
  }
  RecurringList list = load_recurring_list(db, today);
  list.cancelled_by_edit = cancelled;
  return list;
}

// Pausing or resuming an ended rule is refused, and asking for the state it already has changes
// and logs nothing. Pausing cancels future pending entries while resuming cancels none, and both
// are logged with today.
RecurringList set_recurring_active(db::Db& db, std::string_view id, bool active, Date today) {
  {
    const std::string day = dates::format_date(today);
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    const RecurringRule rule = get_recurring(db, family, id);
    const HolidaySet holidays = online::load_holidays(db);
    if (recurring_status(rule.active, rule_running_schedule(rule, holidays), rule.day_rule_spec(), holidays, today) ==
        RecurringStatus::Ended) {
      throw invalid_input("esta recorrência já terminou; edite a data de fim para continuar");
    }
    if (rule.active != active) {
      db.exec(kSetActive, id, active, family);
      if (!active) cancel_future_pending(db, family, id, day);
      log_recurring_event(db, id, active ? "resume" : "pause", day);
    }
    tx.commit();
  }
  return load_recurring_list(db, today);
}

// Refused for a rule already ended, and for one not yet started with no entries, which is to be
// deleted instead.
RecurringList end_recurring(db::Db& db, std::string_view id, Date today) {
  {
    const std::string day = dates::format_date(today);
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    const RecurringRule rule = get_recurring(db, family, id);
    const HolidaySet holidays = online::load_holidays(db);
    const RuleSchedule running = rule_running_schedule(rule, holidays);
    if (recurring_status(rule.active, running, rule.day_rule_spec(), holidays, today) == RecurringStatus::Ended) {
      throw invalid_input("esta recorrência já terminou");
    }
    // A rule that delete_recurring keeps (it has entries) is always one that can be ended, and
    // so is one whose first payment lands or is due by today, whatever day off moves it.
    const bool first_by_today = first_occurrence_by(running, rule.day_rule_spec(), holidays, today);
    if (!first_by_today && count_generated(db, rule.id, day) == 0) {
      throw invalid_input("esta recorrência ainda não começou; exclua-a se não for usar");
    }
    // Ended as an end date of today ends it: every occurrence due by today stays, its payment
    // too when a day off moves it past today, and nothing due later is paid. That holds for a
    // rule whose start was moved to a later day too: its end then comes before its typed start,
    // and nothing of the new schedule is paid. Only a first payment that a day off moved back to
    // today or before, ahead of the typed start, ends the rule on that start, which holds that
    // payment and nothing after it.
    const Date end = first_by_today ? std::max(today, parse_schedule_date(rule.start_date)) : today;
    // The statement also clears any occurrence count, so the end date alone now bounds the rule.
    db.exec(kEndRule, id, dates::format_date(end), family);
    // The pending entries after today that the ended rule still holds stay linked; the others
    // are cancelled and unlinked, and the ended rule never makes their dates again.
    (void)cancel_pending_not_held(db, family, get_recurring(db, family, id), day, kPendingAfter);
    // The end is logged with today even when the stored end is the later typed start.
    log_recurring_event(db, id, "end", day);
    tx.commit();
  }
  return load_recurring_list(db, today);
}

// Only a rule with nothing counted by count_generated for today can be deleted; its future pending
// entries are cancelled and unlinked before the row is removed, so none keeps pointing at it.
RecurringList delete_recurring(db::Db& db, std::string_view id, Date today) {
  {
    const std::string day = dates::format_date(today);
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    const RecurringRule rule = get_recurring(db, family, id);
    if (count_generated(db, rule.id, day) > 0) {
      throw invalid_input("esta recorrência já gerou lançamentos; encerre-a para parar de gerar (o histórico fica)");
    }
    cancel_future_pending(db, family, id, day);
    db.exec(kDeleteRule, id, family);
    tx.commit();
  }
  return load_recurring_list(db, today);
}

}  // namespace valmora::services::recurring
