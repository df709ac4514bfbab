/*
 * Pays an invoice or reverses its payment, each in one database transaction that ends with the
 * card's synchronisation; the card detail is read after the commit. Undo reads the invoice's live
 * carry-overs out and runs every refusal check before any write, so a refusal leaves nothing half
 * done. It then cancels the carry-overs and their charge entries with those entries' installments,
 * cancels and unlinks the payment entry, and sets the invoice's paid installments and paid
 * incoming carry-overs back to pending.
 */
#include "core/src/services/cards/payment_commands.h"

#include <fmt/format.h>

#include "core/src/dates/clock.h"
#include "core/src/services/cards/sync.h"
#include "core/src/services/common/family_scope.h"

namespace valmora::services::cards {
namespace {

// target_paid is true only when the receiving invoice's payment entry exists and is not cancelled.
// Rows come in target month order, so the first paid target found is the earliest.
constexpr auto kCarryoversOut = R"sql(
SELECT o.id, o.charges_transaction_id, t.reference_month, p.id IS NOT NULL
FROM invoice_carryovers o
JOIN invoices t ON t.id = o.to_invoice_id
LEFT JOIN transactions p ON p.id = t.payment_transaction_id AND p.status <> 'cancelled'
WHERE o.from_invoice_id = ?1 AND o.status <> 'cancelled'
ORDER BY t.reference_month)sql";

constexpr auto kCancelCarryover = R"sql(
UPDATE invoice_carryovers SET status = 'cancelled', updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1)sql";

constexpr auto kCancelEntry = R"sql(
UPDATE transactions SET status = 'cancelled', updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?1)sql";

constexpr auto kCancelEntryInstallments = R"sql(
UPDATE installments SET status = 'cancelled', updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE transaction_id = ?1)sql";

constexpr auto kUnlinkPayment = R"sql(
UPDATE invoices SET payment_transaction_id = NULL, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1)sql";

// Only paid installments go back to pending; cancelled ones stay cancelled.
constexpr auto kReopenInstallments = R"sql(
UPDATE installments SET status = 'pending', updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE invoice_id = ?1 AND status = 'paid')sql";

constexpr auto kReopenCarryoversIn = R"sql(
UPDATE invoice_carryovers SET status = 'pending', updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE to_invoice_id = ?1 AND status = 'paid')sql";

// A refund of the payment's interest-and-IOF expense that is still in force (its credit may be
// used up already): the charge it refers to cannot be cancelled under it.
constexpr auto kChargesRefunded = R"sql(
SELECT t.description FROM card_credits c JOIN transactions t ON t.id = c.transaction_id
WHERE c.transaction_id = ?1 AND c.kind = 'refund' AND c.status = 'active'
LIMIT 1)sql";

// charges_id is empty when a carry-over has no charge entry of its own.
struct CarryoverOut {
  std::string id;
  std::optional<std::string> charges_id;
  std::string target_month;
  bool target_paid = false;
};

}  // namespace

CardDetail pay_invoice(db::Db& db, std::string_view invoice_id, const PaymentInput& input, std::string_view today) {
  (void)dates::parse_today(today);
  std::string card_id;
  {
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    // Returns the card id that the synchronisation and the detail read need.
    card_id = apply_invoice_payment(db, family, invoice_id, input, today);
    sync_after_change(db, family, card_id, today);
    tx.commit();
  }
  return load_card_detail(db, card_id, today);
}

CardDetail undo_invoice_payment(db::Db& db, std::string_view invoice_id, std::string_view today) {
  (void)dates::parse_today(today);
  std::string card_id;
  {
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    const LoadedInvoice loaded = load_invoice(db, family, invoice_id, today);
    card_id = loaded.card.id;
    if (!loaded.invoice.payment_transaction_id) throw invalid_input("esta fatura não está paga");
    // Collected in full first, so both refusal loops below see every carry-over before anything is
    // written.
    std::vector<CarryoverOut> carried;
    db.query(
        kCarryoversOut,
        [&](const db::Row& r) { carried.push_back({r.text(0), r.opt_text(1), r.text(2), r.int64(3) != 0}); },
        invoice_id);
    for (const auto& c : carried) {
      if (c.target_paid) {
        throw invalid_input(fmt::format(
            "o restante desta fatura foi para a fatura de {}, que já está paga; desfaça primeiro o pagamento dela",
            dates::month_label(c.target_month)));
      }
    }
    // Only carry-overs that carry charges are checked for an active refund.
    for (const auto& c : carried) {
      if (!c.charges_id) continue;
      const auto refunded = db.query_one(kChargesRefunded, [](const db::Row& r) { return r.text(0); }, *c.charges_id);
      if (refunded) {
        throw invalid_input(fmt::format(
            "os encargos deste pagamento (\"{}\") têm um estorno; desfaça primeiro o estorno para desfazer o "
            "pagamento",
            *refunded));
      }
    }
    // Writes start only after both checks have passed for all carry-overs.
    for (const auto& c : carried) {
      db.exec(kCancelCarryover, c.id);
      if (c.charges_id) {
        db.exec(kCancelEntry, *c.charges_id);
        db.exec(kCancelEntryInstallments, *c.charges_id);
      }
    }
    // The payment entry is cancelled, not deleted, and only then unlinked from the invoice.
    db.exec(kCancelEntry, *loaded.invoice.payment_transaction_id);
    db.exec(kUnlinkPayment, invoice_id);
    db.exec(kReopenInstallments, invoice_id);
    db.exec(kReopenCarryoversIn, invoice_id);
    sync_after_change(db, family, card_id, today);
    tx.commit();
  }
  return load_card_detail(db, card_id, today);
}

}  // namespace valmora::services::cards
