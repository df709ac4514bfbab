#pragma once
// The yardsticks of the portfolio: the CDI and the IPCA accumulated over a window from the
// cached central-bank series, the yearly CDI, and the rounding of returns to basis points.
// Nothing here writes to the database.
#include <cstdint>
#include <optional>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"
#include "core/src/services/online/cache.h"

namespace valmora::services::investments {

struct Benchmark {
  std::optional<__int128> cdi_product;  // the CDI factor over the window, units of 10^-12
  std::optional<std::int64_t> cdi_bp;   // present exactly when cdi_product is
  std::optional<std::int64_t> ipca_bp;
  dates::Date from;
  dates::Date to;
};

// The two cached series a benchmark reads. A command that computes many benchmarks loads them
// once: nothing writes the cache while a command runs.
struct BenchmarkSeries {
  online::RateMap cdi;
  online::RateMap ipca;
};
[[nodiscard]] BenchmarkSeries load_benchmark_series(db::Db& db);

// The CDI over [from, to) — the rate dated `to` is not counted — when the cached series starts
// at most 7 days after `from`; the IPCA of the months after from's month up to to's month, when
// the cached series starts no later than the month after from's. Neither when from is not
// before to. A missing or short series is never an error; database failures pass through.
[[nodiscard]] Benchmark compute_benchmark(db::Db& db, dates::Date from, dates::Date to);
[[nodiscard]] Benchmark compute_benchmark(const BenchmarkSeries& series, dates::Date from, dates::Date to);

// x rounded to a whole number, halves away from zero, saturated to 64 bits (NaN gives 0).
[[nodiscard]] std::int64_t to_bp(double x);

// The CDI of the twelve months up to `today` in basis points; when the cache does not reach
// back that far, the last daily rate on or before today compounded over 252 business days;
// nothing without any CDI rate.
[[nodiscard]] std::optional<std::int64_t> current_cdi_annual(db::Db& db, dates::Date today);

}  // namespace valmora::services::investments
