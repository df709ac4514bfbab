/*
 * Runs the purchase commands. Each one validates the input date, does its checks and writes inside
 * one db::Transaction, synchronises the card where installments change, commits, and only then
 * reads the card detail it returns. Validation and row writing come from purchases.cpp
 * (insert_card_purchase, load_card_purchase, check_purchase_category). The update and cancel
 * commands read the stored purchase first, and any refusal they throw before commit leaves the
 * tables unchanged.
 */
#include "core/src/services/cards/purchase_commands.h"

#include <fmt/format.h>

#include "core/src/dates/clock.h"
#include "core/src/services/cards/sync.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/transactions/validation.h"
#include "core/src/services/transactions/writing.h"

namespace valmora::services::cards {
namespace {

// The changes carry no amount, so the stored amount is read here; the split parts are checked
// against it.
constexpr auto kPurchaseAmount = "SELECT amount FROM transactions WHERE id = ?1";

// The categories of the current split parts, read so they can be passed as kept categories.
constexpr auto kSplitCategories = "SELECT category_id FROM transaction_splits WHERE transaction_id = ?1 ORDER BY position";

// Only descriptive columns are set; amount, date and installments keep their values.
constexpr auto kUpdatePurchase = R"sql(
UPDATE transactions
SET description = ?1, category_id = ?2, responsible_user_id = ?3, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?4)sql";

// The earliest invoice holding an installment of the purchase that is paid, or whose invoice is.
constexpr auto kFirstPaidPart = R"sql(
SELECT v.reference_month
FROM installments i
JOIN invoices v ON v.id = i.invoice_id
LEFT JOIN transactions p ON p.id = v.payment_transaction_id AND p.status <> 'cancelled'
WHERE i.transaction_id = ?1 AND (i.status = 'paid' OR p.id IS NOT NULL)
ORDER BY v.reference_month
LIMIT 1)sql";

// Whether a refund credit of the purchase, or a part of it carried to another invoice, still
// lowers an invoice.
constexpr auto kRefundStillCredited = R"sql(
WITH RECURSIVE tree(id, credit_amount) AS (
  SELECT id, credit_amount FROM card_credits
  WHERE transaction_id = ?1 AND kind = 'refund' AND status = 'active'
  UNION ALL
  SELECT c.id, c.credit_amount FROM card_credits c JOIN tree t ON c.parent_id = t.id
  WHERE c.status = 'active'
)
SELECT EXISTS (SELECT 1 FROM tree WHERE credit_amount > 0))sql";

constexpr auto kCancelPurchase = R"sql(
UPDATE transactions SET status = 'cancelled', updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?1)sql";

constexpr auto kCancelInstallments = R"sql(
UPDATE installments SET status = 'cancelled', updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE transaction_id = ?1)sql";

}  // namespace

CreatedPurchase create_card_purchase(db::Db& db, const PurchaseInput& input, std::string_view today) {
  (void)dates::parse_today(today);
  CreatedPurchase created;
  std::string card_id;
  {
    // The insert and the sync share this transaction, so a refusal from either one leaves no
    // purchase, installment or invoice behind.
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    created.transaction_id = insert_card_purchase(db, family, input);
    card_id = input.credit_card_id;
    sync_after_change(db, family, card_id, today);
    tx.commit();
  }
  // The detail is read after the transaction closes, so it reflects the committed state.
  created.detail = load_card_detail(db, card_id, today);
  // over_limit is copied from the card summary of the detail, which already includes the new
  // purchase.
  created.over_limit = created.detail.card.over_limit;
  return created;
}

CardDetail update_card_purchase(db::Db& db, std::string_view purchase_id, const PurchaseChanges& changes,
                                std::string_view today) {
  (void)dates::parse_today(today);
  std::string card_id;
  {
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    // The lookup is scoped to the family and throws "compra no cartão não encontrada" before
    // anything is written.
    const StoredPurchase stored = load_card_purchase(db, family, purchase_id);
    card_id = stored.credit_card_id;
    if (stored.status == "cancelled") throw invalid_input("compra cancelada não pode ser editada");
    const std::string description = validate_description(changes.description);
    const std::int64_t amount = db.query_int(kPurchaseAmount, purchase_id).value_or(0);
    // The stored category and the split categories count as kept, so a category archived after the
    // purchase can still be used for it.
    std::vector<std::string> used;
    if (stored.category_id) used.push_back(*stored.category_id);
    db.query(kSplitCategories, [&](const db::Row& r) { used.push_back(r.text(0)); }, purchase_id);
    const PurchaseCategory category =
        check_purchase_category(db, family, changes.category_id, changes.splits, amount, used);
    // A blank or absent responsible member clears the column, because the update always writes
    // this value.
    const std::optional<std::string> responsible = trim_optional_text(changes.responsible_user_id);
    if (responsible) transactions::check_family_member(db, family, *responsible);
    // Tags are replaced as a whole; an empty list removes every tag of the purchase.
    const std::vector<std::string> tags = transactions::check_transaction_tags(db, family, changes.tags);

    transactions::replace_transaction_tags(db, purchase_id, tags);
    db.exec(kUpdatePurchase, description, category.category_id, responsible, purchase_id);
    // Empty splits remove any stored parts, which is how a split purchase returns to a single
    // category.
    transactions::replace_transaction_splits(db, purchase_id, category.splits);
    tx.commit();
  }
  return load_card_detail(db, card_id, today);
}

CardDetail cancel_card_purchase(db::Db& db, std::string_view purchase_id, std::string_view today) {
  (void)dates::parse_today(today);
  std::string card_id;
  {
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    const StoredPurchase stored = load_card_purchase(db, family, purchase_id);
    card_id = stored.credit_card_id;
    // An already cancelled purchase skips every write, but the command still commits and returns
    // the detail.
    if (stored.status != "cancelled") {
      // Gets the earliest paid month, which is named in the refusal message.
      const auto paid_month = db.query_one(kFirstPaidPart, [](const db::Row& r) { return r.text(0); }, purchase_id);
      if (paid_month) {
        throw invalid_input(fmt::format(
            "esta compra tem parcela na fatura de {}, que já está paga; desfaça o pagamento dessa fatura para "
            "cancelar a compra",
            dates::month_label(*paid_month)));
      }
      // This check runs after the paid-invoice check, so a purchase that hits both rules reports
      // the paid invoice.
      if (db.query_int(kRefundStillCredited, purchase_id).value_or(0) != 0) {
        throw invalid_input("esta compra tem estorno com crédito na fatura; desfaça o estorno antes de cancelar a compra");
      }
      db.exec(kCancelPurchase, purchase_id);
      // All installments are cancelled at once; no installment can be paid here because the check
      // above would have refused.
      db.exec(kCancelInstallments, purchase_id);
      // Synchronisation runs after both updates, so it sees the cancelled installments.
      sync_after_change(db, family, card_id, today);
    }
    tx.commit();
  }
  return load_card_detail(db, card_id, today);
}

}  // namespace valmora::services::cards
