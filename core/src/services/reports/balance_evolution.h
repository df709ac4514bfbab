#pragma once
// The month-end balance of the family's active accounts over a run of up to 24 months. Reads only.
#include <cstdint>
#include <string>
#include <vector>

#include "core/src/db/db.h"

namespace valmora::services::reports {

struct BalancePoint {
  std::int32_t year = 0;
  std::uint32_t month = 1;
  std::string date;          // the month's last day
  std::int64_t balance = 0;  // sum of the counted accounts' balances at the end of `date`
  std::uint32_t accounts = 0;
};

// One point per month of month_list(year, month, months): the active accounts (archived ones
// never count) that already existed on the month's last day, with their balances of confirmed
// entries up to it. Throws month_list's errors, NotFound "a família ainda não foi criada" and
// "soma monetária excedeu o limite".
[[nodiscard]] std::vector<BalancePoint> balance_evolution(db::Db& db, std::int32_t year, std::uint32_t month,
                                                          std::uint32_t months);

}  // namespace valmora::services::reports
