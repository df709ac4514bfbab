/*
 * Pays a closed or overdue card invoice inside the caller's transaction in two phases.
 * check_invoice_payment runs every refusal and precomputes the per-invoice split, writing nothing.
 * apply_invoice_payment calls it first, then writes in a fixed order: the payment entry, the
 * invoice link, the settled installments and incoming carryovers, and, only for a partial payment,
 * the charges expense with its installments and the outgoing carryovers. next_open_invoices
 * supplies the later invoices that receive the remainder and the charges.
 */
#include "core/src/services/cards/payments.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/src/dates/dates.h"
#include "core/src/ids/uuid.h"
#include "core/src/money/money.h"
#include "core/src/services/transactions/types.h"
#include "core/src/services/transactions/validation.h"

namespace valmora::services::cards {
namespace {

// Reuses the invoice's pending payment row, replacing its description, amount, date and account
// with this payment's values, so only one card_payment entry exists per invoice.
constexpr auto kConfirmPending = R"sql(
UPDATE transactions
SET status = 'confirmed', description = ?1, amount = ?2, date = ?3, account_id = ?4,
    updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?5)sql";

constexpr auto kInsertPayment = R"sql(
INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, credit_card_id, invoice_id,
                          status)
VALUES (?1, ?2, 'card_payment', ?3, ?4, ?5, ?6, ?7, ?8, 'confirmed'))sql";

constexpr auto kLinkPayment = R"sql(
UPDATE invoices SET payment_transaction_id = ?1, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?2)sql";

// Only installments still pending on this invoice become paid; the invoice's own carried-out
// remainder is written afterwards as new carryovers and is not touched here.
constexpr auto kPayInstallments = R"sql(
UPDATE installments SET status = 'paid', updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE invoice_id = ?1 AND status = 'pending')sql";

// Settles remainders that earlier invoices carried into this one, because paying this invoice
// covers them too.
constexpr auto kPayCarryoversIn = R"sql(
UPDATE invoice_carryovers SET status = 'paid', updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE to_invoice_id = ?1 AND status = 'pending')sql";

constexpr auto kClosingDate = "SELECT closing_date FROM invoices WHERE id = ?1";

constexpr auto kInsertCharges = R"sql(
INSERT INTO transactions (id, family_id, type, description, amount, date, credit_card_id, category_id, status,
                          notes)
VALUES (?1, ?2, 'expense', ?3, ?4, ?5, ?6, ?7, 'confirmed', ?8))sql";

constexpr auto kInsertInstallment = R"sql(
INSERT INTO installments (id, transaction_id, invoice_id, installment_number, total_installments, amount, due_date,
                          status)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'pending'))sql";

constexpr auto kInsertCarryover = R"sql(
INSERT INTO invoice_carryovers (id, from_invoice_id, to_invoice_id, amount, charges_transaction_id)
VALUES (?1, ?2, ?3, ?4, ?5))sql";

}  // namespace

// Chains calls to next_open_invoice_after, feeding each found invoice's month and closing date
// into the next call, so each target comes strictly after the previous one and the result has
// exactly `count` entries in month order.
std::vector<OpenInvoice> next_open_invoices(db::Db& db, const CardRecord& card, const InvoiceSummary& invoice,
                                            std::uint32_t count) {
  std::vector<OpenInvoice> out;
  out.reserve(count);
  std::string month = invoice.reference_month;
  std::string closing = invoice.closing_date;
  for (std::uint32_t i = 0; i < count; ++i) {
    OpenInvoice next = next_open_invoice_after(db, card, month, closing);
    month = next.reference_month;
    // Re-reads the closing date of the invoice just returned, since OpenInvoice is used here only
    // for its id and month; an empty string is passed on if the row is missing.
    closing = db.query_one(kClosingDate, [](const db::Row& r) { return r.text(0); }, next.id).value_or("");
    out.push_back(std::move(next));
  }
  return out;
}

// The checks run in a fixed order, and the first one that fails decides the message: status,
// total, amount, plan size, charges, date, account, category, then the split.
CheckedPayment check_invoice_payment(db::Db& db, std::string_view family_id, std::string_view invoice_id,
                                    const PaymentInput& input, std::string_view today) {
  CheckedPayment out;
  out.loaded = load_invoice(db, family_id, invoice_id, today);
  const InvoiceSummary& invoice = out.loaded.invoice;
  const CardRecord& card = out.loaded.card;
  if (invoice.status == InvoiceStatus::open) {
    throw invalid_input(fmt::format(
        "a fatura ainda está aberta e pode receber compras; ela pode ser paga a partir do fechamento, em {}",
        format_date_br(invoice.closing_date)));
  }
  if (invoice.status == InvoiceStatus::paid || invoice.status == InvoiceStatus::partially_paid) {
    throw invalid_input("esta fatura já está paga");
  }
  const std::int64_t total = invoice.total;
  if (total < 1) throw invalid_input("esta fatura não tem valor a pagar");
  // A missing amount means paying the whole total, which makes any plan of 2 or more and any
  // charges refused below.
  const std::int64_t amount = input.amount.value_or(total);
  if (amount < 1) throw invalid_input("o valor do pagamento deve ser maior que zero");
  if (amount > total) {
    throw invalid_input(fmt::format("o pagamento de {} é maior que o total da fatura ({})", money::format_brl(amount),
                                    money::format_brl(total)));
  }
  // A missing plan size means 1, a revolving balance on the next invoice; 0 is refused with the
  // same message as 25.
  const std::uint32_t n = input.plan_installments.value_or(1);
  if (n < 1 || n > kMaxPaymentPlan) {
    throw invalid_input(fmt::format("a fatura pode ser parcelada de 2 a {} vezes", kMaxPaymentPlan));
  }
  if (n >= 2 && amount == total) {
    throw invalid_input("para parcelar a fatura, a entrada precisa ser menor que o total");
  }
  const std::int64_t interest = optional_money_field(input.interest, "o valor dos juros");
  const std::int64_t iof = optional_money_field(input.iof, "o valor do IOF");
  const std::int64_t charges = money::sum_money(interest, iof);
  // A full payment leaves nothing to finance, so interest or IOF above zero is refused; zero
  // values pass.
  if (amount == total && charges > 0) {
    throw invalid_input("juros e IOF do rotativo só existem quando a fatura é paga em parte");
  }
  const dates::Date date = dates::parse_date_field_value(input.date, "a data do pagamento");
  const std::string date_text = date.to_string();
  // Both are YYYY-MM-DD text, so string order is date order; paying on the closing day itself is
  // allowed.
  if (date_text < invoice.closing_date) {
    throw invalid_input(fmt::format("o pagamento não pode ser antes do fechamento da fatura ({})",
                                    format_date_br(invoice.closing_date)));
  }
  const std::string account = check_payment_account(db, family_id, card, input.account_id, date_text);
  // The category is trimmed before use and is required only when charges are above zero; otherwise
  // it is kept unchecked.
  const std::optional<std::string> charges_category = trim_optional_text(input.charges_category_id);
  if (charges > 0) {
    if (!charges_category) throw invalid_input("escolha a categoria dos juros e do IOF");
    transactions::check_category_kind(db, family_id, *charges_category, transactions::TransactionType::Expense,
                                      std::nullopt);
  }

  // The parts are checked here so that a remainder or charges below 1 centavo per invoice are
  // refused before anything is written.
  if (amount < total) {
    // Example: total 3001 and amount 2000 over n = 3 gives remainder 1001 split as 335, 333, 333,
    // and charges 100 split as 34, 33, 33. A remainder of 1 over 2 parts is refused here.
    out.remainder_parts = money::split_installments(total - amount, n);
    if (charges > 0) out.charge_parts = money::split_installments(charges, n);
  }
  out.amount = amount;
  out.interest = interest;
  out.iof = iof;
  out.charges = charges;
  out.installments = n;
  out.date = date_text;
  out.account_id = account;
  out.charges_category_id = charges_category;
  return out;
}

std::string apply_invoice_payment(db::Db& db, std::string_view family_id, std::string_view invoice_id,
                                  const PaymentInput& input, std::string_view today) {
  // All validation and splitting happen first, so every refusal comes before the first exec.
  const CheckedPayment checked = check_invoice_payment(db, family_id, invoice_id, input, today);
  const InvoiceSummary& invoice = checked.loaded.invoice;
  const CardRecord& card = checked.loaded.card;
  const std::int64_t amount = checked.amount;
  const std::uint32_t n = checked.installments;

  const std::string label = dates::month_label(invoice.reference_month);
  std::string description = fmt::format("Fatura {} {}", card.name, label);
  if (amount < invoice.total) description += " (parcial)";
  std::string payment_id;
  // An existing pending entry is confirmed in place instead of adding a second card_payment row.
  if (invoice.pending_payment) {
    payment_id = invoice.pending_payment->id;
    db.exec(kConfirmPending, description, amount, checked.date, checked.account_id, payment_id);
  } else {
    payment_id = ids::new_uuid_v7();
    db.exec(kInsertPayment, payment_id, family_id, description, amount, checked.date, checked.account_id, card.id,
            *invoice.id);
  }
  // The link and the two status updates run for full and partial payments alike; a full payment
  // stops right after them.
  db.exec(kLinkPayment, payment_id, *invoice.id);
  db.exec(kPayInstallments, *invoice.id);
  db.exec(kPayCarryoversIn, *invoice.id);
  if (amount == invoice.total) return card.id;

  // Targets line up by index with remainder_parts and charge_parts, all of length n.
  const std::vector<OpenInvoice> targets = next_open_invoices(db, card, invoice, n);
  std::optional<std::string> charges_id;
  if (checked.charges > 0) {
    std::vector<std::string> texts;
    if (checked.interest > 0) texts.push_back("juros " + money::format_brl(checked.interest));
    if (checked.iof > 0) texts.push_back("IOF " + money::format_brl(checked.iof));
    const std::string list = fmt::format("{}", fmt::join(texts, " + "));
    std::string charges_description;
    std::string note;
    if (n == 1) {
      charges_description = "Encargos do rotativo — fatura " + label;
      note = fmt::format("Rotativo da fatura {}: {}", label, list);
    } else {
      charges_description = "Juros do parcelamento — fatura " + label;
      note = fmt::format("Parcelamento da fatura {} em {}x: {}", label, n, list);
    }
    charges_id = ids::new_uuid_v7();
    // The charges become one confirmed expense on the card with no account, dated on the payment
    // day, and are then charged through installments on the target invoices.
    db.exec(kInsertCharges, *charges_id, family_id, charges_description, checked.charges, checked.date, card.id,
            *checked.charges_category_id, note);
    // Installment i + 1 of n goes to target i with that invoice's due date and amount
    // charge_parts[i].
    for (std::uint32_t i = 0; i < n; ++i) {
      db.exec(kInsertInstallment, ids::new_uuid_v7(), *charges_id, targets[i].id, static_cast<std::int64_t>(i + 1),
              static_cast<std::int64_t>(n), checked.charge_parts[i], targets[i].due_date);
    }
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    // Only the first carryover points to the charges entry, so the charges are linked once however
    // many invoices the remainder spreads over.
    db.exec(kInsertCarryover, ids::new_uuid_v7(), *invoice.id, targets[i].id, checked.remainder_parts[i],
            i == 0 ? charges_id : std::nullopt);
  }
  return card.id;
}

}  // namespace valmora::services::cards
