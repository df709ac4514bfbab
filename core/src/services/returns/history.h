#pragma once
// The value history of the whole portfolio or of one investment: dated points with the value,
// the money put in so far and an index of the accumulated return, and the period of the whole
// range against the CDI and the IPCA.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"
#include "core/src/services/returns/returns.h"

namespace valmora::services::returns {

struct HistoryPoint {
  std::string date;
  std::int64_t value = 0;
  std::int64_t invested = 0;
  std::int64_t index_bp = 10000;  // 10000 plus the chain-linked return from the start, in bp
};

struct PortfolioHistory {
  std::vector<HistoryPoint> points;
  std::optional<PeriodReturn> period;  // key "custom"
};

// The history up to `today`, of `investment_id` (NotFound "investimento" when it is not one of
// the family's) or of every investment, starting at the first value point or at `from` when that
// is a later date (a text that is not a date is ignored). The index accrual runs up to
// `accrual_date` (the computer's date).
[[nodiscard]] PortfolioHistory portfolio_history(db::Db& db, const std::string& family_id,
                                                 const std::optional<std::string>& investment_id,
                                                 const std::optional<std::string>& from, dates::Date today,
                                                 dates::Date accrual_date);

}  // namespace valmora::services::returns
