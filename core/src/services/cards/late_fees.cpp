/*
 * Books fine and interest for a late invoice in one database transaction. It loads the family's
 * invoice and refuses one with nothing owed or one that is not late. It then validates the
 * amounts, category and date and picks the first open invoice after the late one. A confirmed
 * expense and a single pending 1/1 installment are inserted into that invoice, the card is
 * synchronised and the work is committed. The card's detail is read after the commit.
 */
#include "core/src/services/cards/late_fees.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <vector>

#include "core/src/dates/clock.h"
#include "core/src/ids/uuid.h"
#include "core/src/money/money.h"
#include "core/src/services/cards/invoices.h"
#include "core/src/services/cards/sync.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/transactions/validation.h"
#include "core/src/text/text.h"

namespace valmora::services::cards {
namespace {

constexpr auto kInsertCharge = R"sql(
INSERT INTO transactions (id, family_id, type, description, amount, date, credit_card_id, category_id, status,
                          notes)
VALUES (?1, ?2, 'expense', ?3, ?4, ?5, ?6, ?7, 'confirmed', ?8))sql";

constexpr auto kInsertInstallment = R"sql(
INSERT INTO installments (id, transaction_id, invoice_id, installment_number, total_installments, amount, due_date,
                          status)
VALUES (?1, ?2, ?3, 1, 1, ?4, ?5, 'pending'))sql";

// Overdue is late. Paid or partially paid is late only when the payment date is after the due
// date, compared as ISO date strings, so a payment on the due date is not late. Any other status
// is not late.
bool is_late(const InvoiceSummary& invoice) {
  switch (invoice.status) {
    case InvoiceStatus::overdue:
      return true;
    case InvoiceStatus::paid:
    case InvoiceStatus::partially_paid:
      return invoice.payment_date && *invoice.payment_date > invoice.due_date;
    default:
      return false;
  }
}

}  // namespace

CardDetail charge_late_fees(db::Db& db, std::string_view invoice_id, const LateFeesInput& input,
                            std::string_view today) {
  (void)dates::parse_today(today);
  std::string card_id;
  {
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    const LoadedInvoice loaded = load_invoice(db, family, invoice_id, today);
    const InvoiceSummary& invoice = loaded.invoice;
    card_id = loaded.card.id;
    // An invoice with no payment, past its due date, whose total is below 1 (zero or a credit
    // balance) owes nothing. It is refused before the lateness check.
    if (!invoice.payment_transaction_id && invoice.due_date < today && invoice.total < 1) {
      throw invalid_input("esta fatura não tem valor a pagar");
    }
    if (!is_late(invoice)) {
      throw invalid_input(fmt::format("multa e juros de atraso só existem para fatura paga depois do vencimento ({})",
                                      format_date_br(invoice.due_date)));
    }
    const std::int64_t fine = optional_money_field(input.fine, "o valor da multa");
    const std::int64_t interest = optional_money_field(input.interest, "o valor dos juros");
    const std::int64_t total = money::sum_money(fine, interest);
    // Zero when both amounts are absent or zero.
    if (total == 0) throw invalid_input("informe o valor da multa ou dos juros");
    const std::string category = text::trim(input.category_id);
    if (category.empty()) throw invalid_input("escolha a categoria da multa e dos juros");
    transactions::check_category_kind(db, family, category, transactions::TransactionType::Expense, std::nullopt);
    const std::string date = dates::parse_date_field(input.date, "a data dos encargos");

    // Only positive amounts go into the notes, joined by " + ". For example, a fine of 123456 and
    // interest of 1234 give "multa R$ 1.234,56 + juros R$ 12,34".
    const std::string label = dates::month_label(invoice.reference_month);
    std::vector<std::string> parts;
    if (fine > 0) parts.push_back("multa " + money::format_brl(fine));
    if (interest > 0) parts.push_back("juros " + money::format_brl(interest));
    const std::string notes = fmt::format("Atraso da fatura {}: {}", label, fmt::join(parts, " + "));
    // The target may be created here. Its id and due date tie the installment to it.
    const OpenInvoice target = next_open_invoice_after(db, loaded.card, invoice.reference_month, invoice.closing_date);
    const std::string charge_id = ids::new_uuid_v7();
    db.exec(kInsertCharge, charge_id, family, "Multa e juros de atraso — fatura " + label, total, date, card_id,
            category, notes);
    db.exec(kInsertInstallment, ids::new_uuid_v7(), charge_id, target.id, total, target.due_date);
    // Runs before the commit, so a throw from here back leaves the database as it was.
    sync_after_change(db, family, card_id, today);
    tx.commit();
  }
  // Read outside the transaction block, after the commit.
  return load_card_detail(db, card_id, today);
}

}  // namespace valmora::services::cards
