// Applying fetched answers: series merged, holidays stored, quotes valued, histories filled,
// goals moved, and a stop leaves nothing behind.
#include "api/src/online/apply.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/src/services/accounts/ledger_test_fixture.h"
#include "core/src/services/online/cache.h"
#include "core/src/services/online/holidays.h"

namespace valmora::api::online {
namespace {

using ::valmora::testing::kFamily;
using ::valmora::testing::message_of;

// Wraps text as an HttpResult whose first member is true, so the apply step reads it as a fetched
// answer; failure sets it false, and the text then shows up as the error line after the feature's
// prefix.
HttpResult body(std::string text) { return {true, std::move(text)}; }
HttpResult failure(std::string text) { return {false, std::move(text)}; }

// Each test starts with one stock holding of 1,5 units (quantity_e8 150000000 is 1,5 × 10^8),
// valued at 1000 and applied on 2025-03-01; the quote and history expectations are computed from
// these numbers.
class Apply : public ::valmora::testing::LedgerFixture {
 protected:
  void SetUp() override {
    LedgerFixture::SetUp();
    petr = investment("Petrobras");
    db.exec("UPDATE investments SET type = 'stock', quote_symbol = 'PETR4', quantity_e8 = 150000000, "
            "current_value = 1000, application_date = '2025-03-01' WHERE id = ?1",
            petr);
  }
  // Upserts the setting to '1', so calling it twice is harmless; online_rates, for example, gates
  // whether goals move.
  void enable(std::string_view key) {
    db.exec("INSERT INTO settings (key, value) VALUES (?1, '1') ON CONFLICT (key) DO UPDATE SET value = '1'", key);
  }
  // Maps NULL to "NULL", so a stored null can be told apart from a missing row, which text()
  // reports as "-".
  static std::string cell(const db::Row& r) { return r.is_null(0) ? "NULL" : r.text(0); }
  std::string text(std::string_view sql) { return db.query_one(sql, cell).value_or("-"); }
  std::string text(std::string_view sql, const std::string& arg) { return db.query_one(sql, cell, arg).value_or("-"); }
  // Returns the cached JSON stored under a key, or "-" when no row exists.
  std::string payload(std::string_view key) {
    return text("SELECT payload FROM online_cache WHERE key = ?1", std::string(key));
  }
  std::string petr;
};

TEST_F(Apply, SeriesMergeIntoTheCacheAndFailuresBecomeLines) {
  enable("online_rates");
  // Seeds two days so the merge shows: 2025-01-01 survives untouched and 2025-01-02 is overwritten
  // by the fetched value.
  services::online::upsert_online_cache(db, "taxa:cdi", R"({"2025-01-01":1,"2025-01-02":2})");
  FetchPlan plan;
  plan.series = {{std::nullopt, RateSeries::cdi, std::nullopt},
                 {std::nullopt, RateSeries::selic, std::nullopt},
                 {std::nullopt, RateSeries::ipca, std::nullopt}};
  FetchedOnlineData data;
  // The CDI answer mixes a good point, an impossible date, an unparsable value and a negative
  // rate; only the negative rate becomes an error line. The IPCA gets two unusable answers: an
  // object instead of an array, and a point with a duplicate key.
  data.series = {{RateSeries::cdi, body(R"([{"data":"02/01/2025","valor":"0,055131"},{"data":"31/02/2025","valor":"1"},
                                           {"data":"03/01/2025","valor":"abc"},{"data":"06/01/2025","valor":"-0,5"}])")},
                 {RateSeries::selic, failure("sem conexão com bc")},
                 {RateSeries::ipca, body(R"({"data":"01/01/2025"})")},
                 {RateSeries::ipca, body(R"([{"data":"01/01/2025","valor":"1","valor":"2"}])")}};
  auto result = apply_online_results(db, plan, data, "2025-01-10");
  // A negative daily CDI is no rate: that point is left out, the rest of the answer applies.
  EXPECT_EQ(payload("taxa:cdi"), R"({"2025-01-01":1,"2025-01-02":55131})");
  // The Selic answer failed, so no row is created for it.
  EXPECT_EQ(payload("taxa:selic"), "-");
  const std::string unexpected = "Taxas do Banco Central: resposta do Banco Central em formato inesperado";
  EXPECT_EQ(result.errors, (std::vector<std::string>{"Taxas do Banco Central: taxa fora do esperado em 06/01/2025: -0,5%",
                                                     "Taxas do Banco Central: sem conexão com bc", unexpected,
                                                     unexpected}));
  // Statuses come in a fixed order: rates, then holidays, then quotes.
  ASSERT_EQ(result.statuses.size(), 3u);
  // last_error holds the feature's first error line, without the feature prefix.
  EXPECT_EQ(result.statuses[0].last_error, "taxa fora do esperado em 06/01/2025: -0,5%");
  EXPECT_EQ(result.statuses[0].last_fetch, std::nullopt);
  EXPECT_EQ(payload("meta:online_holidays"), "-");  // not attempted, not recorded
  EXPECT_TRUE(result.changes.empty());

  // The plausible range: a day of the CDI or the Selic from 0 to 1%, a month of the IPCA within ±10%.
  struct Case {
    RateSeries series;
    std::string_view valor;
    bool taken;
  };
  // The bounds are inclusive: 0 and 1 pass for the CDI and ±10 for the IPCA, while any step just
  // past them is refused.
  constexpr Case cases[] = {
      {RateSeries::cdi, "0", true},          {RateSeries::cdi, "1", true},       {RateSeries::cdi, "1,000001", false},
      {RateSeries::selic, "-0,000001", false}, {RateSeries::selic, "0,04", true}, {RateSeries::ipca, "10", true},
      {RateSeries::ipca, "-10", true},       {RateSeries::ipca, "10,01", false}, {RateSeries::ipca, "-10,01", false},
  };
  for (const auto& c : cases) {
    plan.series = {{std::nullopt, c.series, std::nullopt}};
    data.series = {{c.series, body(fmt::format(R"([{{"data":"07/01/2025","valor":"{}"}}])", c.valor))}};
    result = apply_online_results(db, plan, data, "2025-01-10");
    EXPECT_EQ(result.errors.empty(), c.taken) << c.valor;
    // Maps the enum to the cache key suffix by hand, with the same names the other tests read.
    const auto key = fmt::format("taxa:{}", c.series == RateSeries::cdi ? "cdi" : c.series == RateSeries::selic ? "selic" : "ipca");
    EXPECT_EQ(payload(key).find("2025-01-07") != std::string::npos, c.taken) << c.valor;
    // Deletes the whole series row if it took the point, so the next case for the same series
    // cannot see a date left over from this one.
    db.exec("DELETE FROM online_cache WHERE key = ?1 AND payload LIKE '%2025-01-07%'", key);
  }
}

// Each implausible point is a line of its own, every other point applies, and the rates count as
// refreshed; an answer that could not be used at all keeps them due. A quote the service refused
// as unknown counts as answered; one it failed on its side does not.
TEST_F(Apply, WhatTheServiceAnsweredCountsAsRefreshed) {
  enable("online_rates");
  FetchPlan plan;
  plan.series = {{std::nullopt, RateSeries::cdi, std::nullopt}, {std::nullopt, RateSeries::ipca, std::nullopt}};
  FetchedOnlineData data;
  // 5,000000 is above the 1% daily bound and -0,01 is below zero; in the IPCA answer, -12 exceeds
  // the ±10 monthly bound.
  data.series = {{RateSeries::cdi, body(R"([{"data":"02/01/2025","valor":"0,05"},{"data":"03/01/2025","valor":"5,000000"},
                                           {"data":"06/01/2025","valor":"0,05"},{"data":"07/01/2025","valor":"-0,01"}])")},
                 {RateSeries::ipca, body(R"([{"data":"01/12/2024","valor":"0,52"},{"data":"01/01/2025","valor":"-12"}])")}};
  auto result = apply_online_results(db, plan, data, "2025-01-10");
  EXPECT_EQ(result.errors, (std::vector<std::string>{"Taxas do Banco Central: taxa fora do esperado em 03/01/2025: 5,000000%",
                                                     "Taxas do Banco Central: taxa fora do esperado em 07/01/2025: -0,01%",
                                                     "Taxas do Banco Central: taxa fora do esperado em 01/01/2025: -12%"}));
  // 0,05 becomes 50000 once scaled by 10^6; both rejected days are missing and the rest is kept.
  EXPECT_EQ(payload("taxa:cdi"), R"({"2025-01-02":50000,"2025-01-06":50000})");
  EXPECT_EQ(payload("taxa:ipca"), R"({"2024-12-01":520000})");
  // The answer was usable even though it had lines, so the rates count as refreshed.
  EXPECT_TRUE(result.statuses[0].last_fetch.has_value());
  EXPECT_EQ(result.statuses[0].last_error, "taxa fora do esperado em 03/01/2025: 5,000000%");

  // Clears the recorded rates status, so the next check of last_fetch cannot pick up a value left
  // by this call.
  db.exec("DELETE FROM online_cache WHERE key = 'meta:online_rates'");
  // Three lines: the two CDI ones plus the IPCA failure, which replaces the -12 line and leaves
  // the rates due.
  data.series[1].body = failure("sem conexão com bc");
  result = apply_online_results(db, plan, data, "2025-01-10");
  EXPECT_EQ(result.errors.size(), 3u);
  EXPECT_EQ(result.statuses[0].last_fetch, std::nullopt);

  plan.series.clear();
  plan.quotes = {{{QuoteKind::stock, "PETR4.SA"}, petr, "PETR4"}};
  // A 404 counts as the service answering that it does not know the symbol; a 503 counts as a
  // failure on its side. The third member of the quote answer carries this distinction.
  for (const bool answered : {true, false}) {
    db.exec("DELETE FROM online_cache WHERE key = 'meta:online_quotes'");
    const std::string message = answered ? "127.0.0.1:1 respondeu com erro 404" : "127.0.0.1:1 respondeu com erro 503";
    data.quotes = {{petr, message, answered}};
    result = apply_online_results(db, plan, data, "2025-01-10");
    EXPECT_EQ(result.errors, std::vector<std::string>{"Cotações: " + message});
    EXPECT_EQ(result.statuses[2].last_fetch.has_value(), answered) << message;
    EXPECT_EQ(result.statuses[2].last_error, message);
  }
}

TEST_F(Apply, HolidayYearsStoredOrReported) {
  FetchPlan plan;
  plan.holiday_years = {2025, 2026, 2027};
  FetchedOnlineData data;
  // The 2025 answer holds a date of another year and an impossible date, and both are dropped. The
  // 2027 answer holds only another year's date, so nothing of that year is stored.
  data.holidays = {{2025, body(R"([{"date":"2025-01-01"},{"date":"2026-01-01"},{"date":"2025-02-30"},{"date":"2025-12-25"}])")},
                   {2026, failure("127.0.0.1:1 respondeu com erro 404")},
                   {2027, body(R"([{"date":"2028-01-01"}])")}};
  const auto result = apply_online_results(db, plan, data, "2025-06-01");
  EXPECT_EQ(payload("feriados:2025"), R"(["2025-01-01","2025-12-25"])");
  EXPECT_EQ(payload("feriados:2027"), "-");
  EXPECT_EQ(result.errors, (std::vector<std::string>{"Feriados de 2026: 127.0.0.1:1 respondeu com erro 404",
                                                     "Feriados de 2027: nenhum feriado na resposta"}));
  // The holidays status carries only the first line, without the "Feriados de" prefix.
  EXPECT_EQ(result.statuses[1].last_error, "127.0.0.1:1 respondeu com erro 404");
  // The business-day rules read exactly what was stored.
  enable("online_holidays");
  EXPECT_EQ(services::online::load_holidays(db), (dates::HolidaySet{{2025, 1, 1}, {2025, 12, 25}}));
}

TEST_F(Apply, QuotesValueTheHoldingAndAreCached) {
  FetchPlan plan;
  plan.quotes = {{{QuoteKind::stock, "PETR4.SA"}, petr, "PETR4"}, {{QuoteKind::crypto, "ethereum"}, "x", "ETH"}};
  FetchedOnlineData data;
  // "gone" is not in the plan, so its answer yields no change and no error.
  data.quotes = {{"x", std::string("sem cotação para ETH")}, {petr, Quote{3333, 283}}, {"gone", Quote{1, {}}}};
  const auto result = apply_online_results(db, plan, data, "2025-06-01");
  // 1,5 units × 3333 = 4999,5, which is stored as 5000.
  EXPECT_EQ(text("SELECT current_value FROM investments WHERE id = ?1", petr), "5000");
  EXPECT_NE(text("SELECT quote_updated_at FROM investments WHERE id = ?1", petr), "NULL");
  // The quote is also cached under the display symbol, with its price and change in basis points.
  EXPECT_EQ(payload("cotacao:PETR4"), R"({"price":3333,"changeBp":283})");
  // One change only: the failed ETH quote and the unplanned "gone" answer add none.
  ASSERT_EQ(result.changes.size(), 1u);
  EXPECT_EQ(result.changes[0].kind, "investment");
  EXPECT_EQ(result.changes[0].name, "Petrobras");
  EXPECT_EQ(result.changes[0].before, 1000);
  EXPECT_EQ(result.changes[0].after, 5000);
  EXPECT_EQ(result.errors, std::vector<std::string>{"Cotações: sem cotação para ETH"});
  EXPECT_EQ(result.statuses[2].last_error, "sem cotação para ETH");
  EXPECT_EQ(serialize_refresh_result(result).substr(0, 12), R"({"statuses":)");
}

TEST_F(Apply, AQuoteThatCannotValueItsHoldingIsOneLineAndTheRestApplies) {
  enable("online_rates");
  const std::string vale = investment("Vale");
  // Ten units valued at 0, so a successful quote of 6150 gives 61500.
  db.exec("UPDATE investments SET quote_symbol = 'VALE3', quantity_e8 = 1000000000, current_value = 0 WHERE id = ?1",
          vale);
  FetchPlan plan;
  plan.series = {{std::nullopt, RateSeries::cdi, std::nullopt}};
  plan.holiday_years = {2025};
  plan.quotes = {{{QuoteKind::stock, "PETR4.SA"}, petr, "PETR4"}, {{QuoteKind::stock, "VALE3.SA"}, vale, "VALE3"}};
  FetchedOnlineData data;
  data.series = {{RateSeries::cdi, body(R"([{"data":"02/01/2025","valor":"1"}])")}};
  data.holidays = {{2025, body(R"([{"date":"2025-01-01"}])")}};
  // A price below a centavo, and one that values the holding above R$ 1 trilhão.
  for (const std::int64_t price : {std::int64_t{0}, std::int64_t{66666666666667}}) {
    data.quotes = {{petr, Quote{price, {}}}, {vale, Quote{6150, {}}}};
    const auto result = apply_online_results(db, plan, data, "2025-06-01");
    // A zero price is refused as invalid; the huge price is refused because the resulting value
    // exceeds the limit.
    const std::string line = price == 0 ? "cotação inválida para PETR4" : "valor fora do limite para PETR4";
    EXPECT_EQ(result.errors, std::vector<std::string>{"Cotações: " + line});
    EXPECT_EQ(result.statuses[2].last_error, line);
    EXPECT_TRUE(result.statuses[2].last_fetch.has_value());  // the other quotes were refreshed
    // The refused quote leaves the holding untouched, and the rates, holidays and other quote of
    // the same call still apply, as the checks that follow show.
    EXPECT_EQ(text("SELECT current_value FROM investments WHERE id = ?1", petr), "1000");
    EXPECT_EQ(text("SELECT current_value FROM investments WHERE id = ?1", vale), "61500");
    EXPECT_EQ(payload("taxa:cdi"), R"({"2025-01-02":1000000})");
    EXPECT_EQ(payload("feriados:2025"), R"(["2025-01-01"])");
    EXPECT_EQ(payload("cotacao:PETR4"), "-");
  }

  // A date that is not one still stops the whole call, and nothing of it stays.
  db.exec("DELETE FROM online_cache");
  // Only a malformed date is passed here; the call throws and rolls back the series and holidays
  // it had already written.
  EXPECT_EQ(message_of([&] { (void)apply_online_results(db, plan, data, "hoje"); }), "a data de hoje é inválida");
  EXPECT_EQ(text("SELECT COUNT(*) FROM online_cache"), "0");
  EXPECT_FALSE(db.in_transaction());
}

TEST_F(Apply, HistoriesFillMissingDaysWithTheQuantityOfEachDay) {
  // 2025-03-10 00:30 and 2025-03-10 02:00 UTC are the 9th in Brasília; the 10th has two closes.
  const auto at = [](std::string_view day, int seconds) { return dates::Date::parse(day)->to_days() * 86400 + seconds; };
  // A manual point, which history closes must not overwrite.
  db.exec("INSERT INTO investment_values (investment_id, date, value, source) VALUES (?1, '2025-03-11', 7, 'manual')",
          petr);
  // A redemption of one unit on the 10th, so on any day before it the holding had 2,5 units.
  db.exec("INSERT INTO audit_log (entity, entity_id, action, payload) VALUES ('investment', ?1, 'redeem', "
          "json_object('date', '2025-03-10', 'amount', 1, 'quantityDelta', -100000000))",
          petr);
  const std::string chart = fmt::format(
      R"({{"chart":{{"result":[{{"meta":{{"currency":"BRL"}},"timestamp":[{},{},{},{},{},{},{}],
          "indicators":{{"quote":[{{"close":[10.0,33.33,null,20.0,33.33,50,1e300]}}]}}}}]}}}})",
      at("2025-02-27", 43200), at("2025-03-10", 1800), at("2025-03-10", 7200), at("2025-03-10", 43200),
      at("2025-03-10", 72000), at("2025-03-11", 43200), at("2025-03-12", 43200));
  FetchPlan plan;
  FetchedOnlineData data;
  // A later failed or unusable answer for the same holding does not undo the rows the first answer
  // wrote, as the rows read below show.
  data.histories = {{petr, body(chart)}, {petr, failure("sem conexão com x")}, {petr, body("{\"chart\":1}")}};
  const auto result = apply_online_results(db, plan, data, "2025-03-12");
  std::vector<std::string> rows;
  db.query("SELECT date, value, quantity_e8, price, source FROM investment_values WHERE investment_id = ?1 "
           "AND date < '2025-04-01' ORDER BY date",
           [&](const db::Row& r) {
             // The price is stored in centavos: a close of 33,33 becomes 3333, and 2,5 × 33,33 =
             // 83,325 is cut to 8332.
             rows.push_back(fmt::format("{} {} {} {} {}", r.text(0), r.int64(1), r.int64(2), r.int64(3), r.text(4)));
           },
           petr);
  // Before the application date: left out. The 9th: 2,5 units (the redemption of the 10th not yet
  // made) at 33,33. The 10th: 1,5 units at its later close, cut. The 11th keeps its manual point;
  // a close beyond 64 bits is left out.
  EXPECT_EQ(rows, (std::vector<std::string>{"2025-03-09 8332 250000000 3333 history",
                                            "2025-03-10 4999 150000000 3333 history",
                                            "2025-03-11 7 0 0 manual"}));
  // Histories write value points but report no changes.
  EXPECT_TRUE(result.changes.empty());
}

TEST_F(Apply, InflationLinkedGoalsMoveWithTheIpcaAfterTheirBaseMonth) {
  // March, April and May rates, scaled by 10^6: 560000 stands for 0,56%.
  services::online::upsert_online_cache(db, "taxa:ipca", R"({"2025-03-01":560000,"2025-04-01":430000,"2025-05-01":260000})");
  // g1 is based in March and g2 in May; g3 is not inflation-adjusted.
  db.exec("INSERT INTO goals (id, family_id, name, target_amount, inflation_adjusted, target_base, target_base_month) "
          "VALUES ('g1', ?1, 'Viagem', 100000, 1, 100000, '2025-03'), ('g2', ?1, 'Carro', 999, 1, 500000, '2025-05'), "
          "('g3', ?1, 'Fixa', 100000, 0, 100000, '2025-01')",
          kFamily);
  FetchPlan plan;
  FetchedOnlineData data;
  auto result = apply_online_results(db, plan, data, "2025-06-01");
  // With the rates feature off, no goal moves even though IPCA data is cached.
  EXPECT_TRUE(result.changes.empty());  // rates off: goals stay
  EXPECT_EQ(text("SELECT target_amount FROM goals WHERE id = 'g1'"), "100000");

  enable("online_rates");
  result = apply_online_results(db, plan, data, "2025-06-01");
  ASSERT_EQ(result.changes.size(), 2u);
  EXPECT_EQ(result.changes[0].kind, "goal");
  EXPECT_EQ(result.changes[0].id, "g1");
  // Only the months after March apply: 100000 × 1,0043 × 1,0026 = 100691,18, which is stored as
  // 100691.
  EXPECT_EQ(result.changes[0].after, 100691);  // × 1,0043 × 1,0026
  EXPECT_EQ(result.changes[1].id, "g2");
  EXPECT_EQ(result.changes[1].after, 500000);  // base month is the latest: the base itself
  EXPECT_EQ(text("SELECT target_amount FROM goals WHERE id = 'g3'"), "100000");
  // Run again, the targets already match, so no change is reported.
  EXPECT_TRUE(apply_online_results(db, plan, data, "2025-06-01").changes.empty());

  // Months of an absurd cached IPCA saturate the factor instead of overflowing: the goal stays.
  std::string absurd = "{";
  // Builds a cached IPCA with twelve absurd monthly rates for 2026.
  for (int month = 1; month <= 12; ++month) absurd += fmt::format(R"({}"2026-{:02}-01":900000000000)", month == 1 ? "" : ",", month);
  services::online::upsert_online_cache(db, "taxa:ipca", absurd + "}");
  EXPECT_TRUE(apply_online_results(db, plan, data, "2026-12-31").changes.empty());
  // g1 keeps the value from the earlier run.
  EXPECT_EQ(text("SELECT target_amount FROM goals WHERE id = 'g1'"), "100691");
}

}  // namespace
}  // namespace valmora::api::online

namespace valmora::api::online {
namespace {

// A failure storing one series that made SQLite give up the whole transaction (disk full, I/O)
// stops the call: later series would otherwise be written outside it, one by one.
TEST_F(Apply, ASeriesFailureThatEndedTheTransactionStopsTheCall) {
  FetchPlan plan;
  plan.series = {{std::nullopt, RateSeries::cdi, std::nullopt},
                 {std::nullopt, RateSeries::selic, std::nullopt},
                 {std::nullopt, RateSeries::ipca, std::nullopt}};
  FetchedOnlineData data;
  const std::string points = R"([{"data":"02/01/2025","valor":"1"}])";
  // Every series gets the same single point.
  data.series = {{RateSeries::cdi, body(points)}, {RateSeries::selic, body(points)}, {RateSeries::ipca, body(points)}};

  // A statement-level failure leaves the transaction open: a line, and the others go on.
  db.exec("CREATE TEMP TRIGGER refuse_selic BEFORE INSERT ON online_cache WHEN NEW.key = 'taxa:selic' "
          "BEGIN SELECT RAISE(ABORT, 'recusado'); END");
  auto result = apply_online_results(db, plan, data, "2025-01-10");
  // A database error on one series becomes a line with the rates prefix, and the other two series
  // are still stored.
  EXPECT_EQ(result.errors, std::vector<std::string>{"Taxas do Banco Central: erro do banco de dados: recusado"});
  EXPECT_EQ(text("SELECT group_concat(key) FROM (SELECT key FROM online_cache WHERE key LIKE 'taxa:%' ORDER BY key)"),
            "taxa:cdi,taxa:ipca");

  db.exec("DELETE FROM online_cache");
  db.exec("DROP TRIGGER refuse_selic");
  // RAISE(ROLLBACK) ends the whole transaction, so the call throws instead of writing the IPCA
  // outside it.
  db.exec("CREATE TEMP TRIGGER lose_selic BEFORE INSERT ON online_cache WHEN NEW.key = 'taxa:selic' "
          "BEGIN SELECT RAISE(ROLLBACK, 'disco cheio'); END");
  EXPECT_EQ(message_of([&] { (void)apply_online_results(db, plan, data, "2025-01-10"); }),
            "erro do banco de dados: disco cheio");
  // Nothing of the call stays, the CDI row written earlier included, and no transaction is left
  // open.
  EXPECT_EQ(text("SELECT COUNT(*) FROM online_cache"), "0");
  EXPECT_FALSE(db.in_transaction());
}

}  // namespace
}  // namespace valmora::api::online
