#pragma once
// Spending alerts: the main expense categories whose confirmed expense this month runs clearly
// above their typical month, the median of the months before. Reads only; nothing is stored.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"

namespace valmora::services::insights {

struct SpendingAlert {
  std::optional<std::string> category_id;  // none: expenses without a category
  std::string name;                        // "Sem categoria" for none, "Categoria" when not found
  std::optional<std::string> color;
  std::int64_t spent = 0;     // confirmed expense of today's month
  std::int64_t typical = 0;   // the median of the history
  std::int64_t above_bp = 0;  // spent ÷ typical in basis points, minus 10000
  std::uint32_t months = 0;   // how many months the median was taken over (3 to 6)

  bool operator==(const SpendingAlert&) const = default;
};

// The alerts of the month of `today` ("%Y-%m-%d"; only its year and month matter). A main
// category key's history is its confirmed sums above zero in the six calendar months before;
// with at least three of them, the typical month is their median (the two middle values
// averaged, rounded down, for an even count), and the key alerts when it spent at least
// R$ 50,00 and at least 30% more than that. Ordered by spent − typical, largest first, then by
// name (bytes). Throws AppError{InvalidInput} "a data de hoje é inválida" before reading
// anything, NotFound "a família ainda não foi criada", and the errors of
// month_spending_by_category; a database failure passes through.
[[nodiscard]] std::vector<SpendingAlert> spending_alerts(db::Db& db, std::string_view today);

}  // namespace valmora::services::insights
