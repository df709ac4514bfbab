/*
 * Records installment payments, lists their history and settles a liability. A payment first
 * checks its date and amount outside any transaction. Inside one transaction it loads the
 * liability and refuses archived, fully paid or overpaying input. When money leaves an account, it
 * adds a confirmed expense to that account. It then advances the paid count and balance and writes
 * an audit_log 'payment' entry. liability_payment_history reads those entries back from their JSON
 * payload. Settling zeroes the balance, archives the debt and logs the balance it had.
 */
#include "core/src/services/liabilities/payments.h"

#include <fmt/format.h>

#include "core/src/dates/dates.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/transactions/writing.h"

namespace valmora::services::liabilities {
namespace {

// Parameter 3 is the new paid count and 4 is the balance after the payment.
constexpr auto kApplyPayment = R"sql(
UPDATE liabilities SET paid_installments = ?3, current_balance = ?4, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND family_id = ?2)sql";

// The members with a null value in the second object are left out by the merge patch.
constexpr auto kInsertPaymentEntry = R"sql(
INSERT INTO audit_log (entity, entity_id, action, payload)
VALUES ('liability', ?1, 'payment',
        json_patch(json_object('amount', ?2, 'date', ?3, 'installment', ?4, 'balanceAfter', ?5),
                   json_object('accountId', ?6, 'paidAmount', ?7, 'transactionId', ?8))))sql";

// Newest entries come first by audit id. The LEFT JOIN keeps payments made without an account, and
// those of an account outside the family, with a null account name.
constexpr auto kPaymentHistory = R"sql(
SELECT json_extract(e.payload, '$.date'), json_extract(e.payload, '$.amount'),
       json_extract(e.payload, '$.installment'), json_extract(e.payload, '$.balanceAfter'), e.created_at, a.name,
       json_extract(e.payload, '$.paidAmount')
FROM audit_log e
LEFT JOIN accounts a ON a.id = json_extract(e.payload, '$.accountId') AND a.family_id = ?2
WHERE e.entity = 'liability' AND e.entity_id = ?1 AND e.action = 'payment'
ORDER BY e.id DESC)sql";

// Setting active to 0 archives the debt together with zeroing it. Later payments are then refused
// by the archived check.
constexpr auto kSettle = R"sql(
UPDATE liabilities SET current_balance = 0, active = 0, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND family_id = ?2)sql";

constexpr auto kInsertSettleEntry = R"sql(
INSERT INTO audit_log (entity, entity_id, action, payload)
VALUES ('liability', ?1, 'settle', json_object('previousBalance', ?2)))sql";

}  // namespace

LiabilityList register_liability_payment(db::Db& db, std::string_view id, const LiabilityPaymentInput& in,
                                         std::string_view today) {
  (void)liability_today(today);
  // Date and amount are checked before the transaction opens, so bad input never reaches the
  // database.
  const std::string date = dates::parse_date_field(in.date, "a data do pagamento");
  if (in.amount <= 0) throw invalid_input("o valor do pagamento deve ser maior que zero");

  db::Transaction tx(db);
  const std::string family = current_family_id(db);
  const Liability l = get_liability(db, family, id);
  if (!l.active) throw invalid_input("esta dívida está arquivada; reative-a para registrar um pagamento");
  // Only a liability with a known total can be fully paid. Without one, payments continue until
  // the balance runs out.
  if (l.total_installments && l.paid_installments >= *l.total_installments) {
    throw invalid_input("todas as parcelas desta dívida já foram pagas");
  }
  // A payment equal to the balance is allowed and leaves 0. Example: 5000 owed and 5000 paid gives
  // a balance_after of 0, with the debt still active.
  if (in.amount > l.current_balance) throw invalid_input("o pagamento não pode ser maior que o saldo devedor");
  // Each payment counts as exactly one installment, whatever its amount.
  const std::int64_t installment = l.paid_installments + 1;
  const std::int64_t balance_after = l.current_balance - in.amount;

  const auto account = trimmed_id(in.account_id);
  std::optional<std::int64_t> paid_amount;
  std::optional<std::string> transaction_id;
  // Without an account, paid_amount and transaction_id stay empty and are left out of the payload.
  if (!account) {
    if (in.paid_amount && *in.paid_amount != in.amount) {
      throw invalid_input("o valor pago só é usado quando o pagamento sai de uma conta");
    }
  } else {
    // The paid amount defaults to the reduction and may exceed it. Example: a reduction of 1000
    // with 1200 paid lowers the balance by 1000 and records a 1200 expense.
    paid_amount = in.paid_amount.value_or(in.amount);
    if (*paid_amount < in.amount) throw invalid_input("o valor pago não pode ser menor que a redução do saldo devedor");
    const auto category = trimmed_id(in.category_id);
    if (!category) throw invalid_input("escolha a categoria do lançamento na conta");
    transactions::TransactionInput entry;
    entry.type = transactions::TransactionType::Expense;
    entry.status = transactions::TransactionStatus::Confirmed;
    // Example: a debt named Carro with 2 paid of 12 gets "Carro — parcela 3/12". Without a total
    // it gets just "Carro — parcela 3".
    entry.description = l.total_installments
                            ? fmt::format("{} — parcela {}/{}", l.name, installment, *l.total_installments)
                            : fmt::format("{} — parcela {}", l.name, installment);
    entry.amount = *paid_amount;
    entry.date = date;
    entry.account_id = *account;
    entry.category_id = category;
    entry.responsible_user_id = l.responsible_user_id;
    transaction_id = transactions::insert_transaction(db, family, entry);
  }

  // The expense, the liability update and the audit entry are committed together only at
  // tx.commit.
  db.exec(kApplyPayment, l.id, family, installment, balance_after);
  db.exec(kInsertPaymentEntry, l.id, in.amount, date, installment, balance_after, account, paid_amount, transaction_id);
  tx.commit();
  return load_liabilities(db, today);
}

std::vector<LiabilityPaymentView> liability_payment_history(db::Db& db, std::string_view id) {
  const std::string family = current_family_id(db);
  // Loading the liability makes an unknown id or another family's id fail before the history query
  // runs.
  const Liability l = get_liability(db, family, id);
  std::vector<LiabilityPaymentView> out;
  db.query(
      kPaymentHistory,
      [&](const db::Row& row) {
        LiabilityPaymentView p;
        p.date = row.text(0);
        p.amount = row.int64(1);
        p.installment = row.int64(2);
        p.balance_after = row.int64(3);
        p.recorded_at = row.text(4);
        p.account_name = row.opt_text(5);
        p.paid_amount = row.opt_int64(6);
        out.push_back(std::move(p));
      },
      l.id, family);
  return out;
}

LiabilityList settle_liability(db::Db& db, std::string_view id, std::string_view today) {
  (void)liability_today(today);
  db::Transaction tx(db);
  const std::string family = current_family_id(db);
  // Settling does not check whether the debt is already archived or already at zero.
  const Liability l = get_liability(db, family, id);
  db.exec(kSettle, l.id, family);
  // The balance read before the update is what gets logged as previousBalance.
  db.exec(kInsertSettleEntry, l.id, l.current_balance);
  tx.commit();
  return load_liabilities(db, today);
}

}  // namespace valmora::services::liabilities
