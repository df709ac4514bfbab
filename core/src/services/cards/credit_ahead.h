#pragma once
// How a credit larger than its invoice reaches the card's next invoices. The card keeps such a
// surplus: when the invoice closes the synchronisation carries it to the next unpaid invoice,
// and so on, in the order they close; it never comes back as money. The card page, the month
// calendar and the cash-flow forecast all ask here what each unpaid invoice will take of it.
#include <cstdint>
#include <span>
#include <vector>

namespace valmora::services::cards {

// What one unpaid invoice takes of the surplus of the card's earlier unpaid invoices, and what
// is left to pay on it.
struct CreditAhead {
  std::int64_t taken = 0;   // at most its own amount; 0 when that is 0 or below
  std::int64_t to_pay = 0;  // its own amount less `taken`; 0 when that amount is 0 or below
};

// For the own amounts of one card's unpaid invoices in the order they close (installments and
// carry-overs in less credits, below zero for an invoice its credits more than cover), what each
// takes and leaves to pay: an amount below zero adds its surplus to what the next ones take.
// Throws AppError{InvalidInput} "soma monetária excedeu o limite" when the surplus leaves the
// range.
[[nodiscard]] std::vector<CreditAhead> credit_ahead(std::span<const std::int64_t> amounts);

}  // namespace valmora::services::cards
