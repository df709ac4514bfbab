/*
 * Changes the state of single entries (cancel, reconcile), confirms or cancels overdue planned
 * entries in bulk, and sums a period's confirmed income and expense. `cancel_transaction` and
 * `set_transaction_reconciled` load the entry first through `load_transaction`, which raises the
 * not-found error, then write with an UPDATE scoped to the current family and load the entry again
 * to answer. `settle_pending` checks every id against `load_overdue_pending` and writes inside one
 * `db::Transaction`. It commits only after every id has passed.
 */
#include "core/src/services/transactions/states.h"

#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "core/src/money/money.h"
#include "core/src/services/accounts/balances.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/transactions/queries.h"

namespace valmora::services::transactions {
namespace {

// Stamps `updated_at` as UTC ISO text with milliseconds, the same form every statement here uses.
constexpr auto kCancel = R"sql(
UPDATE transactions SET status = 'cancelled', updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND family_id = ?2)sql";

// When ?1 is false the CASE has no ELSE and yields NULL, which clears the stamp; when true,
// COALESCE keeps a stamp already set.
constexpr auto kReconcile = R"sql(
UPDATE transactions
SET reconciled_at = CASE WHEN ?1 THEN COALESCE(reconciled_at, strftime('%Y-%m-%dT%H:%M:%fZ', 'now')) END,
    updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?2 AND family_id = ?3)sql";

// Both sums in one pass over the period (served by the index on family and date).
constexpr auto kSummary = R"sql(
SELECT COALESCE(SUM(CASE WHEN type = 'income' THEN amount END), 0),
       COALESCE(SUM(CASE WHEN type = 'expense' THEN amount END), 0)
FROM transactions
WHERE family_id = ?1 AND date BETWEEN ?2 AND ?3 AND status = 'confirmed' AND type IN ('income', 'expense'))sql";

// Checks the entry's account and its destination; a NULL destination matches no row, so an entry
// with one account is checked on that account only.
constexpr auto kArchivedAccountOf = R"sql(
SELECT name FROM accounts WHERE id IN (?1, ?2) AND family_id = ?3 AND active = 0)sql";

// The `status = 'pending'` guard makes the UPDATE a no-op for an entry that has already left the
// pending state.
constexpr auto kSettle = R"sql(
UPDATE transactions SET status = ?1, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?2 AND family_id = ?3 AND status = 'pending')sql";

}  // namespace

// The refusals come before the cancelled check, so a card purchase that is already cancelled is
// still refused.
TransactionView cancel_transaction(db::Db& db, std::string_view id) {
  const TransactionView stored = load_transaction(db, id);
  if (stored.type == TransactionType::Investment || stored.type == TransactionType::Redemption) {
    throw invalid_input("aplicação e resgate são desfeitos pela tela de Investimentos");
  }
  if (stored.type == TransactionType::CardPayment) throw invalid_input("pagamento de fatura é desfeito pela tela do cartão");
  if (stored.type == TransactionType::Expense && stored.credit_card_id) {
    throw invalid_input("compra no cartão é cancelada pela tela do cartão");
  }
  // An entry that is already cancelled is answered without a write, so its `updated_at` stays the
  // same.
  if (stored.status == TransactionStatus::Cancelled) return stored;
  db.exec(kCancel, id, current_family_id(db));
  return load_transaction(db, id);
}

TransactionView set_transaction_reconciled(db::Db& db, std::string_view id, bool reconciled) {
  const TransactionView stored = load_transaction(db, id);
  // Only a cancelled entry is refused; a pending one can be reconciled.
  if (stored.status == TransactionStatus::Cancelled) throw invalid_input("lançamento cancelado não é conferido");
  db.exec(kReconcile, reconciled, id, current_family_id(db));
  return load_transaction(db, id);
}

TransactionSummary transaction_summary(db::Db& db, std::string_view from, std::string_view to) {
  // The range is checked before the family lookup, so a reversed range gets its own message even
  // without a family.
  check_date_range(from, to);
  const std::string family = current_family_id(db);
  TransactionSummary s;
  // The tests show that two incomes of max/2+1 end in "soma monetária excedeu o limite" instead of
  // a wrapped total.
  accounts::with_sum_overflow_check([&] {
    db.query(
        kSummary,
        [&](const db::Row& r) {
          s.income = r.int64(0);
          s.expense = r.int64(1);
        },
        family, from, to);
  });
  // The expense is a sum of positive amounts: its negation cannot overflow.
  s.net = money::add_money(s.income, -s.expense);
  return s;
}

std::int64_t settle_pending(db::Db& db, const std::vector<std::string>& ids, std::string_view today,
                            SettleAction action) {
  // The empty list is refused before `today` is read, so no ids and a bad date give the empty-list
  // message.
  if (ids.empty()) throw invalid_input("escolha ao menos um lançamento");
  // This call also checks the format of `today`, and it is the only source of the entries that may
  // be settled.
  const std::vector<TransactionView> overdue = load_overdue_pending(db, today);
  // The keys are views into the strings of `overdue`, which lives until the function returns.
  std::unordered_map<std::string_view, const TransactionView*> by_id;
  by_id.reserve(overdue.size());
  for (const auto& v : overdue) by_id.emplace(v.id, &v);

  db::Transaction tx(db);
  const std::string family = current_family_id(db);
  std::unordered_set<std::string_view> done;
  const std::string_view new_status =
      to_text(action == SettleAction::Confirm ? TransactionStatus::Confirmed : TransactionStatus::Cancelled);
  for (const auto& id : ids) {
    auto it = by_id.find(id);
    // A throw here leaves `tx` uncommitted, so the updates of the ids before it are not committed
    // either.
    if (it == by_id.end()) throw invalid_input("um dos lançamentos escolhidos não é mais um previsto vencido");
    // A repeated id is skipped: {p1, p2, p1} changes two entries.
    if (!done.insert(id).second) continue;
    const TransactionView& entry = *it->second;
    // Only confirming checks for archived accounts; cancelling is allowed on them.
    if (action == SettleAction::Confirm) {
      auto archived = db.query_one(
          kArchivedAccountOf, [](const db::Row& r) { return r.text(0); }, entry.account_id,
          entry.destination_account_id, family);
      if (archived) {
        throw invalid_input(fmt::format("{} é da conta {}, que está inativa", entry.description, *archived));
      }
    }
    db.exec(kSettle, new_status, id, family);
  }
  tx.commit();
  // Counts distinct ids, which is also the number of rows changed, since every id was pending when
  // it was read.
  return static_cast<std::int64_t>(done.size());
}

}  // namespace valmora::services::transactions
