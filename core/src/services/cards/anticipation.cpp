/*
 * Moves chosen pending installments of a card purchase into the invoice that is open today, and
 * can put them back. Each run records the invoice and due date an installment left in its
 * original_* columns, which the put-back restores. An optional discount is recorded as a refund
 * credit flagged as an anticipation. Undo first refuses when an installment would return into an
 * invoice paid since, then reverts the newest such discount. Each operation re-syncs the card
 * before its commit and answers the card's detail read after it.
 */
#include "core/src/services/cards/anticipation.h"

#include <fmt/format.h>

#include "core/src/dates/clock.h"
#include "core/src/ids/uuid.h"
#include "core/src/money/money.h"
#include "core/src/services/cards/invoices.h"
#include "core/src/services/cards/purchases.h"
#include "core/src/services/cards/refunds.h"
#include "core/src/services/cards/sync.h"
#include "core/src/services/common/family_scope.h"

namespace valmora::services::cards {
namespace {

// Finds an installment by purchase and number, with its invoice's reference month; it is none when
// the purchase has no such number.
constexpr auto kInstallmentByNumber = R"sql(
SELECT i.id, i.invoice_id, i.due_date, i.amount, i.status, v.reference_month
FROM installments i JOIN invoices v ON v.id = i.invoice_id
WHERE i.transaction_id = ?1 AND i.installment_number = ?2)sql";

// The current invoice and due date are saved before they are overwritten; kPutBack relies on them.
constexpr auto kMoveInstallment = R"sql(
UPDATE installments
SET original_invoice_id = invoice_id, original_due_date = due_date, invoice_id = ?1, due_date = ?2,
    updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?3)sql";

constexpr auto kInsertDiscount = R"sql(
INSERT INTO card_credits (id, credit_card_id, transaction_id, kind, description, date, amount, changes)
VALUES (?1, ?2, ?3, 'refund', ?4, ?5, ?6, ?7))sql";

// Only the newest active anticipation discount is found, with id breaking ties on creation time.
constexpr auto kLatestDiscount = R"sql(
SELECT id FROM card_credits
WHERE transaction_id = ?1 AND kind = 'refund' AND status = 'active' AND json_extract(changes, '$.anticipation') = 1
ORDER BY created_at DESC, id DESC
LIMIT 1)sql";

// A pending anticipated installment whose former invoice has been paid since.
constexpr auto kReturnIntoPaidInvoice = R"sql(
SELECT i.installment_number, v.reference_month
FROM installments i
JOIN invoices v ON v.id = i.original_invoice_id
JOIN transactions p ON p.id = v.payment_transaction_id AND p.status <> 'cancelled'
WHERE i.transaction_id = ?1 AND i.original_invoice_id IS NOT NULL AND i.status = 'pending'
ORDER BY i.installment_number
LIMIT 1)sql";

// Paid installments stay in the receiving invoice; the row count tells whether anything was put
// back.
constexpr auto kPutBack = R"sql(
UPDATE installments
SET invoice_id = original_invoice_id, due_date = original_due_date, original_invoice_id = NULL,
    original_due_date = NULL, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE transaction_id = ?1 AND original_invoice_id IS NOT NULL AND status = 'pending')sql";

struct NumberedInstallment {
  std::string id;
  std::string invoice_id;
  std::string due_date;
  std::int64_t amount;
  std::string status;
  std::string reference_month;
};

}  // namespace

CardDetail anticipate_installments(db::Db& db, std::string_view purchase_id, const AnticipateInput& input,
                                   std::string_view today_text) {
  const dates::Date today = dates::parse_today(today_text);
  if (input.numbers.empty()) throw invalid_input("escolha ao menos uma parcela para antecipar");
  std::string card_id;
  {
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    const StoredPurchase purchase = load_card_purchase(db, family, purchase_id);
    if (purchase.status == "cancelled") throw invalid_input("esta compra está cancelada");
    const CardRecord card = load_card(db, family, purchase.credit_card_id);
    card_id = card.id;
    // The receiving invoice is the card's invoice that is open for today.
    const OpenInvoice receiving = open_invoice_for_date(db, card, today);
    std::int64_t anticipated = 0;
    std::vector<std::string> moved;
    for (const std::uint32_t n : input.numbers) {
      const auto found = db.query_one(
          kInstallmentByNumber,
          [](const db::Row& r) {
            return NumberedInstallment{r.text(0), r.text(1), r.text(2), r.int64(3), r.text(4), r.text(5)};
          },
          purchase_id, static_cast<std::int64_t>(n));
      if (!found) throw invalid_input(fmt::format("a compra não tem a parcela {}", n));
      // Reference months are compared as text: with "2025-03" open, an installment in "2025-04"
      // moves, while one in "2025-03" does not. A number given twice fails on its second visit,
      // because it already sits in the receiving month, and the transaction rolls back.
      if (found->status != "pending" || !(found->reference_month > receiving.reference_month)) {
        throw invalid_input(fmt::format(
            "a parcela {} não é futura: só parcelas de faturas depois de {} podem ser antecipadas", n,
            dates::month_label(receiving.reference_month)));
      }
      db.exec(kMoveInstallment, receiving.id, receiving.due_date, found->id);
      moved.push_back(found->id);
      anticipated = money::add_money(anticipated, found->amount);
    }
    const std::int64_t discount = input.discount.value_or(0);
    if (discount > 0) {
      // The discount must stay below the sum: two installments of 100 allow a discount of at most
      // 199. A discount of zero or less records nothing.
      if (discount >= anticipated) {
        throw invalid_input(fmt::format("o desconto precisa ser menor que o valor antecipado ({})",
                                        money::format_brl(anticipated)));
      }
      // Setting the anticipation flag is what lets kLatestDiscount find this credit on undo.
      Abatement abated = abate_purchase(db, purchase_id, discount, moved);
      abated.changes.anticipation = true;
      db.exec(kInsertDiscount, ids::new_uuid_v7(), card.id, purchase_id,
              fmt::format("Desconto da antecipação ({} parcelas)", input.numbers.size()), today_text, discount,
              refund_changes_json(abated.changes));
    }
    // The card is synced inside the transaction, so moves, credit and recomputed totals commit or
    // fail together.
    sync_after_change(db, family, card.id, today_text);
    tx.commit();
  }
  return load_card_detail(db, card_id, today_text);
}

// Today is parsed only to reject an unreadable date before any database work.
CardDetail undo_anticipation(db::Db& db, std::string_view purchase_id, std::string_view today) {
  (void)dates::parse_today(today);
  {
    // Checked before the discount is touched: nothing may go back into an invoice paid since.
    const std::string family = current_family_id(db);
    (void)load_card_purchase(db, family, purchase_id);
    struct Blocked {
      std::int64_t number;
      std::string month;
    };
    const auto blocked = db.query_one(
        kReturnIntoPaidInvoice, [](const db::Row& r) { return Blocked{r.int64(0), r.text(1)}; }, purchase_id);
    if (blocked) {
      throw invalid_input(fmt::format(
          "a parcela {} voltaria para a fatura de {}, que já está paga; desfaça primeiro o pagamento dela",
          blocked->number, dates::month_label(blocked->month)));
    }
  }
  // The discount is reverted by revert_refund before the put-back transaction opens.
  if (const auto discount = db.query_one(kLatestDiscount, [](const db::Row& r) { return r.text(0); }, purchase_id)) {
    (void)revert_refund(db, *discount, today);
  }
  std::string card_id;
  {
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    const StoredPurchase purchase = load_card_purchase(db, family, purchase_id);
    card_id = purchase.credit_card_id;
    // When no pending anticipated installment is left, the throw rolls back this transaction.
    if (db.exec(kPutBack, purchase_id) == 0) {
      throw invalid_input("não há parcelas antecipadas em aberto nesta compra");
    }
    sync_after_change(db, family, card_id, today);
    tx.commit();
  }
  return load_card_detail(db, card_id, today);
}

}  // namespace valmora::services::cards
