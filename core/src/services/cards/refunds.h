#pragma once
// Refunds of card purchases and the credit machinery they share with prepayments and the
// discount of an anticipation. A refund lowers the purchase itself (its amount, its split parts
// and its unpaid installments from the last one backwards); only what had already been paid comes
// back as a credit on an open invoice. What the refund changed is kept with the credit as a
// compact JSON record, so that the latest refund of a purchase can be undone exactly.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/cards/summaries.h"

namespace valmora::services::cards {

struct RefundInput {
  std::int64_t amount = 0;
  std::string date;
  std::optional<std::string> description;
};

struct AbatedInstallment {
  std::string id;
  std::int64_t amount = 0;       // before the change
  std::string status = "pending";  // before the change
};

// What a refund (or an anticipation discount) changed, as stored in the credit's `changes`.
struct RefundChanges {
  std::int64_t purchase_amount = 0;
  std::string purchase_status;
  std::vector<std::pair<std::string, std::int64_t>> splits;  // [category id, amount] by position
  std::vector<AbatedInstallment> installments;               // in the order they were touched
  bool anticipation = false;
};

// Compact JSON, keys in the order purchase_amount, purchase_status, splits, installments,
// anticipation; splits as [id, amount] pairs and installments as [id, amount, status] triples.
[[nodiscard]] std::string refund_changes_json(const RefundChanges& changes);
// Reads the stored text: purchase_amount and purchase_status required, the rest defaulted, other
// keys skipped, a key given twice refused. Nothing when the text does not read.
[[nodiscard]] std::optional<RefundChanges> read_refund_changes(std::string_view text);

// Parts rescaled to `total` in proportion to their amounts (exact 128-bit arithmetic), the
// remainder on the largest new part (the last of equals), parts that reach 0 dropped.
[[nodiscard]] std::vector<std::pair<std::string, std::int64_t>> rescale_splits(
    const std::vector<std::pair<std::string, std::int64_t>>& parts, std::int64_t total);

struct Abatement {
  std::int64_t rest = 0;  // the part unpaid installments did not absorb
  RefundChanges changes;
};
// Lowers the purchase by `amount`: its unpaid installments from the highest number down (only
// those in `only` when given), its amount (or its status to cancelled when nothing is left) and
// its split parts. Runs in the caller's transaction.
Abatement abate_purchase(db::Db& db, std::string_view purchase_id, std::int64_t amount,
                         const std::optional<std::vector<std::string>>& only);

struct PurchaseFigures {
  std::int64_t amount = 0;
  std::string date;
  std::string description;
};
[[nodiscard]] PurchaseFigures read_purchase_figures(db::Db& db, std::string_view purchase_id);

// An active refund of the purchase newer than the credit `credit_id`, written at `created_at`:
// written later, or in the same millisecond and inserted after it.
[[nodiscard]] bool has_newer_refund(db::Db& db, std::string_view purchase_id, std::string_view created_at,
                                    std::string_view credit_id);
// Some active credit of the tree (the credit and its carries) with a value lies on a paid invoice.
[[nodiscard]] bool credit_tree_in_paid_invoice(db::Db& db, std::string_view credit_id);
// Cancels every credit of the tree.
void cancel_credit_tree(db::Db& db, std::string_view credit_id);

// Refunds `input.amount` of the family's purchase and answers its card's detail.
CardDetail refund_card_purchase(db::Db& db, std::string_view purchase_id, const RefundInput& input,
                                std::string_view today);

// Undoes the family's active refund credit (newest first per purchase) in a transaction of its
// own and answers its card's detail. Refused when the credit or a carry of it lies on a paid
// invoice, when an installment it abated lies on an invoice paid since, or when the purchase was
// cancelled since the refund.
CardDetail revert_refund(db::Db& db, std::string_view credit_id, std::string_view today);

}  // namespace valmora::services::cards
