/*
 * Builds the family's liability list and runs the commands that change a liability. Each command
 * first parses `today` through liability_today, so a bad date fails before any write. It then
 * works inside the family from current_family_id and ends by reloading the whole list.
 * load_liabilities reads every row of the family, completes each one with fill_liability_fields
 * and sums the active balances. Create and update validate the input and bind the same twelve
 * values inside one transaction. Archive and reactivate share set_active, and delete is refused
 * while extra amortization rows exist.
 */
#include "core/src/services/liabilities/list.h"

#include <string>

#include "core/src/db/migrations.h"
#include "core/src/ids/uuid.h"
#include "core/src/money/money.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/liabilities/schedule.h"

namespace valmora::services::liabilities {
namespace {

// Parameters 1 and 2 are the new id and the family. bind_values fills 3..14 in the column order
// written here.
constexpr auto kInsertLiability = R"sql(
INSERT INTO liabilities (id, family_id, name, type, original_amount, current_balance, total_installments,
                         paid_installments, interest_rate_monthly_bp, due_day, responsible_user_id, amortization,
                         interest_rate_monthly_ppm, first_due_date)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14))sql";

// The family condition keeps an id from another family from matching any row. ?1 and ?2 are bound
// the same way as in the insert.
constexpr auto kUpdateLiability = R"sql(
UPDATE liabilities SET name = ?3, type = ?4, original_amount = ?5, current_balance = ?6, total_installments = ?7,
       paid_installments = ?8, interest_rate_monthly_bp = ?9, due_day = ?10, responsible_user_id = ?11,
       amortization = ?12, interest_rate_monthly_ppm = ?13, first_due_date = ?14,
       updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND family_id = ?2)sql";

// Whether a liability of the family has extra amortization rows, active or undone: they keep
// their debt, which can then only be archived.
constexpr auto kHasExtras = R"sql(
SELECT EXISTS (SELECT 1 FROM liability_amortizations e JOIN liabilities l ON l.id = e.liability_id
               WHERE e.liability_id = ?1 AND l.family_id = ?2))sql";

// Binds the checked values as parameters 3..14 of the insert and the update.
void bind_values(db::Stmt& s, const LiabilityValues& v) {
  s.bind(3, v.name);
  s.bind(4, to_text(v.type));
  s.bind(5, v.original_amount);
  s.bind(6, v.current_balance);
  s.bind(7, v.total_installments);
  s.bind(8, v.paid_installments);
  s.bind(9, v.rate_bp);
  s.bind(10, v.due_day);
  s.bind(11, v.responsible_user_id);
  s.bind(12, to_text(v.amortization));
  s.bind(13, v.rate_ppm);
  s.bind(14, v.first_due_date);
}

// set_record_active answers false when no row of the family matched, which becomes
// liability_not_found.
LiabilityList set_active(db::Db& db, std::string_view id, std::string_view today, bool active) {
  (void)liability_today(today);
  const std::string family = current_family_id(db);
  if (!db::set_record_active(db, db::RecordTable::Liabilities, family, id, active)) throw liability_not_found();
  return load_liabilities(db, today);
}

}  // namespace

// Example: 2 of 3 installments paid gives progress_installments_bp 6667. Amount progress is the
// share of the original amount already repaid, and it is skipped when nothing was lent. A
// liability with a balance, a due day and an active flag gets its next date from the due day
// first. It then falls through to the schedule, whose first row replaces that date when the row
// has one. Finished or archived liabilities return before the schedule.
void fill_liability_fields(Liability& l, dates::Date today) {
  if (l.total_installments) l.progress_installments_bp = money::ratio_bp(l.paid_installments, *l.total_installments);
  if (l.original_amount != 0) {
    std::int64_t repaid = 0;
    // __builtin_sub_overflow returns true on overflow. In that case the amount progress is left
    // unset instead of wrapping around.
    if (!__builtin_sub_overflow(l.original_amount, l.current_balance, &repaid)) {
      l.progress_amount_bp = money::ratio_bp(repaid, l.original_amount);
    }
  }
  // A liability without a total of installments is never finished, so only its balance and flags
  // decide.
  const bool finished = l.total_installments && l.paid_installments >= *l.total_installments;
  if (l.current_balance > 0 && l.due_day && l.active) {
    if (finished) return;
    l.next_due_date = next_due_on_day(static_cast<std::uint32_t>(*l.due_day), today).to_string();
  } else if (finished || !l.active) {
    return;
  }
  const auto rows = remaining_schedule(l, today);
  // An empty schedule leaves next_installment unset and keeps any date already taken from the due
  // day.
  if (rows.empty()) return;
  l.next_installment = rows.front();
  if (rows.front().due_date) l.next_due_date = rows.front().due_date;
}

LiabilityList load_liabilities(db::Db& db, std::string_view today) {
  // The static string is built on first use only. Its ORDER BY gives the active-first,
  // name-without-case, then id order the list promises.
  static const std::string kQuery =
      std::string(kLiabilityBaseQuery) + " WHERE family_id = ?1 ORDER BY active DESC, name COLLATE NOCASE, id";
  const dates::Date date = liability_today(today);
  const std::string family = current_family_id(db);
  LiabilityList list;
  db.query(
      kQuery, [&](const db::Row& row) { list.liabilities.push_back(read_liability_row(row)); }, family);
  for (auto& l : list.liabilities) fill_liability_fields(l, date);
  // Only active liabilities count toward the total.
  list.active_total_balance = money::sum_money_if(list.liabilities, &Liability::active, &Liability::current_balance);
  return list;
}

LiabilityList create_liability(db::Db& db, const LiabilityInput& in, std::string_view today) {
  (void)liability_today(today);
  db::Transaction tx(db);
  const std::string family = current_family_id(db);
  // Validation runs inside the transaction, after the family is known, so it checks against the
  // same family the insert uses.
  const LiabilityValues v = validate_liability_input(db, family, in);
  db::Stmt s(db, kInsertLiability);
  s.bind(1, ids::new_uuid_v7());
  s.bind(2, family);
  bind_values(s, v);
  s.run();
  tx.commit();
  return load_liabilities(db, today);
}

LiabilityList update_liability(db::Db& db, std::string_view id, const LiabilityInput& in, std::string_view today) {
  (void)liability_today(today);
  db::Transaction tx(db);
  const std::string family = current_family_id(db);
  // Loading the current row first makes an unknown id fail before any write. The loaded id is what
  // gets bound.
  const Liability current = get_liability(db, family, id);
  const LiabilityValues v = validate_liability_input(db, family, in);
  db::Stmt s(db, kUpdateLiability);
  s.bind(1, current.id);
  s.bind(2, family);
  bind_values(s, v);
  s.run();
  tx.commit();
  return load_liabilities(db, today);
}

LiabilityList archive_liability(db::Db& db, std::string_view id, std::string_view today) {
  return set_active(db, id, today, false);
}

LiabilityList reactivate_liability(db::Db& db, std::string_view id, std::string_view today) {
  return set_active(db, id, today, true);
}

LiabilityList delete_liability(db::Db& db, std::string_view id, std::string_view today) {
  (void)liability_today(today);
  const std::string family = current_family_id(db);
  // A query that returns no value counts as having no extras. Both active and undone rows block
  // the delete.
  if (db.query_int(kHasExtras, id, family).value_or(0) != 0) {
    throw invalid_input("esta dívida tem amortização extra registrada e não pode ser excluída: arquive-a");
  }
  if (!db::delete_record(db, db::RecordTable::Liabilities, family, id)) throw liability_not_found();
  return load_liabilities(db, today);
}

}  // namespace valmora::services::liabilities
