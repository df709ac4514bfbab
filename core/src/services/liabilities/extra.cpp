/*
 * Handles extra payments on a debt that has a SAC or Price table. extra_amortization_effect
 * compares the remaining schedule with one rebuilt on the lower balance, either keeping the
 * installment count or shortening it. simulate_extra_amortization shows that effect without
 * writing. amortize_liability writes it in one transaction as a liability_amortizations row
 * holding the balance and term it found, plus an optional expense on an account.
 * undo_extra_amortization reverses only the newest active row of a debt, restoring the recorded
 * term and cancelling the row and its expense, so several extras are undone newest first.
 */
#include "core/src/services/liabilities/extra.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/src/ids/uuid.h"
#include "core/src/money/money.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/liabilities/records.h"
#include "core/src/services/liabilities/schedule.h"
#include "core/src/services/transactions/writing.h"

namespace valmora::services::liabilities {
namespace {

// balance_before and installments_before keep the state the payment found, and the undo restores
// it.
constexpr auto kInsertExtra = R"sql(
INSERT INTO liability_amortizations (id, liability_id, date, amount, mode, balance_before, installments_before,
                                     interest_saved, transaction_id)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9))sql";

// Lowers the balance by the paid amount (?3) and sets the new term (?4); the family filter leaves
// other families' debts untouched.
constexpr auto kApplyExtra = R"sql(
UPDATE liabilities SET current_balance = current_balance - ?3, total_installments = ?4,
       updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND family_id = ?2)sql";

// With the debt's state: archived or not, and whether a settlement is recorded for it.
constexpr auto kFindExtra = R"sql(
SELECT e.liability_id, e.amount, e.installments_before, e.transaction_id, e.status, l.active,
       EXISTS (SELECT 1 FROM audit_log a WHERE a.entity = 'liability' AND a.entity_id = l.id AND a.action = 'settle')
FROM liability_amortizations e JOIN liabilities l ON l.id = e.liability_id
WHERE e.id = ?1 AND l.family_id = ?2)sql";

// The last one entered, whatever its date or the clock's when it was entered: each row recorded
// the term it found, which is the term left by the rows entered before it, so they come off in the
// reverse order of entry, which is the order the rows were written (no row is ever deleted).
constexpr auto kLatestActiveExtra = R"sql(
SELECT id FROM liability_amortizations WHERE liability_id = ?1 AND status = 'active'
ORDER BY rowid DESC LIMIT 1)sql";

// The term comes back to what the extra payment found, never below the installments paid since.
constexpr auto kRevertExtra = R"sql(
UPDATE liabilities SET current_balance = current_balance + ?3,
       total_installments = CASE WHEN ?4 IS NULL THEN NULL ELSE max(?4, paid_installments) END,
       updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND family_id = ?2)sql";

// Rows are marked cancelled and never deleted, so rowid order keeps matching the order of entry.
constexpr auto kCancelExtra = "UPDATE liability_amortizations SET status = 'cancelled' WHERE id = ?1";

// Cancels the account expense posted with the payment, scoped to the family.
constexpr auto kCancelEntry = R"sql(
UPDATE transactions SET status = 'cancelled', updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND family_id = ?2)sql";

// Total interest over a schedule's rows.
std::int64_t sum_interest(const std::vector<ScheduleRow>& rows) {
  return money::sum_money(rows, &ScheduleRow::interest);
}

// The installments left after lowering the balance to `rest` while keeping the first installment
// (Price) or the amortization per installment (SAC) of `first`; never more than `left`.
std::int64_t shortened_count(Amortization kind, std::int64_t rest, std::int64_t rate_ppm, const ScheduleRow& first,
                             std::int64_t left) {
  // t is the per-installment figure kept fixed: the payment under Price, the amortization under
  // SAC.
  const std::int64_t t = kind == Amortization::Price ? first.payment : first.amortization;
  if (t <= 0) return left;
  const double i = static_cast<double>(rate_ppm) / 1000000.0;
  // Price count from the annuity formula n = −ln(1 − rest·i/t) / ln(1 + i). Example: rest 1000,
  // 10000 ppm (i = 0.01), t 100 gives interest 10; then −ln(0.9) ≈ 0.10536 and ln(1.01) ≈ 0.00995,
  // so n ≈ 10.59, which rounds up to 11 and is capped at left.
  if (kind == Amortization::Price && i != 0.0) {
    const double interest = static_cast<double>(rest) * i;
    // If one month's interest on the new balance already takes the whole payment, the balance
    // never shrinks, so the count stays at left.
    if (interest >= static_cast<double>(t)) return left;
    // The small offset keeps an exact whole number of months from rounding up to one more.
    const double u = std::ceil(-1e-6 - std::log(1.0 - interest / static_cast<double>(t)) / std::log(1.0 + i));
    return std::min(left, round_saturating(std::max(u, 1.0)));
  }
  // SAC, or Price at zero interest: the integer ceiling of rest / t. For example, rest 1000 and t
  // 300 give (1000 + 299) / 300 = 4.
  return std::min(left, (rest + t - 1) / t);
}

}  // namespace

// Any mode other than Term is stored as installment.
std::string_view to_text(ExtraMode mode) { return mode == ExtraMode::Term ? "term" : "installment"; }

ExtraSimulation extra_amortization_effect(const Liability& l, std::int64_t amount, ExtraMode mode, dates::Date today) {
  // Checks run before any schedule is built: a table system, a term and a rate, a positive amount,
  // then an amount below the balance, since paying the whole balance is a settlement, not an
  // extra.
  if (l.amortization == Amortization::None) {
    throw invalid_input("esta dívida não tem tabela SAC ou Price: edite e escolha o sistema de amortização");
  }
  if (!l.total_installments || !l.interest_rate_monthly_ppm) {
    throw invalid_input("informe o total de parcelas e os juros ao mês para usar a tabela");
  }
  if (amount <= 0) throw invalid_input("o valor da amortização deve ser maior que zero");
  if (amount >= l.current_balance) throw invalid_input("o valor quita a dívida inteira: use Quitar");
  const std::int64_t rest = l.current_balance - amount;
  const auto before = remaining_schedule(l, today);
  // An empty remaining schedule is refused because the comparison below reads before.front() and
  // before.back().
  if (before.empty()) throw invalid_input("não há parcelas a pagar nesta dívida");

  const std::int64_t paid = l.paid_installments;
  // left is the installments still owed: a total of 60 with 10 paid gives 50.
  const std::int64_t left = *l.total_installments - paid;
  // Installment mode keeps the count and lowers the payment; Term mode keeps the payment (or the
  // amortization) and shortens the count.
  const std::int64_t count =
      mode == ExtraMode::Installment
          ? left
          : shortened_count(l.amortization, rest, *l.interest_rate_monthly_ppm, before.front(), left);
  // The lower balance over the new count, on the contract's own due dates.
  const auto after = build_liability_schedule(l, rest, count, today);

  ExtraSimulation s;
  s.interest_before = sum_interest(before);
  s.interest_after = sum_interest(after);
  s.interest_saved = s.interest_before - s.interest_after;
  s.installments_before = left;
  s.installments_after = count;
  s.payment_before = before.front().payment;
  // The rebuilt schedule may be empty, in which case its payment reads 0 and its end date stays
  // unset.
  s.payment_after = after.empty() ? 0 : after.front().payment;
  s.end_before = before.back().due_date;
  if (!after.empty()) s.end_after = after.back().due_date;
  // The stored total is paid installments plus the new remaining count: 10 paid + 40 left = 50.
  s.new_total_installments = paid + count;
  return s;
}

ExtraSimulation simulate_extra_amortization(db::Db& db, std::string_view id, std::int64_t amount, ExtraMode mode,
                                            std::string_view today) {
  // Read only, with no transaction and no write, so the same effect can be shown before the user
  // confirms.
  const dates::Date date = liability_today(today);
  const std::string family = current_family_id(db);
  return extra_amortization_effect(get_liability(db, family, id), amount, mode, date);
}

LiabilityList amortize_liability(db::Db& db, std::string_view id, const ExtraInput& in, std::string_view today) {
  const dates::Date now = liability_today(today);
  // The payment date is checked before the transaction opens; the effect itself is computed from
  // today, not from this date.
  const std::string date = dates::parse_date_field(in.date, "a data da amortização");

  // All reads and writes below share this transaction, and a throw before commit leaves nothing
  // written.
  db::Transaction tx(db);
  const std::string family = current_family_id(db);
  const Liability l = get_liability(db, family, id);
  if (!l.active) throw invalid_input("esta dívida está arquivada; reative-a para amortizar");
  const ExtraSimulation effect = extra_amortization_effect(l, in.amount, in.mode, now);

  std::optional<std::string> transaction_id;
  // An expense is posted only when an account is given, and then a category is required. Without
  // an account, transaction_id stays absent and the row stores null.
  if (const auto account = trimmed_id(in.account_id)) {
    const auto category = trimmed_id(in.category_id);
    if (!category) throw invalid_input("escolha a categoria do lançamento na conta");
    transactions::TransactionInput entry;
    entry.type = transactions::TransactionType::Expense;
    entry.status = transactions::TransactionStatus::Confirmed;
    entry.description = l.name + " — amortização extra";
    entry.amount = in.amount;
    entry.date = date;
    entry.account_id = *account;
    entry.category_id = category;
    entry.responsible_user_id = l.responsible_user_id;
    transaction_id = transactions::insert_transaction(db, family, entry);
  }

  // The row keeps the balance and total from l, read before kApplyExtra changes them, so the undo
  // can restore them.
  db.exec(kInsertExtra, ids::new_uuid_v7(), l.id, date, in.amount, to_text(in.mode), l.current_balance,
          l.total_installments, effect.interest_saved, transaction_id);
  db.exec(kApplyExtra, l.id, family, in.amount, effect.new_total_installments);
  tx.commit();
  // Answers the refreshed list, read after the commit.
  return load_liabilities(db, today);
}

std::string latest_active_extra(db::Db& db, std::string_view liability_id) {
  auto id = db.query_one(
      kLatestActiveExtra, [](const db::Row& row) { return row.text(0); }, liability_id);
  // A debt with no active row surfaces as a database error rather than NotFound.
  if (!id) throw db_error("Query returned no rows", 0);
  return std::move(*id);
}

LiabilityList undo_extra_amortization(db::Db& db, std::string_view extra_id, std::string_view today) {
  (void)liability_today(today);
  db::Transaction tx(db);
  const std::string family = current_family_id(db);
  // The amortization row, joined with its debt's active flag and with whether a settle entry
  // exists in the audit log.
  struct Extra {
    std::string liability_id;
    std::int64_t amount = 0;
    std::optional<std::int64_t> installments_before;
    std::optional<std::string> transaction_id;
    std::string status;
    bool active = true;
    bool settled = false;
  };
  const auto extra = db.query_one(
      kFindExtra,
      [](const db::Row& row) {
        return Extra{row.text(0),  row.int64(1),        row.opt_int64(2),      row.opt_text(3),
                     row.text(4), row.int64(5) != 0, row.int64(6) != 0};
      },
      extra_id, family);
  // The family filter in kFindExtra makes another family's row read as not found.
  if (!extra) throw not_found("amortização não encontrada");
  // A row that is already cancelled is refused before the newest-row check.
  if (extra->status == "cancelled") throw invalid_input("esta amortização já foi desfeita");
  // Giving the amount back to a hidden debt would leave it owing where nothing shows it.
  if (!extra->active) {
    throw invalid_input(extra->settled ? "esta dívida foi quitada; reative-a antes de desfazer a amortização"
                                       : "esta dívida está arquivada; reative-a antes de desfazer a amortização");
  }
  // Undo goes strictly newest first: an older row is refused while a newer active one exists for
  // the same debt.
  if (latest_active_extra(db, extra->liability_id) != extra_id) {
    throw invalid_input("desfaça antes a amortização mais recente desta dívida");
  }
  // The balance gets the amount back, and the term returns to installments_before but not below
  // the installments paid since.
  db.exec(kRevertExtra, extra->liability_id, family, extra->amount, extra->installments_before);
  db.exec(kCancelExtra, extra_id);
  // The linked expense is cancelled only when one was posted.
  if (extra->transaction_id) db.exec(kCancelEntry, *extra->transaction_id, family);
  tx.commit();
  return load_liabilities(db, today);
}

}  // namespace valmora::services::liabilities
