#pragma once
// Paying a card invoice: in full, in part with the remainder carried to the next open invoice
// (revolving balance), or in part with the remainder spread over 2 to 24 following invoices,
// with the interest and IOF of a partial payment booked as a card expense in the same invoices.
// Runs inside the caller's database transaction; every refusal comes before the first write.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/cards/cards.h"
#include "core/src/services/cards/invoices.h"

namespace valmora::services::cards {

inline constexpr std::uint32_t kMaxPaymentPlan = 24;

struct PaymentInput {
  std::optional<std::string> account_id;  // absent: the card's payment account
  std::string date;
  std::optional<std::int64_t> amount;  // absent: the whole total
  std::optional<std::int64_t> interest;
  std::optional<std::int64_t> iof;
  std::optional<std::string> charges_category_id;
  std::optional<std::uint32_t> plan_installments;  // absent: 1
};

// A payment of an invoice with every refusal already checked, and what writing it needs.
struct CheckedPayment {
  LoadedInvoice loaded;
  std::int64_t amount = 0;
  std::int64_t interest = 0;
  std::int64_t iof = 0;
  std::int64_t charges = 0;
  std::uint32_t installments = 1;
  std::string date;
  std::string account_id;
  std::optional<std::string> charges_category_id;
  std::vector<std::int64_t> remainder_parts;
  std::vector<std::int64_t> charge_parts;
};

// Checks a payment of a closed or overdue invoice of the family as apply_invoice_payment would,
// refusing with the same errors, and writes nothing.
[[nodiscard]] CheckedPayment check_invoice_payment(db::Db& db, std::string_view family_id,
                                                   std::string_view invoice_id, const PaymentInput& input,
                                                   std::string_view today);

// Pays a closed or overdue invoice of the family and answers its card's id. The pending payment
// entry of the invoice, when there is one, becomes the confirmed payment.
std::string apply_invoice_payment(db::Db& db, std::string_view family_id, std::string_view invoice_id,
                                  const PaymentInput& input, std::string_view today);

// The next `count` unpaid invoices after the given one, by reference month, created when
// missing (paid ones are skipped).
[[nodiscard]] std::vector<OpenInvoice> next_open_invoices(db::Db& db, const CardRecord& card,
                                                          const InvoiceSummary& invoice, std::uint32_t count);

}  // namespace valmora::services::cards
