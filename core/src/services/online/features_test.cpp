/*
 * Exercises switches, statuses, staleness and outcome recording on a temporary database. Settings
 * and meta rows are written straight through SQL, so the readers meet hand-made payloads,
 * including ones record_feature_outcome never writes.
 */
#include "core/src/services/online/features.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fmt/format.h>

#include "core/src/db/test_support.h"
#include "core/src/services/online/cache.h"

namespace valmora::services::online {
namespace {

class OnlineFeatures : public ::testing::Test {
 protected:
  // INSERT OR REPLACE lets each looped case overwrite the same row.
  void put_setting(std::string_view key, std::string_view value) {
    db.exec("INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)", key, value);
  }
  std::optional<std::string> setting(std::string_view key) {
    return db.query_one("SELECT value FROM settings WHERE key = ?1", [](const db::Row& r) { return r.text(0); }, key);
  }
  // The fixed default fetched_at lets the lenient readings be compared with a known text.
  void put_meta(OnlineFeature f, std::string_view payload, std::string_view fetched_at = "2026-01-02T03:04:05.678Z") {
    db.exec("INSERT OR REPLACE INTO online_cache (key, payload, fetched_at) VALUES (?1, ?2, ?3)", meta_key(f), payload,
            fetched_at);
  }
  std::string meta_payload(OnlineFeature f) {
    return db.query_one("SELECT payload FROM online_cache WHERE key = ?1", [](const db::Row& r) { return r.text(0); },
                        meta_key(f))
        .value_or("(none)");
  }

  db::TempDb temp = db::make_temp_db();
  db::Db& db = temp.db;
};

// A UTC stamp `seconds` from now (negative: in the past), with milliseconds.
std::string utc_offset_stamp(std::int64_t seconds) {
  using namespace std::chrono;
  // Truncated to milliseconds so that the stamp carries exactly the precision written out below.
  const auto t = time_point_cast<milliseconds>(system_clock::now()) + std::chrono::seconds(seconds);
  const auto ms = t.time_since_epoch().count();
  const std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&secs, &utc);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                     utc.tm_hour, utc.tm_min, utc.tm_sec, ms % 1000);
}

TEST_F(OnlineFeatures, OnlyExactlyOneIsOn) {
  EXPECT_FALSE(online_feature_enabled(db, OnlineFeature::rates));
  struct Case {
    std::string_view stored;
    bool on;
  };
  // Only the exact text "1" is on: "01", "true" and texts with a space before or after are all
  // off.
  constexpr Case cases[] = {{"1", true}, {"0", false}, {"true", false}, {"01", false}, {" 1", false}, {"1 ", false}};
  for (const auto& c : cases) {
    put_setting("online_rates", c.stored);
    EXPECT_EQ(online_feature_enabled(db, OnlineFeature::rates), c.on) << c.stored;
  }
  EXPECT_FALSE(online_feature_enabled(db, OnlineFeature::quotes));
}

TEST_F(OnlineFeatures, SwitchWritesOneOrZeroWithoutHistory) {
  set_online_feature(db, OnlineFeature::holidays, true);
  EXPECT_EQ(setting("online_holidays"), "1");
  upsert_online_cache(db, "feriados:2026", R"(["2026-01-01"])");
  set_online_feature(db, OnlineFeature::holidays, false);
  EXPECT_EQ(setting("online_holidays"), "0");
  EXPECT_FALSE(online_feature_enabled(db, OnlineFeature::holidays));
  // Switching off neither deletes cached data nor writes audit_log rows for settings.
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM online_cache WHERE key = 'feriados:2026'"), 1);
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM audit_log WHERE entity = 'settings'"), 0);
}

TEST_F(OnlineFeatures, NewDatabaseStatuses) {
  const auto statuses = load_online_statuses(db);
  ASSERT_EQ(statuses.size(), 3u);
  const OnlineFeature order[] = {OnlineFeature::rates, OnlineFeature::holidays, OnlineFeature::quotes};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(statuses[i].feature, order[i]);
    EXPECT_FALSE(statuses[i].enabled);
    EXPECT_EQ(statuses[i].last_fetch, std::nullopt);
    EXPECT_EQ(statuses[i].last_error, std::nullopt);
  }
}

TEST_F(OnlineFeatures, MetaPayloadsReadLeniently) {
  struct Case {
    std::string_view payload;
    std::optional<std::string> last_fetch;
    std::optional<std::string> last_error;
  };
  const std::string fetched = "2026-01-02T03:04:05.678Z";
  // A null or non-string okAt counts as absent. With an error present that means no last fetch;
  // without one it means fetched_at. Payloads that are not objects, and a non-string error, show
  // fetched_at and no error.
  const Case cases[] = {
      {R"({"okAt":null,"error":"x"})", std::nullopt, "x"},
      {R"({"error":"x"})", std::nullopt, "x"},
      {R"({"okAt":5})", fetched, std::nullopt},
      {R"([1,2])", fetched, std::nullopt},
      {R"("texto")", fetched, std::nullopt},
      {R"({"okAt":"2026-03-02T14:05:09.250Z"})", "2026-03-02T14:05:09.250Z", std::nullopt},
      {R"({"error":"falhou","okAt":"2026-03-02T14:05:09.250Z"})", "2026-03-02T14:05:09.250Z", "falhou"},
      {R"({"error":7})", fetched, std::nullopt},
  };
  for (const auto& c : cases) {
    put_meta(OnlineFeature::quotes, c.payload, fetched);
    const auto status = feature_meta(db, OnlineFeature::quotes);
    EXPECT_EQ(status.feature, OnlineFeature::quotes);
    EXPECT_EQ(status.last_fetch, c.last_fetch) << c.payload;
    EXPECT_EQ(status.last_error, c.last_error) << c.payload;
  }
}

TEST_F(OnlineFeatures, StalenessCountsWholeSecondsFromOkAt) {
  EXPECT_TRUE(feature_is_stale(db, OnlineFeature::rates));  // never refreshed
  struct Case {
    std::string payload;
    bool stale;
  };
  const Case cases[] = {
      {fmt::format(R"({{"okAt":"{}"}})", utc_offset_stamp(-43199)), false},
      {fmt::format(R"({{"okAt":"{}"}})", utc_offset_stamp(-43200)), true},
      {fmt::format(R"({{"okAt":"{}"}})", utc_offset_stamp(3600)), false},
      {fmt::format(R"({{"error":"x","okAt":"{}"}})", utc_offset_stamp(-60)), false},
      {R"({"okAt":null,"error":"x"})", true},
      {R"({"okAt":"ontem"})", true},
      {R"({"okAt":"2026-13-01T00:00:00Z"})", true},
      {R"([1])", true},
  };
  for (const auto& c : cases) {
    put_meta(OnlineFeature::rates, c.payload);
    EXPECT_EQ(feature_is_stale(db, OnlineFeature::rates), c.stale) << c.payload;
  }
}

TEST_F(OnlineFeatures, OutcomeKeepsOkAtThroughFailures) {
  record_feature_outcome(db, OnlineFeature::quotes, std::string("sem conexão"));
  // The first failure has no earlier okAt to keep, so okAt is null and the feature stays stale.
  EXPECT_EQ(meta_payload(OnlineFeature::quotes), R"({"error":"sem conexão","okAt":null})");
  EXPECT_TRUE(feature_is_stale(db, OnlineFeature::quotes));

  record_feature_outcome(db, OnlineFeature::quotes, std::nullopt);
  const std::string ok = meta_payload(OnlineFeature::quotes);
  // The actual time is unknown, so only the length is checked, against a sample stamp of the same
  // shape. The okAt text starts after the 9 characters of {"okAt":".
  ASSERT_EQ(ok.size(), std::string(R"({"okAt":"2026-03-02T14:05:09.250Z"})").size()) << ok;
  const std::string ok_at = ok.substr(9, 24);
  EXPECT_FALSE(feature_is_stale(db, OnlineFeature::quotes));

  record_feature_outcome(db, OnlineFeature::quotes, std::string("HTTP 500"));
  // The failure keeps the okAt of the success before it.
  EXPECT_EQ(meta_payload(OnlineFeature::quotes), R"({"error":"HTTP 500","okAt":")" + ok_at + R"("})");
  const auto status = feature_meta(db, OnlineFeature::quotes);
  EXPECT_EQ(status.last_fetch, ok_at);
  EXPECT_EQ(status.last_error, "HTTP 500");
  EXPECT_FALSE(feature_is_stale(db, OnlineFeature::quotes));
}

}  // namespace
}  // namespace valmora::services::online
