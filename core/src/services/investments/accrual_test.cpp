#include "core/src/services/investments/accrual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/src/services/accounts/ledger_test_fixture.h"
#include "core/src/services/online/cache.h"

namespace valmora::services::investments {
namespace {

using testing::kFamily;
using Points = std::vector<std::pair<dates::Date, std::int64_t>>;

dates::Date d(std::string_view text) { return *dates::Date::parse(text); }

online::RateMap rates(std::initializer_list<std::string_view> days, std::int64_t rate = 40168) {
  online::RateMap out;
  for (const auto day : days) out[d(day)] = rate;
  return out;
}

TEST(IndexGrowth, RoundsHalfUpAtMillionths) {
  struct Case {
    Tranche amount;
    std::int64_t rate;
    std::int64_t percent;
    Tranche grown;
  };
  const Case cases[] = {
      {100000000000, 40168, 10000, 100040168000},  // 100000 centavos at 100%
      {100000000000, 40168, 11000, 100044184800},  // at 110%
      {123456789, 40168, 10000, 123506379},        // exact product ,123...: down
      {1, 50000000, 10000, 2},                     // exactly one half: up
      {-1, 50000000, 10000, -1},                   // one half below zero: up as well
      {0, 40168, 10000, 0},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(grow_tranche(c.amount, c.rate, c.percent) == c.grown) << static_cast<std::int64_t>(c.amount);
  }
}

TEST(IndexGrowth, FastPathMatchesTheExactFormula) {
  constexpr Tranche kE10 = 10000000000;
  constexpr Tranche kE12 = 1000000000000;
  // The largest amount, rate and share drawn below: the exact product stays within 127 bits.
  constexpr Tranche kLargestAmount = (kE10 * kE10 - 1) * 1000000;
  constexpr Tranche kLargestFactor = static_cast<Tranche>(1999999) * 50000 + kE12;
  constexpr Tranche kTrancheMax = static_cast<Tranche>(~static_cast<unsigned __int128>(0) >> 1);
  static_assert(kLargestAmount <= (kTrancheMax - kE12 / 2) / kLargestFactor);

  std::mt19937_64 rng(11);
  Tranche largest_drawn = 0;
  for (int i = 0; i < 20000; ++i) {
    // Amounts below 10^20 millionths (R$ 1 trilhão), drawn in two parts as 10^20 does not fit
    // 64 bits; rates and shares of any realistic size.
    const Tranche high = static_cast<Tranche>(rng() % 10000000000);
    const Tranche drawn = high * kE10 + static_cast<Tranche>(rng() % 10000000000);
    largest_drawn = std::max(largest_drawn, drawn);
    const Tranche amount = drawn * (i % 7 == 0 ? 1000000 : 1);  // some above 2^80
    const std::int64_t rate = static_cast<std::int64_t>(rng() % 2000000) - (i % 5 == 0 ? 1000000 : 0);
    const std::int64_t percent = 1 + static_cast<std::int64_t>(rng() % 50000);
    const Tranche n = amount * (static_cast<Tranche>(rate) * percent + kE12) + kE12 / 2;
    Tranche expected = n / kE12;
    if (n % kE12 < 0) --expected;
    ASSERT_TRUE(grow_tranche(amount, rate, percent) == expected) << i;
  }
  // The draws reach the top tenth of the range, well above what one 64-bit number holds.
  EXPECT_TRUE(largest_drawn >= 9 * kE10 * kE10 / 10) << static_cast<double>(largest_drawn);
}

TEST(IndexAccrual, DepositOnSaturdayEntersOnMonday) {
  const auto series = rates({"2025-03-07", "2025-03-10", "2025-03-11", "2025-03-12"});
  const std::vector<IndexFlow> flows{{d("2025-03-08"), 50000}};
  const auto r = accrue_index(series, 11000, 1000000, d("2025-03-06"), flows, d("2025-03-11"));
  EXPECT_EQ(r.points, (Points{{d("2025-03-07"), 1000000},
                              {d("2025-03-10"), 1050441},
                              {d("2025-03-11"), 1050905},
                              {d("2025-03-12"), 1051370}}));
  EXPECT_EQ(r.applied, (Points{{d("2025-03-10"), 50000}}));
  EXPECT_EQ(r.value, 1051370);
  EXPECT_EQ(r.base_date, d("2025-03-06"));
  EXPECT_EQ(r.last_rate_date, d("2025-03-11"));

  // A rate dated the target itself: the final point is the day after.
  const auto to12 = accrue_index(series, 11000, 1000000, d("2025-03-06"), flows, d("2025-03-12"));
  EXPECT_EQ(to12.value, 1051834);
  EXPECT_EQ(to12.points.back(), std::make_pair(d("2025-03-13"), std::int64_t{1051834}));
  EXPECT_EQ(to12.last_rate_date, d("2025-03-12"));

  // A deposit dated after the last published rate enters at the end with its own date.
  const auto late = accrue_index(series, 11000, 1000000, d("2025-03-06"), {{d("2025-03-13"), 700}}, d("2025-03-13"));
  EXPECT_EQ(late.applied, (Points{{d("2025-03-13"), 700}}));
  EXPECT_EQ(late.value, 1001768 + 700);  // four days of growth, then the deposit
}

TEST(IndexAccrual, RedemptionsAndFlowsInsideTheBase) {
  const auto series = rates({"2025-03-04", "2025-03-05", "2025-03-06", "2025-03-07"});
  // Larger than every tranche: they empty and the excess is not carried to a later deposit.
  const auto emptied = accrue_index(series, 10000, 1000, d("2025-03-06"),
                                    {{d("2025-03-07"), -5000}, {d("2025-03-08"), 300}}, d("2025-03-08"));
  EXPECT_EQ(emptied.value, 300);
  EXPECT_EQ(emptied.points.front(), std::make_pair(d("2025-03-07"), std::int64_t{0}));

  // Logged after the base but dated two rate days before it: grown by those and the base date's rate.
  const auto inside = accrue_index(series, 10000, 0, d("2025-03-06"), {{d("2025-03-04"), 100000}}, d("2025-03-06"));
  EXPECT_EQ(inside.value, 100120);
  EXPECT_TRUE(inside.applied.empty());
  EXPECT_EQ(inside.points, (Points{{d("2025-03-06"), 100120}}));

  // A redemption takes from the oldest tranche first; the later deposit keeps growing whole.
  const auto two = accrue_index(series, 10000, 100000, d("2025-03-03"),
                                {{d("2025-03-04"), 100000}, {d("2025-03-05"), -100000}}, d("2025-03-05"));
  // The first tranche keeps its 40 centavos of yield and the second grows twice: 40 + 100080.
  EXPECT_EQ(two.value, 100120);
  EXPECT_EQ(two.points[1], std::make_pair(d("2025-03-05"), std::int64_t{100080}));
  // No series: base plus movements, no growth.
  const auto flat = accrue_index({}, 10000, 500, d("2025-03-06"), {{d("2025-03-09"), 20}}, d("2025-03-10"));
  EXPECT_EQ(flat.value, 520);
  EXPECT_EQ(flat.last_rate_date, d("2025-03-06"));
  EXPECT_EQ(flat.points, (Points{{d("2025-03-10"), 520}}));
}

// A value grows past R$ 1 bilhão like any other and counts at most R$ 1 trilhão, the most an
// investment's value may be typed or moved to.
TEST(IndexAccrual, AValueCountsAtMostOneTrillion) {
  EXPECT_EQ(accrue_index(rates({"2025-03-07"}), 10000, 100000000000, d("2025-03-06"), {}, d("2025-03-07")).value,
            100040168000);
  const auto r = accrue_index(rates({"2025-03-07"}), 10000, 100000000000000, d("2025-03-06"), {}, d("2025-03-07"));
  EXPECT_EQ(r.value, 100000000000000);
  const auto two = accrue_index(rates({"2025-03-07"}), 10000, 99999999999000, d("2025-03-06"), {{d("2025-03-06"), 5}},
                                d("2025-03-07"));
  EXPECT_EQ(two.value, 100000000000000);
  const auto below = accrue_index({}, 10000, 99999999999000, d("2025-03-06"), {{d("2025-03-06"), 5}}, d("2025-03-07"));
  EXPECT_EQ(below.value, 99999999999005);
}

class IndexedInvestment : public testing::LedgerFixture {
 protected:
  void SetUp() override {
    LedgerFixture::SetUp();
    db.exec("INSERT INTO settings (key, value) VALUES ('online_rates', '1')");
    id = investment("CDB 110%");
    db.exec(
        "UPDATE investments SET indexer = 'cdi', indexer_percent_bp = 11000, invested_amount = 1000000, "
        "current_value = 1000000, application_date = '2025-03-07', updated_at = '2000-01-01T00:00:00.000Z' "
        "WHERE id = ?1",
        id);
  }
  void cache_cdi(std::string_view payload) { online::upsert_online_cache(db, "taxa:cdi", payload); }
  std::string column(std::string_view sql) {
    return db.query_one(sql, [](const db::Row& r) { return r.is_null(0) ? "NULL" : r.text(0); }, id).value_or("-");
  }
  std::int64_t deposit(std::int64_t amount, std::string_view date) {
    return insert_movement_entry(
        db, MovementEntry{id, MovementKind::deposit, amount, std::string(date), amount, amount, {}, {}, {}});
  }

  std::string id;
  std::string family{kFamily};
  static constexpr std::string_view kCdi =
      R"({"2025-03-07":40168,"2025-03-10":40168,"2025-03-11":40168,"2025-03-12":40168})";
};

TEST_F(IndexedInvestment, AppliesFromTheBaseWithLoggedMovements) {
  cache_cdi(kCdi);
  store_index_base(db, id, 1000000, "2025-03-06");
  EXPECT_EQ(column("SELECT value_base_through || ' ' || accrued_until FROM investments WHERE id = ?1"),
            "2025-03-06 2025-03-06");
  const auto entry = deposit(50000, "2025-03-08");
  db.exec("UPDATE investments SET invested_amount = 1050000 WHERE id = ?1", id);
  const auto base = load_index_base(db, id);
  ASSERT_TRUE(base);
  EXPECT_EQ(base->percent_bp, 11000);
  EXPECT_EQ(base->log_id + 1, entry);  // the movement is on top of the base

  EXPECT_EQ(apply_index_accrual(db, id, d("2025-03-11")), 1051370);
  EXPECT_EQ(column("SELECT current_value || ' ' || accrued_until FROM investments WHERE id = ?1"), "1051370 2025-03-11");
  EXPECT_NE(column("SELECT updated_at FROM investments WHERE id = ?1"), "2000-01-01T00:00:00.000Z");

  // The same day again: nothing changes, no history entry, no value point.
  db.exec("UPDATE investments SET updated_at = '2001-01-01T00:00:00.000Z' WHERE id = ?1", id);
  const auto history = db.query_int("SELECT COUNT(*) FROM audit_log");
  const auto points = column("SELECT COUNT(*) || group_concat(updated_at) FROM investment_values WHERE investment_id = ?1");
  EXPECT_EQ(apply_index_accrual(db, id, d("2025-03-11")), 1051370);
  EXPECT_EQ(column("SELECT updated_at FROM investments WHERE id = ?1"), "2001-01-01T00:00:00.000Z");
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM audit_log"), history);
  EXPECT_EQ(column("SELECT COUNT(*) || group_concat(updated_at) FROM investment_values WHERE investment_id = ?1"), points);

  // The rebuild from the application date sees the same money.
  EXPECT_EQ(recompute_value_from_index(db, family, id, d("2025-03-11")), 1051370);
}

TEST_F(IndexedInvestment, RatesOffValuesNothing) {
  cache_cdi(kCdi);
  store_index_base(db, id, 1000000, "2025-03-06");
  db.exec("UPDATE settings SET value = 'true' WHERE key = 'online_rates'");
  EXPECT_EQ(index_value_until(db, id, d("2025-03-11")), std::nullopt);
  EXPECT_EQ(apply_index_accrual(db, id, d("2025-03-11")), std::nullopt);
  EXPECT_EQ(recompute_value_from_index(db, family, id, d("2025-03-11")), std::nullopt);
  EXPECT_EQ(column("SELECT current_value || ' ' || accrued_until || ' ' || updated_at FROM investments WHERE id = ?1"),
            "1000000 2025-03-06 2000-01-01T00:00:00.000Z");
}

TEST_F(IndexedInvestment, FirstBaseAtTheLatestPublishedRate) {
  // Every rate after the target: no base is stored.
  cache_cdi(R"({"2025-03-12":40168})");
  EXPECT_EQ(index_value_until(db, id, d("2025-03-11")), std::nullopt);
  EXPECT_EQ(column("SELECT value_base FROM investments WHERE id = ?1"), "NULL");

  cache_cdi(kCdi);
  const auto r = index_value_until(db, id, d("2025-03-11"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->value, 1000000);
  EXPECT_EQ(column("SELECT value_base || ' ' || value_base_through || ' ' || accrued_until FROM investments "
                   "WHERE id = ?1"),
            "1000000 2025-03-11 2025-03-11");

  // A base left incomplete is repaired from accrued_until.
  db.exec("UPDATE investments SET value_base_log_id = NULL, current_value = 1000441, accrued_until = '2025-03-07' "
          "WHERE id = ?1",
          id);
  const auto base = load_index_base(db, id);
  ASSERT_TRUE(base);
  EXPECT_EQ(base->value, 1000441);
  EXPECT_EQ(base->through, d("2025-03-07"));
  EXPECT_EQ(column("SELECT value_base || ' ' || value_base_through FROM investments WHERE id = ?1"),
            "1000441 2025-03-07");

  db.exec("UPDATE investments SET indexer = NULL, indexer_percent_bp = NULL WHERE id = ?1", id);
  EXPECT_EQ(load_index_base(db, id), std::nullopt);
  EXPECT_EQ(index_value_until(db, id, d("2025-03-11")), std::nullopt);
}

TEST_F(IndexedInvestment, RebuildNeedsTheSeriesWithinAWeekOfTheEve) {
  db.exec("UPDATE investments SET application_date = '2025-03-10', indexer_percent_bp = 10000 WHERE id = ?1", id);
  cache_cdi(R"({"2025-03-16":40168})");
  EXPECT_EQ(recompute_value_from_index(db, family, id, d("2025-03-16")), 1000401);
  cache_cdi(R"({"2025-03-17":40168})");
  EXPECT_EQ(recompute_value_from_index(db, family, id, d("2025-03-17")), std::nullopt);
  cache_cdi(R"({"2025-03-01":40168})");
  db.exec("UPDATE investments SET application_date = '2025-02-30' WHERE id = ?1", id);
  EXPECT_EQ(recompute_value_from_index(db, family, id, d("2025-03-17")), std::nullopt);
  EXPECT_EQ(column("SELECT value_base FROM investments WHERE id = ?1"), "NULL");  // writes nothing
}

// The rebuild is asked again with the same inputs each time the portfolio is listed; whatever
// changes between two askings (a rate, the share of the index, the day, a movement) changes the
// answer, and asking again gives the same one.
TEST_F(IndexedInvestment, RebuildAskedAgainFollowsEveryChangeOfItsInputs) {
  db.exec("UPDATE investments SET application_date = '2025-03-10', indexer_percent_bp = 10000 WHERE id = ?1", id);
  const auto rebuilt = [&](std::string_view day) { return recompute_value_from_index(db, family, id, d(day)); };
  cache_cdi(R"({"2025-03-10":40168})");
  EXPECT_EQ(rebuilt("2025-03-10"), 1000401);
  EXPECT_EQ(rebuilt("2025-03-10"), 1000401);
  cache_cdi(R"({"2025-03-10":40168,"2025-03-11":50000})");
  EXPECT_EQ(rebuilt("2025-03-11"), 1000901);
  EXPECT_EQ(rebuilt("2025-03-10"), 1000401);
  // The same days with one rate revised: a series of the same size, read again.
  cache_cdi(R"({"2025-03-10":40168,"2025-03-11":40168})");
  EXPECT_EQ(load_rate_series(db, "cdi").at(d("2025-03-11")), 40168);
  EXPECT_EQ(rebuilt("2025-03-11"), 1000803);
  db.exec("UPDATE investments SET indexer_percent_bp = 11000 WHERE id = ?1", id);
  EXPECT_EQ(rebuilt("2025-03-11"), 1000883);
  // A deposit: the answer is the accrual of the inputs as they now stand.
  deposit(500000, "2025-03-11");
  const auto grown = accrue_index(load_rate_series(db, "cdi"), 11000, invested_at_application(db, family, id),
                                  d("2025-03-09"), movement_flows_since(db, id, 0), d("2025-03-11"));
  EXPECT_NE(grown.value, 1000883);
  EXPECT_EQ(rebuilt("2025-03-11"), grown.value);
  EXPECT_EQ(rebuilt("2025-03-11"), grown.value);
  // The value from the base as well.
  store_index_base(db, id, 1000000, "2025-03-09");
  const auto from_base = index_value_until(db, id, d("2025-03-11"));
  ASSERT_TRUE(from_base);
  EXPECT_EQ(from_base->value, 1000883);  // the deposit was logged before the base
  cache_cdi(R"({"2025-03-10":40168,"2025-03-11":50000})");
  EXPECT_EQ(index_value_until(db, id, d("2025-03-11"))->value, 1000992);
}

TEST_F(IndexedInvestment, SelicSeriesOnlyForSelic) {
  online::upsert_online_cache(db, "taxa:selic", R"({"2025-03-07":1})");
  cache_cdi(R"({"2025-03-07":2})");
  EXPECT_EQ(load_rate_series(db, "selic").begin()->second, 1);
  EXPECT_EQ(load_rate_series(db, "cdi").begin()->second, 2);
  EXPECT_EQ(load_rate_series(db, "SELIC").begin()->second, 2);
}

}  // namespace
}  // namespace valmora::services::investments
