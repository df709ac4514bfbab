#pragma once
// What the interface sees of the cards: each card's figures for a day (limit used and
// available, the invoice a purchase made today falls in, the invoice to pay now), the family's
// card debt, and a card's detail with its invoices, their installments and the carry-overs they
// received. Everything here only reads.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/cards/cards.h"
#include "core/src/services/cards/invoices.h"
#include "core/src/services/transactions/types.h"

namespace valmora::services::cards {

// A card with its figures for a day.
struct CardSummary {
  CardRecord card;
  std::int64_t used = 0;       // may be negative
  std::int64_t available = 0;  // credit_limit − used; may be negative
  bool over_limit = false;
  InvoiceSummary current_invoice;  // made up (no id) when the month has no row yet
  std::optional<InvoiceSummary> invoice_to_pay;
  // Every closed or overdue invoice with a positive total, oldest first: a card may owe an
  // overdue invoice and the next one at once.
  std::vector<InvoiceSummary> invoices_to_pay;
};

struct CardList {
  std::vector<CardSummary> cards;
  std::int64_t outstanding_total = 0;
};

// One installment shown in an invoice of the detail, with its purchase.
struct InstallmentView {
  std::string id;
  std::string transaction_id;
  std::string description;
  std::optional<std::string> category_id;
  std::optional<std::string> category_name;
  std::optional<std::string> responsible_user_id;
  std::optional<std::string> responsible_name;
  std::string purchase_date;
  std::int64_t purchase_amount = 0;
  std::int64_t number = 0;
  std::int64_t total_installments = 0;
  std::int64_t amount = 0;
  std::string due_date;
  InstallmentStatus status = InstallmentStatus::pending;
  std::vector<transactions::TransactionSplitView> splits;
  std::vector<transactions::TagRef> tags;
};

struct InvoiceDetail {
  InvoiceSummary invoice;
  std::vector<InstallmentView> installments;
  std::vector<IncomingCarryover> carryovers_in;
  // For an unpaid invoice, the part of the surplus of the card's earlier unpaid invoices that it
  // will take when they close (at most its total): the family pays the total less it.
  std::int64_t credit_ahead = 0;
};

struct CardDetail {
  CardSummary card;
  std::vector<InvoiceDetail> invoices;
};

// Pending installments on the card's invoices + pending carry-overs into them − active credits
// on its unpaid invoices (checked sums: "soma monetária excedeu o limite").
[[nodiscard]] std::int64_t card_used_amount(db::Db& db, std::string_view card_id);

// The card's figures for `today` ("%Y-%m-%d"; "a data de hoje é inválida" otherwise).
[[nodiscard]] CardSummary fill_card_summary(db::Db& db, const CardRecord& card, std::string_view today);

// Every card of the current family (active first, then by name NOCASE, then id) with the
// family's card debt.
[[nodiscard]] CardList list_card_summaries(db::Db& db, std::string_view today);

// Pending installments + pending carry-overs − active credits on unpaid invoices, over every
// card of the current family; never below 0.
[[nodiscard]] std::int64_t family_card_debt(db::Db& db);

// The family's card with its invoices, each with the credit it will take from the earlier unpaid
// ones; an invoice with nothing on it (total and credits 0) that is open, closed or overdue is
// left out. NotFound "cartão não encontrado".
[[nodiscard]] CardDetail load_card_detail(db::Db& db, std::string_view card_id, std::string_view today);

// The first closed or overdue invoice with a positive total, in list order.
[[nodiscard]] std::optional<InvoiceSummary> first_invoice_to_pay(const std::vector<InvoiceSummary>& invoices);
// Every closed or overdue invoice with a positive total, in list order.
[[nodiscard]] std::vector<InvoiceSummary> invoices_to_pay(const std::vector<InvoiceSummary>& invoices);
// The first invoice of the month, in list order.
[[nodiscard]] std::optional<InvoiceSummary> find_invoice_by_month(const std::vector<InvoiceSummary>& invoices,
                                                                  std::string_view month);

}  // namespace valmora::services::cards
