#pragma once
// Anticipation of installments: future installments of a purchase move into the current open
// invoice (remembering where they came from), with an optional discount booked as a refund credit
// marked as an anticipation; and the undo that puts them back.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/cards/summaries.h"

namespace valmora::services::cards {

struct AnticipateInput {
  std::vector<std::uint32_t> numbers;
  std::optional<std::int64_t> discount;
};

// Moves the installments with the given numbers, in order, into the open invoice of today and
// answers the card's detail. Each must be pending in an invoice after the receiving one; the
// discount (when above 0) must stay below the anticipated sum.
CardDetail anticipate_installments(db::Db& db, std::string_view purchase_id, const AnticipateInput& input,
                                   std::string_view today);

// Undoes the purchase's latest anticipation discount (in a transaction of its own), then puts
// every pending anticipated installment back into its former invoice and due date. Refused
// before anything is touched when such an installment would go back into an invoice paid since.
CardDetail undo_anticipation(db::Db& db, std::string_view purchase_id, std::string_view today);

}  // namespace valmora::services::cards
