#pragma once
// The work behind the purchase commands: record, correct and cancel a card purchase. Each runs
// in one database transaction (today's date comes from the command), ends with the card's
// synchronisation where invoices change, and answers the card's detail read after the commit.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/cards/purchases.h"
#include "core/src/services/cards/summaries.h"
#include "core/src/services/transactions/types.h"

namespace valmora::services::cards {

// The descriptive fields of a purchase that may change after it was recorded.
struct PurchaseChanges {
  std::string description;
  std::string category_id;
  std::vector<transactions::SplitInput> splits;
  std::optional<std::string> responsible_user_id;
  std::vector<std::string> tags;
};

struct CreatedPurchase {
  std::string transaction_id;
  bool over_limit = false;
  CardDetail detail;
};

// Records the purchase (insert_card_purchase) and synchronises its card. A purchase past the
// limit is recorded all the same; over_limit tells the interface.
CreatedPurchase create_card_purchase(db::Db& db, const PurchaseInput& input, std::string_view today);

// Rewrites description, category or splits, responsible member and tags; amounts, dates and
// installments stay. "compra cancelada não pode ser editada". A category the purchase already
// uses may have been archived since.
CardDetail update_card_purchase(db::Db& db, std::string_view purchase_id, const PurchaseChanges& changes,
                                std::string_view today);

// Cancels the purchase and every installment of it. Refused while an installment lies in a paid
// invoice ("esta compra tem parcela na fatura de MM/YYYY, que já está paga; ...") or while a
// refund credit of the purchase (or a carried part of it) still lowers an invoice. Cancelling a
// cancelled purchase writes nothing.
CardDetail cancel_card_purchase(db::Db& db, std::string_view purchase_id, std::string_view today);

}  // namespace valmora::services::cards
