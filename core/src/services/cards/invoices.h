#pragma once
// The card calendar and the invoice records. From a card's closing and due days it computes the
// invoice of any calendar month (days clamped to the month's end; the due date in the next month
// when the due day is not after the closing day), decides which invoice a date falls in, finds or
// creates the invoice that can still receive money, tells an invoice's status for a day, reads
// invoices as the interface sees them, and reads the unpaid ones with their own amounts for the
// pages that look ahead. The calendar never moves a date to a business day: only the
// synchronisation does that to stored rows, and every search here uses stored dates. Searches
// that create an invoice row do so through the caller's connection and transaction.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"
#include "core/src/services/cards/cards.h"

namespace valmora::services::cards {

// The invoice of one calendar month of one card.
struct InvoicePeriod {
  dates::Date closing_date;
  dates::Date due_date;
  std::uint32_t closing_day = 1;
  std::uint32_t due_day = 1;
  int year = 1970;
  int month = 1;  // the calendar month of the closing

  // "YYYY-MM" of the due date.
  [[nodiscard]] std::string reference_month() const { return dates::format_month_key(due_date); }
  // The period of the following calendar month, with the same days.
  [[nodiscard]] InvoicePeriod next() const;
};

// A stored invoice row of a card and month.
struct StoredInvoice {
  std::string id;
  std::string closing_date;
  std::string due_date;
  bool paid = false;  // linked to a payment entry that is not cancelled
};

// What the open-invoice searches answer.
struct OpenInvoice {
  std::string id;
  std::string reference_month;
  std::string due_date;  // stored when the row existed, computed when the search created it
};

enum class InvoiceStatus { open, closed, overdue, paid, partially_paid };

// The pending payment entry of an invoice.
struct PendingInvoicePayment {
  std::string id;
  std::string date;
  std::int64_t amount = 0;
  std::string account_id;
  std::optional<std::string> account_name;
};

// One invoice as the interface sees it. `id` is absent only in a summary made up for a month
// that has no row yet.
struct InvoiceSummary {
  std::optional<std::string> id;
  std::string reference_month;
  std::string closing_date;
  std::string due_date;
  InvoiceStatus status = InvoiceStatus::open;
  // Installments not cancelled + carry-overs in not cancelled − active credits (saturating).
  std::int64_t total = 0;
  std::optional<std::string> payment_transaction_id;
  std::optional<std::string> payment_date;
  std::optional<std::string> payment_account_id;
  std::optional<std::string> payment_account_name;
  std::int64_t paid_amount = 0;
  std::int64_t carried_in = 0;
  std::int64_t carried_out = 0;
  std::optional<std::string> carried_to_month;
  std::optional<PendingInvoicePayment> pending_payment;
  std::int64_t credits = 0;
  std::int64_t carried_out_parts = 0;
  std::int64_t prepaid = 0;
};

// One carry-over received by an invoice: part `part` of the `parts` carried out of its source.
struct IncomingCarryover {
  std::int64_t amount = 0;
  std::string from_reference_month;
  std::int64_t part = 0;
  std::int64_t parts = 0;
};

// The day limited to the month's last day (and to at least 1).
[[nodiscard]] dates::Date date_in_month_clamped(int year, int month, std::uint32_t day);
[[nodiscard]] InvoicePeriod invoice_period(int year, int month, std::uint32_t closing_day, std::uint32_t due_day);

// The invoice a purchase made on `date` falls in: the closing day itself belongs to the next
// invoice, and a stored invoice that already closed on or before the date is passed over (up to
// 12 times; the 13th candidate is answered without a look).
[[nodiscard]] InvoicePeriod invoice_period_for_date(db::Db& db, const CardRecord& card, dates::Date date);

// The card's stored invoice of the month, or nothing.
[[nodiscard]] std::optional<StoredInvoice> find_invoice_for_month(db::Db& db, std::string_view card_id,
                                                                  std::string_view reference_month);

// The first unpaid invoice from the one `date` falls in, created when missing. Throws
// AppError{InvalidInput} "não há fatura em aberto para receber o crédito" when 36 are paid.
[[nodiscard]] OpenInvoice open_invoice_for_date(db::Db& db, const CardRecord& card, dates::Date date);

// The first unpaid invoice with a reference month after the given invoice's, created when
// missing. Throws "fechamento de fatura inválido" for an unreadable closing date and "não há
// fatura seguinte em aberto para receber o saldo" after 36 candidates.
[[nodiscard]] OpenInvoice next_open_invoice_after(db::Db& db, const CardRecord& card,
                                                  std::string_view reference_month, std::string_view closing_date);

// The invoice a purchase on the family's card and `date` falls in, whether or not it is stored.
struct InvoiceFor {
  std::string reference_month;
  dates::Date due_date;
};

// The invoice a purchase on the family's card and `date` falls in, with its stored due date when
// the invoice exists ("vencimento de fatura inválido" when it does not read), the computed one
// otherwise. Creates nothing.
[[nodiscard]] InvoiceFor card_invoice_for_date(db::Db& db, std::string_view card_id, dates::Date date);

// The due date of card_invoice_for_date.
[[nodiscard]] dates::Date card_due_date_for_date(db::Db& db, std::string_view card_id, dates::Date date);

// paid → paid; today before closing → open; today on or before due → closed; else overdue.
// Texts are compared byte by byte.
[[nodiscard]] InvoiceStatus invoice_status(std::string_view closing_date, std::string_view due_date, bool paid,
                                           std::string_view today);

// Every invoice of the card by reference month, statuses for `today`.
[[nodiscard]] std::vector<InvoiceSummary> load_card_invoices(db::Db& db, std::string_view card_id,
                                                             std::string_view today);

struct LoadedInvoice {
  InvoiceSummary invoice;
  CardRecord card;
};
// One invoice of the family with its card. Throws AppError{NotFound} "fatura não encontrada".
[[nodiscard]] LoadedInvoice load_invoice(db::Db& db, std::string_view family_id, std::string_view invoice_id,
                                         std::string_view today);

// The carry-overs into the invoice that are not cancelled, by their source's reference month.
[[nodiscard]] std::vector<IncomingCarryover> load_incoming_carryovers(db::Db& db, std::string_view invoice_id);

// An invoice still to pay with its own amount: its `total` as an InvoiceSummary reads it
// (installments and carry-overs in that are not cancelled, less its active credits), which may be
// below zero.
struct UnpaidInvoice {
  std::string reference_month;
  dates::Date due_date;
  std::int64_t amount = 0;
  bool pending_payment = false;  // a pending card payment entry names it
};

// One card's unpaid invoices, by reference month: the order in which they close.
struct UnpaidCardInvoices {
  std::string card_id;
  std::string card_name;
  std::vector<UnpaidInvoice> invoices;
};

// The invoices of the family's cards (archived ones too) that have no payment entry in force and
// fall due on or before `until` ("%Y-%m-%d", compared as text), by card id. Throws
// AppError{InvalidInput} "data inválida" when the due date of one of them, or of an installment
// counted in it, does not read, and "soma monetária excedeu o limite" when its amount leaves the
// range (a sum that overflows in the database is its "integer overflow" error).
[[nodiscard]] std::vector<UnpaidCardInvoices> load_unpaid_invoices(db::Db& db, std::string_view family_id,
                                                                   std::string_view until);

}  // namespace valmora::services::cards
