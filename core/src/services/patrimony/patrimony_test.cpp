// The totals of the net worth and each stored month in today's money by the cached IPCA.
#include "core/src/services/patrimony/patrimony.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "core/src/db/test_support.h"
#include "core/src/services/online/cache.h"
#include "core/src/testing/test_helpers.h"

namespace valmora::services::patrimony {
namespace {

constexpr std::int64_t kMax = INT64_MAX;

TEST(NetWorthParts, TotalsAndOverflow) {
  EXPECT_EQ(net_worth_parts(-50000, 200000, 0, 30000, 10000),
            (NetWorthParts{-50000, 200000, 0, 30000, 10000, 150000, 40000, 110000}));
  EXPECT_EQ(net_worth_parts(0, 0, 0, 0, 0), NetWorthParts{});
  EXPECT_EQ(net_worth_parts(kMax, 0, 0, kMax, 0).net, 0);

  const auto overflow = [](auto work) {
    testing::expect_error(work, ErrorKind::InvalidInput, "soma monetária excedeu o limite");
  };
  overflow([] { (void)net_worth_parts(kMax, 1, 0, 0, 0); });
  overflow([] { (void)net_worth_parts(0, 0, 0, kMax, 1); });
  overflow([] { (void)net_worth_parts(-kMax, 0, 0, 2, 0); });  // net below the 64-bit range
}

class PatrimonyMonthTest : public ::testing::Test {
 protected:
  void cache_ipca(const char* payload) { online::upsert_online_cache(db_, "taxa:ipca", payload); }

  std::optional<std::int64_t> net_today(const char* month, std::int64_t net) {
    // The whole net in the accounts part, or what is below zero in the liabilities.
    const PatrimonySnapshot s{month, net >= 0 ? net : 0, 0, 0, net >= 0 ? 0 : -net, 0};
    const PatrimonyMonth m = patrimony_month(db_, s);
    EXPECT_EQ(m.month, month);
    EXPECT_EQ(m.parts.net, net);
    return m.net_today;
  }

  db::Db db_ = db::open_migrated_temp_db();
};

TEST_F(PatrimonyMonthTest, NetInTodaysMoney) {
  EXPECT_EQ(net_today("2024-03", 100000), std::nullopt);  // nothing cached

  cache_ipca(R"({"2024-01-01":420000,"2024-02-01":830000,"2024-03-01":160000})");
  const struct {
    const char* month;
    std::int64_t net;
    std::optional<std::int64_t> today;
  } cases[] = {
      {"2023-12", 100000, 101415},  // F = 1.014154915776
      {"2024-01", 100000, 100991},  // February and March: 1.0083 × 1.0016
      {"2024-02", 100000, 100160},
      {"2024-03", 100000, 100000},
      {"2024-07", 100000, 100000},      // after the series
      {"2023-11", 100000, std::nullopt},  // the series begins two months later
      {"2023-12", -100000, -101415},     // rounded toward minus infinity, not toward zero
      {"2024-02", -1, -1},
      {"2023-12", 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(net_today(c.month, c.net), c.today) << c.month << " " << c.net;
}

TEST_F(PatrimonyMonthTest, SeriesEdges) {
  // A series beginning in January follows a December snapshot of the year before.
  cache_ipca(R"({"2025-01-01":1000000})");
  EXPECT_EQ(net_today("2024-12", 100000), 101000);
  EXPECT_EQ(net_today("2024-11", 100000), std::nullopt);

  // A negative month lowers the value.
  cache_ipca(R"({"2025-01-01":-1000000})");
  EXPECT_EQ(net_today("2024-12", 100000), 99000);

  // An unreadable payload counts as nothing cached.
  cache_ipca(R"({"2025-01-01":0.5})");
  EXPECT_EQ(net_today("2024-12", 100000), std::nullopt);

  // Rates that cannot be carried in the factor, or a result beyond 64 bits, give no value.
  cache_ipca(R"({"2025-01-01":9000000000000000000,"2025-02-01":9000000000000000000})");
  EXPECT_EQ(net_today("2024-12", 100000), std::nullopt);
  cache_ipca(R"({"2025-01-01":100000000})");  // +100%
  EXPECT_EQ(net_today("2024-12", kMax), std::nullopt);
  EXPECT_EQ(net_today("2025-01", kMax), kMax);
}

}  // namespace
}  // namespace valmora::services::patrimony
