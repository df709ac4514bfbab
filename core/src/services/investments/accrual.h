#pragma once
// The valuation of investments that follow the CDI or the Selic rate: the value is compounded
// day by day over the cached daily rates from a stored starting point (the index base), with the
// movements logged after the base folded in, each from its own date.
//
// The arithmetic is exact: money is split into tranches held in millionths of a centavo in
// 128-bit integers, each day's growth is rounded half up at that resolution, and whole centavos
// are read off by truncation. Only the days the series has a rate for grow (no day count).
//
// The valuations answer nothing and write nothing while the online rates feature is off, and
// for investments without an index or without rate coverage; the caller then keeps the stored
// value. None of these checks the family (callers have already read the investment in it) or
// opens a transaction: they run inside the caller's. Database failures pass through as
// AppError{DbError}.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"
#include "core/src/money/money.h"
#include "core/src/services/investments/movements.h"
#include "core/src/services/online/cache.h"

namespace valmora::services::investments {

// Millionths of a centavo.
using Tranche = __int128;

inline constexpr std::int64_t kMillionths = 1000000;
// The most a tranche, and a whole value, counts: the most an investment's value may be, as typed
// or moved (R$ 1 trilhão).
inline constexpr std::int64_t kMaxTrancheCentavos = money::kMoneyLimit;

// A tranche grown by one day's rate `rate` (fraction × 10^8) at `percent_bp` of the index,
// rounded half up to a millionth of a centavo (floor of the product plus one half).
[[nodiscard]] Tranche grow_tranche(Tranche amount, std::int64_t rate, std::int64_t percent_bp);

struct AccrualResult {
  // The value at the start of each rate date (after that date's movements, before its growth),
  // then one final point.
  std::vector<std::pair<dates::Date, std::int64_t>> points;
  // The movements dated after the base, as applied, each with the date on which it entered.
  std::vector<std::pair<dates::Date, std::int64_t>> applied;
  std::int64_t value = 0;
  dates::Date base_date;
  dates::Date last_rate_date;  // the base date when no rate was applied
};

// The value of `base_value` (centavos, as of the end of `base_date`) at `target`, with the flows
// folded in. Pure: flows dated on or before the base date are grown up to it and join at once;
// later ones enter on the first rate date on or after their own date, and those past the last
// rate used enter at the end with their own dates. A redemption takes from the oldest tranches
// and never below zero.
[[nodiscard]] AccrualResult accrue_index(const online::RateMap& series, std::int64_t percent_bp,
                                         std::int64_t base_value, dates::Date base_date,
                                         std::vector<IndexFlow> flows, dates::Date target);

// The starting point of an indexed investment.
struct IndexBase {
  std::string indexer;
  std::int64_t percent_bp = 10000;
  std::int64_t value = 0;
  dates::Date through;       // the last day whose rate is inside `value`
  std::int64_t log_id = 0;   // the newest change-history id already inside `value`
};

// The stored base; nothing for a missing row or an investment without an index. A base left
// incomplete is repaired from the current value and accrued_until when that date is readable
// (and written back); otherwise nothing.
[[nodiscard]] std::optional<IndexBase> load_index_base(db::Db& db, const std::string& investment_id);

// Stores the base (value as of the end of `through`) with the newest change-history id, and
// sets accrued_until to the same date. Leaves current_value and updated_at alone.
void store_index_base(db::Db& db, const std::string& investment_id, std::int64_t value, const std::string& through);

// The base's value without one movement it already holds: the movement's amount, grown from its
// date through the base date as the accrual grows a movement dated inside the base, taken out of
// a deposit's base (put back into a redemption's) at the base's own date. Never below 0.
[[nodiscard]] std::int64_t base_without_movement(const online::RateMap& series, const IndexBase& base,
                                                 dates::Date date, std::int64_t signed_amount);

// The value at `target` from the base. Without a base, the stored value is taken as accrued
// through the latest published rate on or before `target` and stored as the first base.
[[nodiscard]] std::optional<AccrualResult> index_value_until(db::Db& db, const std::string& investment_id,
                                                             dates::Date target);

// Brings the stored value and accrued_until up to `target`; answers the value. Writes nothing
// when both already agree; updated_at moves only when the value changes.
std::optional<std::int64_t> apply_index_accrual(db::Db& db, const std::string& investment_id, dates::Date target);

// The value at `target` rebuilt from the application date with every movement not undone, or
// nothing when the series does not reach back to a week after the eve of the application.
// Writes nothing.
[[nodiscard]] std::optional<std::int64_t> recompute_value_from_index(db::Db& db, const std::string& family_id,
                                                                     const std::string& investment_id,
                                                                     dates::Date target);

// The Selic series for exactly "selic", the CDI series for any other text.
[[nodiscard]] online::RateMap load_rate_series(db::Db& db, const std::string& indexer);

}  // namespace valmora::services::investments
