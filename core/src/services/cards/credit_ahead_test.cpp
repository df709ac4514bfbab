#include "core/src/services/cards/credit_ahead.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/src/services/cards/card_test_fixture.h"

namespace valmora::services::cards {
namespace {

using testing::message_of;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

TEST(CreditAhead, EachInvoiceTakesWhatTheEarlierOnesLeftOver) {
  struct Case {
    std::vector<std::int64_t> amounts;
    std::vector<std::pair<std::int64_t, std::int64_t>> taken_and_to_pay;
  };
  const Case cases[] = {
      {{}, {}},
      {{10000, 0}, {{0, 10000}, {0, 0}}},
      // 150,00 in favour: the next invoice takes 100,00 of it and the one after the last 50,00.
      {{-15000, 10000, 30000}, {{0, 0}, {10000, 0}, {5000, 25000}}},
      // A surplus never goes back to an earlier invoice; empty ones pass it on untouched.
      {{10000, -5000, 0, 3000}, {{0, 10000}, {0, 0}, {0, 0}, {3000, 0}}},
      // Surpluses add up across invoices.
      {{-10000, 3000, -2000, 20000}, {{0, 0}, {3000, 0}, {0, 0}, {9000, 11000}}},
      {{-kMax, kMax}, {{0, 0}, {kMax, 0}}},
  };
  for (const Case& c : cases) {
    const std::vector<CreditAhead> ahead = credit_ahead(c.amounts);
    ASSERT_EQ(ahead.size(), c.taken_and_to_pay.size());
    for (std::size_t i = 0; i < ahead.size(); ++i) {
      const std::string where = "invoice " + std::to_string(i) + " of " + ::testing::PrintToString(c.amounts);
      EXPECT_EQ(ahead[i].taken, c.taken_and_to_pay[i].first) << where;
      EXPECT_EQ(ahead[i].to_pay, c.taken_and_to_pay[i].second) << where;
    }
  }
}

TEST(CreditAhead, ASurplusOutOfRangeIsRefused) {
  const std::vector<std::vector<std::int64_t>> cases = {{std::numeric_limits<std::int64_t>::min()}, {-kMax, -1}};
  for (const auto& amounts : cases) {
    EXPECT_EQ(message_of([&] { (void)credit_ahead(amounts); }), "soma monetária excedeu o limite")
        << ::testing::PrintToString(amounts);
  }
}

}  // namespace
}  // namespace valmora::services::cards
