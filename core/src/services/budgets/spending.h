#pragma once
// A month's expense per main category: what the budget views and the spending alerts set beside
// the plan. Reads only.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/src/db/db.h"

namespace valmora::services::budgets {

// The two sums of one main category key in a month.
struct SpendingSums {
  std::int64_t confirmed = 0;  // entries of status 'confirmed'
  std::int64_t pending = 0;    // entries of status 'pending'
};

// Keyed by the main category's id; the empty key (none) gathers spending whose category is
// missing or not found. Only keys that had at least one entry are present.
using CategorySpending = std::unordered_map<std::optional<std::string>, SpendingSums>;

// The family's expense of (year, month), month 1..12 (the caller checks it). Counts entries of
// type 'expense' with status confirmed or pending dated within the month: an entry split into
// parts counts each part under the part's category, any other entry its whole amount under its
// own category (a card purchase whole, in the month of its date); a subcategory counts under
// its parent (one level). Transfers, card payments, income, investments, redemptions and
// cancelled entries never count. Throws AppError{InvalidInput} "soma monetária excedeu o
// limite" when a sum overflows; a database failure passes through as AppError{DbError}.
[[nodiscard]] CategorySpending month_spending_by_category(db::Db& db, const std::string& family_id, std::int32_t year,
                                                          std::uint32_t month);

}  // namespace valmora::services::budgets
