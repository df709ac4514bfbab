/*
 * Writes ordinary ledger entries. Validation turns the input into a ValidatedTransaction, one
 * INSERT or UPDATE writes the row, and the split and tag tables are emptied and refilled for that
 * id. insert_transaction relies on its caller's database transaction, while create_transaction and
 * update_transaction each open one and read the view back after it commits. An update loads the
 * stored entry first, refuses the kinds handled elsewhere, and gives the stored view to
 * validation.
 */
#include "core/src/services/transactions/writing.h"

#include "core/src/ids/uuid.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/transactions/queries.h"
#include "core/src/services/transactions/validation.h"

namespace valmora::services::transactions {
namespace {

// The author is written with the row (the session's user, as the author trigger would write it
// afterwards): the trigger's extra UPDATE, and the change checks it sets off, are skipped.
constexpr auto kInsert = R"sql(
INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, destination_account_id,
                          category_id, responsible_user_id, status, notes, created_by, updated_by)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12,
        (SELECT user_id FROM app_session WHERE id = 1), (SELECT user_id FROM app_session WHERE id = 1)))sql";

// The right-hand sides of SET read the row as it was before the update, so `date` is the old date.
// An occurrence dated 2025-03-10 with no recurring_date that moves to 2025-03-12 gets
// recurring_date 2025-03-10, and a later move keeps that value because it is no longer NULL. The
// family_id condition makes an id of another family change nothing.
constexpr auto kUpdate = R"sql(
UPDATE transactions
SET type = ?1, description = ?2, amount = ?3, date = ?4, account_id = ?5, destination_account_id = ?6,
    category_id = ?7, responsible_user_id = ?8, status = ?9, notes = ?10,
    recurring_date = CASE WHEN recurring_id IS NOT NULL AND recurring_date IS NULL AND date <> ?4
                          THEN date ELSE recurring_date END,
    updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?11 AND family_id = ?12)sql";

constexpr auto kDeleteSplits = "DELETE FROM transaction_splits WHERE transaction_id = ?1";
constexpr auto kInsertSplit =
    "INSERT INTO transaction_splits (id, transaction_id, category_id, amount, position) VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr auto kDeleteTags = "DELETE FROM transaction_tags WHERE transaction_id = ?1";
constexpr auto kInsertTag = "INSERT INTO transaction_tags (transaction_id, tag_id) VALUES (?1, ?2)";

// The type checks run before the status check, so a cancelled invoice payment gets the invoice
// message; an expense without a card passes the third check.
void refuse_uneditable(const TransactionView& stored) {
  if (stored.type == TransactionType::CardPayment) throw invalid_input("pagamento de fatura é feito pela tela do cartão");
  if (stored.type == TransactionType::Investment || stored.type == TransactionType::Redemption) {
    throw invalid_input("aplicação e resgate são feitos pela tela de Investimentos");
  }
  if (stored.type == TransactionType::Expense && stored.credit_card_id) {
    throw invalid_input("compra no cartão é editada pela tela do cartão");
  }
  if (stored.status == TransactionStatus::Cancelled) throw invalid_input("lançamento cancelado não pode ser editado");
}

}  // namespace

std::string insert_transaction(db::Db& db, std::string_view family_id, const TransactionInput& in) {
  // nullptr: there is no stored entry, so nothing earlier can be kept.
  const ValidatedTransaction v = validate_transaction_input(db, family_id, in, nullptr);
  std::string id = ids::new_uuid_v7();
  db.exec(kInsert, id, family_id, to_text(v.type), v.description, v.amount, v.date, v.account_id,
          v.destination_account_id, v.category_id, v.responsible_user_id, to_text(v.status), v.notes);
  replace_transaction_splits(db, id, v.splits);
  replace_transaction_tags(db, id, v.tags);
  return id;
}

void replace_transaction_splits(db::Db& db, std::string_view transaction_id, const std::vector<ValidatedSplit>& parts) {
  // Deleting first lets an empty list leave no parts. The statement is prepared only when there is
  // something to insert, and it is reset after each run so it can be bound again.
  db.exec(kDeleteSplits, transaction_id);
  if (parts.empty()) return;
  db::Stmt insert(db, kInsertSplit);
  std::int64_t position = 0;
  for (const auto& part : parts) {
    insert.bind_all(ids::new_uuid_v7(), transaction_id, part.category_id, part.amount, ++position);
    insert.run();
    insert.reset();
  }
}

void replace_transaction_tags(db::Db& db, std::string_view transaction_id, const std::vector<std::string>& tag_ids) {
  db.exec(kDeleteTags, transaction_id);
  if (tag_ids.empty()) return;
  db::Stmt insert(db, kInsertTag);
  for (const auto& tag : tag_ids) {
    insert.bind_all(transaction_id, tag);
    insert.run();
    insert.reset();
  }
}

TransactionView create_transaction(db::Db& db, const TransactionInput& in) {
  std::string id;
  {
    // Leaving this block without commit undoes every write, so a validation throw writes nothing.
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    id = insert_transaction(db, family, in);
    tx.commit();
  }
  return load_transaction(db, id);
}

TransactionView update_transaction(db::Db& db, std::string_view id, const TransactionInput& in) {
  {
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    // An unknown id throws NotFound ("lançamento não encontrado") here, before any refusal or
    // input check.
    const TransactionView stored = load_transaction(db, id);
    refuse_uneditable(stored);
    // With the stored view, an edit may keep an archived account or category the entry already
    // had, which a new insert refuses.
    const ValidatedTransaction v = validate_transaction_input(db, family, in, &stored);
    db.exec(kUpdate, to_text(v.type), v.description, v.amount, v.date, v.account_id, v.destination_account_id,
            v.category_id, v.responsible_user_id, to_text(v.status), v.notes, id, family);
    replace_transaction_splits(db, id, v.splits);
    replace_transaction_tags(db, id, v.tags);
    tx.commit();
  }
  return load_transaction(db, id);
}

}  // namespace valmora::services::transactions
