/*
 * Turns cached CDI and IPCA rates into accumulated fixed-point factors over a date window and into
 * basis points. A factor is an __int128 in units of 10^-12 that starts at kOne. accumulate
 * multiplies it by each rate, given in units of 10^-8, rounding half up and saturating at ±10^30.
 * The Db overload of compute_benchmark loads both series and hands them to the series overload.
 * current_cdi_annual first tries a twelve-month window and otherwise compounds the latest daily
 * rate.
 */
#include "core/src/services/investments/benchmarks.h"

#include <cmath>
#include <limits>

#include "core/src/services/investments/exact_division.h"
#include "core/src/services/online/cache.h"

namespace valmora::services::investments {
namespace {

using Factor = __int128;

constexpr Factor kOne = 1000000000000;  // 10^12
constexpr Factor kHalf = 500000000000;  // 5 × 10^11
// The CDI series may begin up to this many days after `from` and still be counted.
constexpr std::int64_t kCdiStartSlackDays = 7;
constexpr int kBusinessDaysPerYear = 252;

// Saturation bound of an accumulated factor: far beyond any real index, far from overflow.
constexpr Factor kFactorCeiling = static_cast<Factor>(1000000000000000000) * 1000000000000;  // 10^30

// C++ division truncates toward zero, so a negative quotient with a remainder steps down one.
// Example: -7 / 2 gives -3, remainder -1, so the result is -4.
Factor floor_div(Factor n, Factor d) {
  Factor q = n / d;
  if (n % d < 0) --q;
  return q;
}

// Products below 2^80 × 2^46 fit 127 bits, and their quotient by 10^12 stays under the ceiling.
constexpr Factor kFastProductLimit = static_cast<Factor>(1) << 80;
constexpr Factor kFastFactorLimit = static_cast<Factor>(1) << 46;

// One step of the accumulation: P × (1 + rate × 10^-8), rounded half up to 10^-12.
Factor accumulate(Factor product, std::int64_t rate) {
  // Multiplying by 10^4 moves the rate from 10^-8 to 10^-12 units. Example: rate 40168 gives
  // 1000401680000, that is 1.00040168.
  const Factor factor = kOne + static_cast<Factor>(rate) * 10000;
  // The fast path divides as unsigned, so it is taken only when both operands are non-negative and
  // below the limits.
  if (product >= 0 && product < kFastProductLimit && factor >= 0 && factor < kFastFactorLimit) {
    // The everyday case: the product fits 127 bits, is not negative and stays under the ceiling.
    return static_cast<Factor>(divide_by_10_pow_12(static_cast<unsigned __int128>(product * factor + kHalf)));
  }
  Factor next = 0;
  // An overflow in the product or in adding the half saturates to the ceiling, with the sign the
  // product would have had.
  if (__builtin_mul_overflow(product, factor, &next) || __builtin_add_overflow(next, kHalf, &next)) {
    return (product < 0) != (factor < 0) ? -kFactorCeiling : kFactorCeiling;
  }
  // Floor division after adding the half rounds negative values half up as well, not toward zero.
  const Factor out = floor_div(next, kOne);
  return out > kFactorCeiling ? kFactorCeiling : (out < -kFactorCeiling ? -kFactorCeiling : out);
}

// (P × 10^4 − 10^16) / 10^12, truncated toward zero, saturated to 64 bits.
std::int64_t product_bp(Factor product) {
  // Example: 1000803521347 gives (10008035213470000 − 10^16) / 10^12 = 8.03, so the result is 8.
  const Factor bp = (product * 10000 - kOne * 10000) / kOne;
  if (bp > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
  if (bp < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(bp);
}

}  // namespace

BenchmarkSeries load_benchmark_series(db::Db& db) {
  BenchmarkSeries out;
  out.cdi = online::load_cached_series(db, online::RateSeries::cdi);
  out.ipca = online::load_cached_series(db, online::RateSeries::ipca);
  return out;
}

Benchmark compute_benchmark(db::Db& db, dates::Date from, dates::Date to) {
  return compute_benchmark(load_benchmark_series(db), from, to);
}

Benchmark compute_benchmark(const BenchmarkSeries& series, dates::Date from, dates::Date to) {
  const auto& cdi = series.cdi;
  const auto& ipca = series.ipca;
  Benchmark out;
  out.from = from;
  out.to = to;
  // An empty or reversed window leaves every optional empty.
  if (!(from < to)) return out;

  if (!cdi.empty() && cdi.begin()->first <= dates::add_days(from, kCdiStartSlackDays)) {
    Factor product = kOne;
    // lower_bound(from) starts at the first rate on or after from, and `< to` leaves out the rate
    // dated `to`.
    for (auto it = cdi.lower_bound(from); it != cdi.end() && it->first < to; ++it) {
      product = accumulate(product, it->second);
    }
    out.cdi_product = product;
    out.cdi_bp = product_bp(product);
  }

  const auto from_month = dates::YearMonth::of(from);
  const auto to_month = dates::YearMonth::of(to);
  // If from and to fall in the same month, the loop finds no rate and the product stays kOne,
  // giving 0 bp rather than an empty result.
  if (!ipca.empty() && dates::YearMonth::of(ipca.begin()->first) <= from_month.plus_months(1)) {
    Factor product = kOne;
    for (auto it = ipca.lower_bound(from_month.plus_months(1).first_day()); it != ipca.end(); ++it) {
      if (dates::YearMonth::of(it->first) > to_month) break;
      product = accumulate(product, it->second);
    }
    out.ipca_bp = product_bp(product);
  }
  return out;
}

std::int64_t to_bp(double x) {
  if (std::isnan(x)) return 0;
  const double r = std::round(x);
  // 2^63 is exactly representable; every double at or above it is out of range.
  constexpr double kTwo63 = 9223372036854775808.0;
  // Converting a double at or beyond 2^63 to int64 is undefined, so those values and infinities
  // saturate first. Exactly -2^63 converts as is.
  if (r >= kTwo63) return std::numeric_limits<std::int64_t>::max();
  if (r < -kTwo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

std::optional<std::int64_t> current_cdi_annual(db::Db& db, dates::Date today) {
  const dates::Date from = dates::add_months(today, -12);
  const Benchmark b = compute_benchmark(db, from, today);
  // This is present only when the cache reaches within the slack of a year ago.
  if (b.cdi_bp) return b.cdi_bp;
  const auto cdi = online::load_cached_series(db, online::RateSeries::cdi);
  // upper_bound then stepping back finds the last rate on or before today. If that lands on begin,
  // no such rate exists.
  auto it = cdi.upper_bound(today);
  if (it == cdi.begin()) return std::nullopt;
  --it;
  const double daily = static_cast<double>(it->second) / 1e8;
  // Example: 40168 gives a daily rate of 0.00040168, and 1.00040168^252 − 1 ≈ 0.1065, so the
  // result is 1065 bp.
  return to_bp((std::pow(1.0 + daily, kBusinessDaysPerYear) - 1.0) * 10000.0);
}

}  // namespace valmora::services::investments
