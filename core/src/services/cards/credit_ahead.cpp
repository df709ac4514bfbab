/*
 * Walks the amounts once, keeping a running surplus. A positive amount draws what it can from the
 * surplus and leaves the rest to pay; an amount of zero or below adds its size to the surplus.
 */
#include "core/src/services/cards/credit_ahead.h"

#include <algorithm>
#include <limits>

#include "core/src/error/app_error.h"
#include "core/src/money/money.h"

namespace valmora::services::cards {

std::vector<CreditAhead> credit_ahead(std::span<const std::int64_t> amounts) {
  std::vector<CreditAhead> out;
  out.reserve(amounts.size());
  std::int64_t surplus = 0;  // never below zero
  for (const std::int64_t amount : amounts) {
    CreditAhead part;
    if (amount > 0) {
      part.taken = std::min(surplus, amount);
      part.to_pay = amount - part.taken;
      surplus -= part.taken;
    } else {
      // The negation of the minimum cannot be represented, so that amount is refused before
      // negating.
      if (amount == std::numeric_limits<std::int64_t>::min()) throw invalid_input(money::kSumOverflowMessage);
      surplus = money::add_money(surplus, -amount);
    }
    out.push_back(part);
  }
  return out;
}

}  // namespace valmora::services::cards
