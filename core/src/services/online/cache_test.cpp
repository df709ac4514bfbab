/*
 * Checks the online cache against a temporary database. A rate series keeps only whole-number
 * values filed under real dates, and any one bad value empties the whole series. An upsert
 * replaces the payload and restamps fetched_at, while text that is not JSON is refused.
 */
#include "core/src/services/online/cache.h"

#include <gtest/gtest.h>

#include "core/src/db/test_support.h"
#include "core/src/error/app_error.h"

namespace valmora::services::online {
namespace {

// Dereferences the parse result without a check, so every text passed here must be a valid date.
dates::Date d(std::string_view text) { return *dates::Date::parse(text); }

class OnlineCache : public ::testing::Test {
 protected:
  db::TempDb temp = db::make_temp_db();
  db::Db& db = temp.db;
};

TEST_F(OnlineCache, SeriesReadsOnlyWholeNumbersByDate) {
  EXPECT_TRUE(load_cached_series(db, RateSeries::cdi).empty());
  // "ultimo" is not a date and "2025-02-30" is not a real day, so both are skipped without
  // spoiling the series. The negative -5 is still a whole number and is kept.
  upsert_online_cache(db, "taxa:cdi", R"({"2025-03-10":40168,"ultimo":1,"2025-03-07":-5,"2025-02-30":9})");
  EXPECT_EQ(load_cached_series(db, RateSeries::cdi), (RateMap{{d("2025-03-07"), -5}, {d("2025-03-10"), 40168}}));
  EXPECT_TRUE(load_cached_series(db, RateSeries::selic).empty());

  // Each payload fails a different way: a fraction, a quoted number, null, one past the int64
  // maximum, an array and a bare number. Each is written over the same key, so the remembered
  // reading must be dropped whenever the stored text changes.
  const std::string_view spoiled[] = {
      R"({"2025-03-07":40168,"2025-03-10":40168.5})",
      R"({"2025-03-07":40168,"2025-03-10":"40168"})",
      R"({"2025-03-07":40168,"2025-03-10":null})",
      R"({"2025-03-07":9223372036854775808})",
      R"([40168])",
      R"(40168)",
  };
  for (const auto payload : spoiled) {
    upsert_online_cache(db, "taxa:ipca", payload);
    EXPECT_TRUE(load_cached_series(db, RateSeries::ipca).empty()) << payload;
  }
  // The int64 maximum is the largest value the unsigned branch of whole_number accepts.
  upsert_online_cache(db, "taxa:ipca", R"({"2024-02-01":9223372036854775807})");
  EXPECT_EQ(load_cached_series(db, RateSeries::ipca).at(d("2024-02-01")), 9223372036854775807);
}

TEST_F(OnlineCache, UpsertReplacesAndStampsTheRow) {
  upsert_online_cache(db, "cotacao:PETR4", R"({"price":3850,"changeBp":null})");
  // Backdates the stamp so that the check against '2001' below can only pass if the second upsert
  // restamped the row.
  db.exec("UPDATE online_cache SET fetched_at = '2000-01-01T00:00:00.000Z'");
  upsert_online_cache(db, "cotacao:PETR4", R"({"price":3900,"changeBp":12})");
  EXPECT_EQ(db.query_one("SELECT payload || ' ' || (fetched_at > '2001') FROM online_cache",
                         [](const db::Row& r) { return r.text(0); }),
            R"({"price":3900,"changeBp":12} 1)");
  // The refused write leaves the earlier row as the only one.
  EXPECT_THROW(upsert_online_cache(db, "cotacao:PETR4", "{nao json"), AppError);
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM online_cache"), 1);
}

}  // namespace
}  // namespace valmora::services::online
