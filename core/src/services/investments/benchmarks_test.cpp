/*
 * Checks the benchmark computations against a temporary database. Each test fills the online cache
 * with JSON maps from date to rate under "taxa:cdi" or "taxa:ipca". The fixture owns the TempDb,
 * and cache() upserts a payload, so a later call replaces the series earlier ones stored. The
 * cases cover the window bounds, the CDI start slack, the IPCA month rule, to_bp's rounding and
 * saturation, and the fallback of current_cdi_annual.
 */
#include "core/src/services/investments/benchmarks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/src/db/test_support.h"
#include "core/src/services/online/cache.h"

namespace valmora::services::investments {
namespace {

dates::Date d(std::string_view text) { return *dates::Date::parse(text); }

class Benchmarks : public ::testing::Test {
 protected:
  void cache(std::string_view key, std::string_view payload) { online::upsert_online_cache(db, key, payload); }

  db::TempDb temp = db::make_temp_db();
  db::Db& db = temp.db;
};

TEST_F(Benchmarks, CdiCountsFromIncludedToExcluded) {
  // The huge rate is dated on `to`, so the result shows it was left out.
  cache("taxa:cdi", R"({"2024-03-01":40168,"2024-03-04":40168,"2024-03-05":99999999})");
  const auto b = compute_benchmark(db, d("2024-03-01"), d("2024-03-05"));
  ASSERT_TRUE(b.cdi_product);
  // Two steps of 40168: 1000401680000 × 1.00040168 = 1000803521346.82, which rounds to
  // 1000803521347.
  EXPECT_TRUE(*b.cdi_product == static_cast<__int128>(1000803521347));
  EXPECT_EQ(b.cdi_bp, 8);
  EXPECT_EQ(b.ipca_bp, std::nullopt);
  EXPECT_EQ(b.from, d("2024-03-01"));
  EXPECT_EQ(b.to, d("2024-03-05"));

  const auto same_day = compute_benchmark(db, d("2024-03-01"), d("2024-03-01"));
  EXPECT_FALSE(same_day.cdi_product);
  EXPECT_EQ(same_day.cdi_bp, std::nullopt);

  // The series may start up to a week after the window does.
  struct Case {
    std::string_view first;
    bool counted;
  };
  // From 2024-02-01, seven days of slack reach 2024-02-08 inclusive, and one day later fails.
  constexpr Case cases[] = {{"2024-02-08", true}, {"2024-02-09", false}};
  for (const auto& c : cases) {
    cache("taxa:cdi", std::string(R"({")") + std::string(c.first) + R"(":40168})");
    const auto r = compute_benchmark(db, d("2024-02-01"), d("2024-03-01"));
    EXPECT_EQ(r.cdi_bp.has_value(), c.counted) << c.first;
    EXPECT_EQ(r.cdi_product.has_value(), c.counted) << c.first;
  }
  // An empty JSON object is an empty series, which yields no CDI.
  cache("taxa:cdi", "{}");
  EXPECT_FALSE(compute_benchmark(db, d("2024-02-01"), d("2024-03-01")).cdi_bp);
}

TEST_F(Benchmarks, IpcaCountsTheMonthsAfterFromUpToTo) {
  cache("taxa:ipca", R"({"2024-01-01":420000,"2024-02-01":830000,"2024-03-01":160000,"2024-04-01":380000})");
  // February and March: 1.0083 × 1.0016 = 1.00991328 → 99 bp (January's 0,42% is not counted).
  EXPECT_EQ(compute_benchmark(db, d("2024-01-15"), d("2024-03-10")).ipca_bp, 99);
  // from and to share a month, so no month counts and the result is 0, not empty.
  EXPECT_EQ(compute_benchmark(db, d("2024-03-05"), d("2024-03-20")).ipca_bp, 0);
  EXPECT_EQ(compute_benchmark(db, d("2024-03-05"), d("2024-03-05")).ipca_bp, std::nullopt);

  // The series must begin no later than the month after from's month.
  cache("taxa:ipca", R"({"2024-02-01":830000,"2024-03-01":160000})");
  EXPECT_EQ(compute_benchmark(db, d("2024-01-15"), d("2024-03-10")).ipca_bp, 99);
  cache("taxa:ipca", R"({"2024-03-01":160000})");
  // The series starts in March, after February, which is the month after from's, so the IPCA is
  // absent.
  EXPECT_EQ(compute_benchmark(db, d("2024-01-15"), d("2024-03-10")).ipca_bp, std::nullopt);
  // A deflation month counts negative.
  cache("taxa:ipca", R"({"2024-01-01":-20000,"2024-02-01":-20000})");
  // Two months of −0.02% give 0.9998² = 0.99960004, that is −3.9996 bp, truncated toward zero to
  // −3.
  EXPECT_EQ(compute_benchmark(db, d("2023-12-15"), d("2024-02-10")).ipca_bp, -3);
}

TEST(ToBp, RoundsHalfAwayAndSaturates) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    double x;
    std::int64_t bp;
  };
  // 9.3e18 lies above 2^63 and saturates, while exactly −2^63 converts without saturating.
  const Case cases[] = {
      {0.5, 1},   {-0.5, -1},   {2.4999, 2},         {-2.5, -3},  {1065.0, 1065},
      {1e300, kMax}, {-1e300, kMin}, {9.3e18, kMax}, {-9.3e18, kMin}, {-9223372036854775808.0, kMin},
      {std::numeric_limits<double>::infinity(), kMax}, {-std::numeric_limits<double>::infinity(), kMin},
      {std::nan(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(to_bp(c.x), c.bp) << c.x;
}

TEST_F(Benchmarks, CurrentCdiAnnual) {
  const auto today = d("2025-03-12");
  EXPECT_EQ(current_cdi_annual(db, today), std::nullopt);
  // A cache that starts well after a year ago: the last daily rate over 252 business days.
  cache("taxa:cdi", R"({"2025-03-01":10000,"2025-03-11":40168,"2025-03-13":1})");
  EXPECT_EQ(current_cdi_annual(db, today), 1065);
  // A cache that reaches back a year (7 days of slack): the twelve months' CDI.
  cache("taxa:cdi", R"({"2024-03-19":40168,"2024-06-03":40168,"2025-03-12":40168})");
  EXPECT_EQ(current_cdi_annual(db, today), 8);
  // The only rate is after today, so neither path finds one.
  cache("taxa:cdi", R"({"2025-03-13":40168})");
  EXPECT_EQ(current_cdi_annual(db, today), std::nullopt);
}

}  // namespace
}  // namespace valmora::services::investments
