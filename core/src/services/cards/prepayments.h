#pragma once
// Prepayments of a card invoice (money leaves an account now and lowers the invoice as a
// credit), their undo, and the list of a card's active credits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/cards/summaries.h"

namespace valmora::services::cards {

struct PrepaymentInput {
  std::optional<std::string> invoice_id;  // blank: the open invoice of the date
  std::optional<std::string> account_id;  // blank: the card's payment account
  std::string date;
  std::int64_t amount = 0;
};

// One active credit of a card as the interface lists it.
struct CardCredit {
  std::string id;
  std::string kind;
  std::string description;
  std::string date;
  std::int64_t amount = 0;
  std::int64_t credit_amount = 0;
  std::optional<std::string> invoice_reference_month;
  std::optional<std::string> transaction_id;
  bool anticipation = false;
};

// Books the prepayment entry and its credit on the invoice and answers the card's detail. An open
// invoice takes any amount; a closed or overdue one less than its total; a paid one none. The
// date may not lie after today.
CardDetail prepay_card_invoice(db::Db& db, std::string_view card_id, const PrepaymentInput& input,
                               std::string_view today);

// Cancels the family's prepayment credit with its carries and its entry. Refused once any of them
// lies on a paid invoice; NotFound "adiantamento não encontrado" when it is not active.
CardDetail undo_card_prepayment(db::Db& db, std::string_view credit_id, std::string_view today);

// The active credits of the current family's card, newest date first, then newest row first.
// An unknown card (or one of another family) gives an empty list.
[[nodiscard]] std::vector<CardCredit> list_card_credits(db::Db& db, std::string_view card_id);

}  // namespace valmora::services::cards
