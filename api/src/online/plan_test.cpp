// What a refresh decides to ask for.
#include "api/src/online/plan.h"

#include <gtest/gtest.h>

#include "core/src/services/accounts/ledger_test_fixture.h"
#include "core/src/services/online/cache.h"
#include "core/src/services/online/features.h"

namespace valmora::api::online {
namespace {

using services::online::OnlineFeature;

// Dereferences the parse without a check, so only valid date texts may be passed.
dates::Date d(std::string_view text) { return *dates::Date::parse(text); }

// Codes holding characters that could alter a URL, blanks only, or 13 bytes get no symbol, so they
// never reach a request.
TEST(ClassifyQuoteSymbol, ExchangeCodesCryptoAndCodesThatNeverReachAnAddress) {
  const std::vector<std::pair<std::string, std::optional<QuoteSymbol>>> cases = {
      {"PETR4", QuoteSymbol{QuoteKind::stock, "PETR4.SA"}},
      {" hglg11 ", QuoteSymbol{QuoteKind::stock, "HGLG11.SA"}},
      {"BOVA11", QuoteSymbol{QuoteKind::stock, "BOVA11.SA"}},
      {"AAPL", QuoteSymbol{QuoteKind::stock, "AAPL"}},
      {"PETR4.SA", QuoteSymbol{QuoteKind::stock, "PETR4.SA"}},
      {"PETR1234", QuoteSymbol{QuoteKind::stock, "PETR1234"}},
      {"btc", QuoteSymbol{QuoteKind::crypto, "bitcoin"}},
      {"USDC", QuoteSymbol{QuoteKind::crypto, "usd-coin"}},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"PETR4&x=1", std::nullopt},
      {"../PETR4", std::nullopt},
      {"ABCDEFGHIJKLM", std::nullopt}};
  for (const auto& [code, expected] : cases) EXPECT_EQ(classify_quote_symbol(code), expected) << code;
}

class Plan : public ::valmora::testing::LedgerFixture {
 protected:
  // Turns a feature switch on whether or not its settings row already exists.
  void enable(std::string_view key) {
    db.exec("INSERT INTO settings (key, value) VALUES (?1, '1') ON CONFLICT (key) DO UPDATE SET value = '1'", key);
  }
  // Gives the investment a code, an application date and a quantity above zero, which both the
  // quote and history queries require.
  std::string quoted(std::string_view name, std::string_view code, std::string_view applied = "2025-01-01") {
    const auto id = investment(name);
    db.exec("UPDATE investments SET quote_symbol = ?2, quantity_e8 = 100000000, application_date = ?3 WHERE id = ?1",
            id, code, applied);
    return id;
  }
};

// The 2015 application is older than ten years, so every series starts at today minus 3650 days;
// with no cache, last stays empty.
TEST_F(Plan, RatesStartAtTheOldestApplicationAtMostTenYearsBack) {
  enable("online_rates");
  const auto old = investment("Tesouro");
  db.exec("UPDATE investments SET application_date = '2015-01-10' WHERE id = ?1", old);

  auto plan = plan_online_refresh(db, "2026-03-02", false);
  ASSERT_EQ(plan.series.size(), 3u);
  for (const auto& request : plan.series) {
    EXPECT_EQ(request.from, d("2016-03-04"));
    EXPECT_EQ(request.last, std::nullopt);
  }

  // Fresh rates: a cache starting within a week of the start is in time; one a day later is not.
  services::online::record_feature_outcome(db, OnlineFeature::rates, std::nullopt);
  services::online::upsert_online_cache(db, "taxa:cdi", R"({"2016-03-11":1,"2026-02-27":2})");
  services::online::upsert_online_cache(db, "taxa:selic", R"({"2016-03-12":1,"2026-02-27":2})");
  services::online::upsert_online_cache(db, "taxa:ipca", R"({"2016-03-01":1,"2026-01-01":2})");
  // With rates no longer due, only selic is asked for. Its cache starts on 2016-03-12, one day
  // past 2016-03-04 plus 7, while cdi starts exactly on the limit and ipca before the start.
  plan = plan_online_refresh(db, "2026-03-02", false);
  ASSERT_EQ(plan.series.size(), 1u);
  EXPECT_EQ(plan.series[0].series, RateSeries::selic);
  EXPECT_EQ(plan.series[0].from, d("2016-03-04"));
  EXPECT_EQ(plan.series[0].last, d("2026-02-27"));

  // Forcing adds cdi and ipca as latest-points requests, in cdi, selic, ipca order; holidays stay
  // off.
  plan = plan_online_refresh(db, "2026-03-02", true);
  ASSERT_EQ(plan.series.size(), 3u);
  EXPECT_EQ(plan.series[0].from, std::nullopt);
  EXPECT_EQ(plan.series[0].last, d("2026-02-27"));
  EXPECT_TRUE(plan.holiday_years.empty());

  // The day-first form is rejected even when forced.
  EXPECT_EQ(::valmora::testing::message_of([&] { (void)plan_online_refresh(db, "02/03/2026", true); }),
            "a data de hoje é inválida");
}

// Without application dates there is no backfill, so an empty cache is asked only for latest
// points, and only while stale or forced.
TEST_F(Plan, WithoutApplicationsOrCacheTheLatestPointsOnlyWhenDue) {
  enable("online_rates");
  auto plan = plan_online_refresh(db, "2026-03-02", false);
  ASSERT_EQ(plan.series.size(), 3u);
  EXPECT_EQ(plan.series[2].series, RateSeries::ipca);
  EXPECT_EQ(plan.series[2].from, std::nullopt);
  services::online::record_feature_outcome(db, OnlineFeature::rates, std::nullopt);
  // Once an outcome is recorded nothing is due, so the whole plan is empty.
  EXPECT_TRUE(plan_online_refresh(db, "2026-03-02", false).empty());
  EXPECT_EQ(plan_online_refresh(db, "2026-03-02", true).series.size(), 3u);
}

TEST_F(Plan, HolidayYearsThisAndNextUnlessCached) {
  enable("online_holidays");
  services::online::upsert_online_cache(db, "feriados:2026", R"(["2026-01-01"])");
  // The trailing letter keeps this key from counting, so 2027 is still planned.
  services::online::upsert_online_cache(db, "feriados:+2027x", R"(["2027-01-01"])");
  EXPECT_EQ(cached_holiday_years(db), (std::set<std::int32_t>{2026}));
  EXPECT_EQ(plan_online_refresh(db, "2026-03-02", false).holiday_years, (std::vector<std::int32_t>{2027}));
  // Forcing asks for both years again despite the cache.
  EXPECT_EQ(plan_online_refresh(db, "2026-03-02", true).holiday_years, (std::vector<std::int32_t>{2026, 2027}));
}

TEST_F(Plan, QuotesAndHistories) {
  const auto vale = quoted("vale", "VALE3", "2025-06-01");
  const auto btc = quoted("Bitcoin", "BTC");
  const auto petr = quoted("Petro", "PETR4", "2019-01-01");
  // "A B" fails classification, so it appears in neither list.
  const auto broken = quoted("Antigo", "A B");  // an edited database: never asked
  const auto fresh = quoted("Novo", "ITUB4", "2026-03-02");
  // With the quotes switch still off, the list is empty even though the investments qualify.
  EXPECT_TRUE(quote_requests(db).empty());  // quotes off
  enable("online_quotes");
  const auto quotes = quote_requests(db);
  // Name order gives Bitcoin, Novo, Petro, vale; Antigo is skipped.
  ASSERT_EQ(quotes.size(), 4u);
  EXPECT_EQ(quotes[0].investment_id, btc);
  EXPECT_EQ(quotes[0].symbol, (QuoteSymbol{QuoteKind::crypto, "bitcoin"}));
  EXPECT_EQ(quotes[1].investment_id, fresh);
  EXPECT_EQ(quotes[2].investment_id, petr);
  EXPECT_EQ(quotes[3].investment_id, vale);
  EXPECT_EQ(quotes[3].code, "VALE3");

  db.exec("INSERT INTO investment_values (investment_id, date, value, source) VALUES (?1, '2025-07-01', 1, 'history')",
          vale);
  // vale already has a history row, Bitcoin is crypto and Novo was applied today, which leaves
  // only Petro.
  auto histories = history_requests(db, d("2026-03-02"));
  ASSERT_EQ(histories.size(), 1u);
  EXPECT_EQ(histories[0].investment_id, petr);
  EXPECT_EQ(histories[0].symbol, "PETR4.SA");
  // Petro was applied in 2019, before the floor, so the floor is its start.
  EXPECT_EQ(histories[0].from, d("2021-03-03"));  // 1825 days back at most
  (void)broken;

  const auto plan = plan_quotes_refresh(db, "2026-03-02");
  EXPECT_EQ(plan.quotes.size(), 4u);
  EXPECT_EQ(plan.histories.size(), 1u);
  // plan_quotes_refresh leaves rates and holidays out.
  EXPECT_TRUE(plan.series.empty());
}

}  // namespace
}  // namespace valmora::api::online
