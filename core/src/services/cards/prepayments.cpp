/*
 * Records and undoes early payments toward a card invoice, and lists a card's active credits. A
 * prepayment writes a confirmed card_payment entry plus a card_credits row of kind prepayment for
 * the same amount, then runs sync_after_change and commits inside its own db::Transaction. The
 * card detail is reloaded only after that scope closes. Undo finds the prepayment through its
 * credit, refuses once any part of it sits in a paid invoice, then cancels the credit tree and the
 * entry before syncing again.
 */
#include "core/src/services/cards/prepayments.h"

#include <fmt/format.h>

#include "core/src/dates/clock.h"
#include "core/src/ids/uuid.h"
#include "core/src/money/money.h"
#include "core/src/services/cards/invoices.h"
#include "core/src/services/cards/refunds.h"
#include "core/src/services/cards/sync.h"
#include "core/src/services/common/family_scope.h"

namespace valmora::services::cards {
namespace {

constexpr auto kInsertEntry = R"sql(
INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, credit_card_id, invoice_id,
                          status)
VALUES (?1, ?2, 'card_payment', ?3, ?4, ?5, ?6, ?7, ?8, 'confirmed'))sql";

// Parameter ?6 fills both amount and credit_amount, so a new prepayment starts with its whole
// amount available as credit.
constexpr auto kInsertCredit = R"sql(
INSERT INTO card_credits (id, credit_card_id, transaction_id, kind, description, date, amount, invoice_id,
                          credit_amount)
VALUES (?1, ?2, ?3, 'prepayment', ?4, ?5, ?6, ?7, ?6))sql";

constexpr auto kLoadPrepayment = R"sql(
SELECT c.credit_card_id, c.transaction_id
FROM card_credits c JOIN credit_cards k ON k.id = c.credit_card_id
WHERE c.id = ?1 AND k.family_id = ?2 AND c.kind = 'prepayment' AND c.status = 'active')sql";

constexpr auto kCancelEntry = R"sql(
UPDATE transactions SET status = 'cancelled', updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?1)sql";

constexpr auto kCardCredits = R"sql(
SELECT c.id, c.kind, c.description, c.date, c.amount, c.credit_amount, v.reference_month, c.transaction_id,
       json_extract(c.changes, '$.anticipation')
FROM card_credits c
JOIN credit_cards k ON k.id = c.credit_card_id
LEFT JOIN invoices v ON v.id = c.invoice_id
WHERE c.credit_card_id = ?1 AND k.family_id = ?2 AND c.status = 'active'
ORDER BY c.date DESC, c.created_at DESC)sql";

}  // namespace

// Validates the date and amount before opening the transaction, then picks the invoice: the given
// one after trimming, or the card's open invoice for the prepayment date.
CardDetail prepay_card_invoice(db::Db& db, std::string_view card_id, const PrepaymentInput& input,
                               std::string_view today) {
  (void)dates::parse_today(today);
  const std::string date = dates::parse_date_field(input.date, "a data do adiantamento");
  // Dates are YYYY-MM-DD text, so the string comparison is a date comparison; a prepayment dated
  // today is allowed.
  if (date > today) throw invalid_input("o adiantamento não pode ter data futura: o dinheiro sai da conta na hora");
  if (input.amount <= 0) throw invalid_input("o valor do adiantamento deve ser maior que zero");
  if (input.amount > kMaxCardLimit) throw invalid_input("o valor é maior que o permitido (R$ 1 bilhão)");
  std::string answered_card;
  {
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    const CardRecord card = load_card(db, family, card_id);
    answered_card = card.id;
    std::optional<std::string> invoice_id = trim_optional_text(input.invoice_id);
    if (!invoice_id) invoice_id = open_invoice_for_date(db, card, *dates::Date::parse(date)).id;
    const LoadedInvoice loaded = load_invoice(db, family, *invoice_id, today);
    // load_invoice is scoped only by family, so an invoice of another card of the same family is
    // reported as not found here.
    if (loaded.card.id != card.id) throw not_found("fatura não encontrada");
    const InvoiceSummary& invoice = loaded.invoice;
    if (invoice.status == InvoiceStatus::paid || invoice.status == InvoiceStatus::partially_paid) {
      throw invalid_input("esta fatura já está paga");
    }
    // A closed or overdue invoice can take only less than its total; for example a total of 2000
    // allows at most 1999, and the message limit is held at 0 when the total is 0.
    if ((invoice.status == InvoiceStatus::closed || invoice.status == InvoiceStatus::overdue) &&
        input.amount >= invoice.total) {
      throw invalid_input(fmt::format(
          "a fatura já fechou em {}: para quitar, use \"Pagar\"; aqui dá para adiantar até {}",
          money::format_brl(invoice.total), money::format_brl(invoice.total - 1 < 0 ? 0 : invoice.total - 1)));
    }
    const std::string account = check_payment_account(db, family, card, input.account_id, date);
    const std::string description =
        fmt::format("Adiantamento fatura {} {}", card.name, dates::month_label(invoice.reference_month));
    const std::string entry_id = ids::new_uuid_v7();
    db.exec(kInsertEntry, entry_id, family, description, input.amount, date, account, card.id, *invoice.id);
    db.exec(kInsertCredit, ids::new_uuid_v7(), card.id, entry_id, description, date, input.amount, *invoice.id);
    // Runs before commit so the card's derived state is rebuilt within the same transaction as the
    // new rows.
    sync_after_change(db, family, card.id, today);
    tx.commit();
  }
  // Loaded outside the transaction scope, after commit, using the card id saved inside it.
  return load_card_detail(db, answered_card, today);
}

// Only an active prepayment credit of the current family is found; other kinds or cancelled
// credits answer not found.
CardDetail undo_card_prepayment(db::Db& db, std::string_view credit_id, std::string_view today) {
  (void)dates::parse_today(today);
  std::string card_id;
  {
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    const auto found = db.query_one(
        kLoadPrepayment, [](const db::Row& r) { return std::make_pair(r.text(0), r.text(1)); }, credit_id, family);
    if (!found) throw not_found("adiantamento não encontrado");
    card_id = found->first;
    if (credit_tree_in_paid_invoice(db, credit_id)) {
      throw invalid_input("este adiantamento já entrou numa fatura paga; desfaça primeiro o pagamento dela");
    }
    // The credit tree is cancelled before its card_payment entry, and both happen before the sync
    // so the sync sees neither.
    cancel_credit_tree(db, credit_id);
    db.exec(kCancelEntry, found->second);
    sync_after_change(db, family, card_id, today);
    tx.commit();
  }
  return load_card_detail(db, card_id, today);
}

// Lists the active credits of the card within the current family, newest date first and, on equal
// dates, newest created first.
std::vector<CardCredit> list_card_credits(db::Db& db, std::string_view card_id) {
  const std::string family = current_family_id(db);
  std::vector<CardCredit> out;
  db.query(
      kCardCredits,
      [&](const db::Row& r) {
        CardCredit c;
        c.id = r.text(0);
        c.kind = r.text(1);
        c.description = r.text(2);
        c.date = r.text(3);
        c.amount = r.int64(4);
        c.credit_amount = r.int64(5);
        c.invoice_reference_month = r.opt_text(6);
        c.transaction_id = r.opt_text(7);
        // An absent or zero anticipation value in the changes JSON counts as false.
        c.anticipation = !r.is_null(8) && r.int64(8) != 0;
        out.push_back(std::move(c));
      },
      card_id, family);
  return out;
}

}  // namespace valmora::services::cards
