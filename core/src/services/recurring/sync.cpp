/*
 * Turns the stored recurring rules' due occurrences into ledger entries and lists those not yet
 * turned. sync_recurring runs inside one database transaction. For each active rule with an
 * account or a card, missing_occurrences finds the occurrences with no entry yet, and SyncRun
 * writes each one as a pending transaction or a card purchase, links it back to the rule and
 * collects refusals as skips. missing_occurrences combines the running schedule with the last
 * resumption and the realised rule dates read by generation_state. pending_recurring_occurrences
 * walks the same path without writing, to report occurrences in a date range.
 */
#include "core/src/services/recurring/sync.h"

#include <fmt/format.h>

#include <set>

#include "core/src/dates/clock.h"
#include "core/src/error/app_error.h"
#include "core/src/services/cards/purchases.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/online/holidays.h"
#include "core/src/services/recurring/rules.h"
#include "core/src/services/transactions/types.h"
#include "core/src/services/transactions/writing.h"

namespace valmora::services::recurring {
namespace {

// Account rules get entries up to 30 days ahead of today; card rules stop at today.
constexpr int kAccountHorizonDays = 30;

// The latest resume date of a rule, taken from the audit payloads. MAX compares the YYYY-MM-DD
// text, which follows calendar order, and gives a single NULL row when the rule was never resumed.
constexpr auto kLastResume = R"sql(
SELECT MAX(json_extract(payload, '$.date')) FROM audit_log
WHERE entity = 'recurring' AND entity_id = ?1 AND action = 'resume')sql";

// The key an entry realises: its recurring_date when the occurrence was moved, otherwise its own
// date, matching what link_date writes. Entries of every status count.
constexpr auto kRealisedDates = "SELECT COALESCE(recurring_date, date) FROM transactions WHERE recurring_id = ?1";

constexpr auto kLinkPending =
    "UPDATE transactions SET recurring_id = ?2, recurring_date = ?3, project_id = ?4 WHERE id = ?1";

// Same columns as kLinkPending, with the last three parameters in another order; each call site
// passes them to match.
constexpr auto kLinkPurchase =
    "UPDATE transactions SET recurring_id = ?2, project_id = ?3, recurring_date = ?4 WHERE id = ?1";

constexpr auto kCardActive = "SELECT active FROM credit_cards WHERE id = ?1";

// Only these two error kinds become skips; any other AppError propagates out of sync_recurring.
bool is_refusal(const AppError& e) {
  return e.kind() == ErrorKind::InvalidInput || e.kind() == ErrorKind::NotFound;
}

// Day, month, year for messages: 2025-03-05 gives "05/03/2025".
std::string day_month_year(Date d) { return fmt::format("{:02}/{:02}/{:04}", d.day, d.month, d.year); }

// The rule date when the day rule or the shift moved the occurrence; none on its own day.
std::optional<std::string> link_date(const Occurrence& o) {
  // Leaving recurring_date NULL still realises the occurrence, because the entry's date then
  // equals its rule date.
  if (o.rule_date == o.date) return std::nullopt;
  return dates::format_date(o.rule_date);
}

// Expense, and any value outside the listed cases, falls through to Expense.
transactions::TransactionType entry_type(RecurringType t) {
  switch (t) {
    case RecurringType::Income:
      return transactions::TransactionType::Income;
    case RecurringType::Transfer:
      return transactions::TransactionType::Transfer;
    case RecurringType::Expense:
      break;
  }
  return transactions::TransactionType::Expense;
}

// The reason an account stops an occurrence, or none: a date before its opening balance, then
// the account archived.
std::optional<std::string> account_refusal(const std::optional<std::string>& name,
                                           const std::optional<bool>& active,
                                           const std::optional<std::string>& initial_balance_date, Date date) {
  // The opening balance is checked before the active flag, so a date before it is reported even
  // for an archived account; a missing name prints as empty.
  if (initial_balance_date) {
    const Date opening = parse_schedule_date(*initial_balance_date);
    if (date < opening) {
      return fmt::format("é antes do saldo inicial da conta {} ({})", name.value_or(""), day_month_year(opening));
    }
  }
  if (active && !*active) return fmt::format("a conta {} está inativa", name.value_or(""));
  return std::nullopt;
}

// Carries the database, the family, and the counts and skips across every rule of one sync.
struct SyncRun {
  db::Db& db;
  std::string family;
  RecurringSyncResult result;

  void skip(const RecurringRule& rule, const Occurrence& o, std::string reason) {
    result.skipped.push_back({rule.id, rule.description, dates::format_date(o.date), std::move(reason)});
  }

  // Checks the source account and, for transfers, the destination, then inserts a pending entry
  // and links it. The first refusal found is the one reported.
  void account_occurrence(const RecurringRule& rule, const Occurrence& o) {
    std::optional<std::string> refusal =
        account_refusal(rule.account_name, rule.account_active, rule.account_initial_balance_date, o.date);
    const bool transfer = rule.type == RecurringType::Transfer;
    if (!refusal && transfer) {
      refusal = account_refusal(rule.destination_account_name, rule.destination_account_active,
                                rule.destination_account_initial_balance_date, o.date);
    }
    if (refusal) return skip(rule, o, std::move(*refusal));

    transactions::TransactionInput in;
    in.type = entry_type(rule.type);
    in.description = rule.description;
    in.amount = o.amount;
    in.date = dates::format_date(o.date);
    // Dereferenced without a check; sync_recurring calls this only for rules whose account_id is
    // set.
    in.account_id = *rule.account_id;
    if (transfer) {
      in.destination_account_id = rule.destination_account_id;
    } else if (!rule.category_id.empty()) {
      in.category_id = rule.category_id;
    }
    in.responsible_user_id = rule.responsible_user_id;
    in.status = transactions::TransactionStatus::Pending;
    std::string id;
    try {
      id = transactions::insert_transaction(db, family, in);
    } catch (const AppError& e) {
      if (!is_refusal(e)) throw;
      return skip(rule, o, e.message());
    }
    // Linking runs after the insert in the same transaction, so the rule id and recurring_date are
    // what generation_state later reads back.
    db.exec(kLinkPending, id, rule.id, link_date(o), rule.project_id);
    ++result.generated_pending;
  }

  // Records the occurrence as a one-installment purchase on the rule's card, leaving refusals to
  // the card service, and links the purchase the same way.
  void card_occurrence(const RecurringRule& rule, const Occurrence& o) {
    cards::PurchaseInput in;
    in.credit_card_id = *rule.credit_card_id;
    in.description = rule.description;
    in.amount = o.amount;
    in.date = dates::format_date(o.date);
    in.installments = 1;
    in.category_id = rule.category_id;
    in.responsible_user_id = rule.responsible_user_id;
    std::string id;
    try {
      id = cards::insert_card_purchase(db, family, in);
    } catch (const AppError& e) {
      if (!is_refusal(e)) throw;
      return skip(rule, o, e.message());
    }
    db.exec(kLinkPurchase, id, rule.id, rule.project_id, link_date(o));
    ++result.generated_purchases;
  }
};

}  // namespace

// Collects every realised rule-date key of the rule and the date of its last resumption.
GenerationState generation_state(db::Db& db, std::string_view rule_id) {
  GenerationState state;
  db.query(kRealisedDates, [&](const db::Row& r) { state.realised.insert(r.text(0)); }, rule_id);
  const auto resumed = db.query_one(kLastResume, [](const db::Row& r) { return r.opt_text(0); }, rule_id);
  // The outer optional is the row and the inner one a NULL maximum, so both must hold before
  // parsing.
  if (resumed && *resumed) state.resumed = parse_schedule_date(**resumed);
  return state;
}

std::vector<Occurrence> missing_occurrences(db::Db& db, const RecurringRule& rule, Date up_to,
                                            const HolidaySet& holidays) {
  const RuleSchedule schedule = rule_running_schedule(rule, holidays);
  // Every occurrence of the running schedule happens, the first one even when a shift moved it
  // before the typed start.
  Date from = std::min(parse_schedule_date(rule.start_date),
                       apply_day_rule(schedule.start_date, rule.day_rule_spec(), holidays));
  // A resumption moves the start forward: with a typed start of 10/01 and a resume on 01/06,
  // nothing before 01/06 is generated.
  const GenerationState state = generation_state(db, rule.id);
  if (state.resumed) from = std::max(from, *state.resumed);
  // A window ending before it starts yields nothing.
  if (up_to < from) return {};
  return drop_existing_occurrences(
      occurrences_between(schedule, rule.day_rule_spec(), rule.amount_spec(), rule.amount, from, up_to, holidays),
      state.realised);
}

// Parses the interface's date, computes the account horizon and processes the rules in the order
// load_recurring_rules gives.
RecurringSyncResult sync_recurring(db::Db& db, std::string_view today_text) {
  const Date today = dates::parse_today(today_text);
  Date horizon = dates::add_days(today, kAccountHorizonDays);
  // Keeps the horizon no earlier than today if adding the days gives an earlier date.
  if (horizon < today) horizon = today;

  // Everything written below belongs to this transaction; an exception thrown before commit leaves
  // it uncommitted.
  db::Transaction tx(db);
  SyncRun run{db, current_family_id(db), {}};
  const HolidaySet holidays = online::load_holidays(db);
  for (const RecurringRule& rule : load_recurring_rules(db, run.family)) {
    if (!rule.active) continue;
    const bool on_account = rule.account_id.has_value();
    // A rule with an account is written to the account even if it also names a card; a rule with
    // neither is passed over.
    if (!on_account && !rule.credit_card_id) continue;
    for (const Occurrence& o : missing_occurrences(db, rule, on_account ? horizon : today, holidays)) {
      if (on_account) {
        run.account_occurrence(rule, o);
      } else {
        run.card_occurrence(rule, o);
      }
    }
  }
  tx.commit();
  return std::move(run.result);
}

// Returns the occurrences without entries that land in [from, to], filtering out the rules and
// dates a sync would refuse, but writes nothing.
std::vector<PendingOccurrence> pending_recurring_occurrences(db::Db& db, Date from, Date to) {
  const std::string family = current_family_id(db);
  const HolidaySet holidays = online::load_holidays(db);
  std::vector<PendingOccurrence> out;
  for (const RecurringRule& rule : load_recurring_rules(db, family)) {
    if (!rule.active) continue;
    if (rule.account_id && rule.account_active == false) continue;
    if (rule.destination_account_id && rule.destination_account_active == false) continue;
    if (rule.credit_card_id) {
      // An absent card row gives no value and the rule is kept; only an explicit 0 drops it.
      const auto active = db.query_int(kCardActive, *rule.credit_card_id);
      if (active && *active == 0) continue;
    }
    // Dates before either account's opening balance are left out, as account_refusal would skip
    // them.
    Date lower = from;
    if (rule.account_initial_balance_date) {
      lower = std::max(lower, parse_schedule_date(*rule.account_initial_balance_date));
    }
    if (rule.destination_account_initial_balance_date) {
      lower = std::max(lower, parse_schedule_date(*rule.destination_account_initial_balance_date));
    }
    if (to < from) continue;
    // missing_occurrences starts from the rule's own start, so both ends are filtered here by
    // landed date.
    for (const Occurrence& o : missing_occurrences(db, rule, to, holidays)) {
      if (o.date < lower || to < o.date) continue;
      out.push_back({rule.description, rule.account_id, rule.credit_card_id, rule.destination_account_id, o.amount,
                     o.date, rule.type});
    }
  }
  return out;
}

}  // namespace valmora::services::recurring
