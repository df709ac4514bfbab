// The requests a plan turns into, and the quotes read from the crypto and chart answers.
#include "api/src/online/fetch.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "api/src/online/test_server.h"

namespace valmora::api::online {
namespace {

using testing::TestServer;

// Parses a date written as a literal in the test; the dereference expects it to be valid.
dates::Date d(std::string_view text) { return *dates::Date::parse(text); }

// Returns the error text, or a marker when the answer holds a quote, so a failed expectation
// prints the message.
std::string error_of(const QuoteAnswer& answer) {
  const auto* message = std::get_if<std::string>(&answer.quote);
  return message ? *message : "(a quote)";
}

class Fetch : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every series path gets the same one-point list, so series are checked by the addresses asked
    // for.
    server.routes().Get(R"(/dados/serie/.*)", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"([{"data":"01/03/2024","valor":"0,044"}])", "application/json");
    });
    server.routes().Get(R"(/api/feriados/v1/(.*))", [](const httplib::Request& req, httplib::Response& res) {
      // Year 2026 answers 404 to show that holidays keep the error instead of an empty list.
      if (req.matches[1] == "2026") {
        res.status = 404;
        return;
      }
      res.set_content(R"([{"date":"2025-12-25","name":"Natal"}])", "application/json");
    });
    // Only bitcoin and solana are known. solana's price is a string with no change; ethereum and
    // ripple are absent.
    server.routes().Get("/api/v3/simple/price", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"bitcoin":{"brl":350000.5,"brl_24h_change":2.5},"solana":{"brl":"700.10"}})",
                      "application/json");
    });
    server.routes().Get(R"(/v8/finance/chart/(.*))", [](const httplib::Request& req, httplib::Response& res) {
      const std::string symbol = req.matches[1];
      // HTTPnnn answers with the status nnn.
      if (symbol.starts_with("HTTP")) {
        // Symbols like HTTP404 set the status from the three digits after the prefix and send no
        // body.
        res.status = std::stoi(symbol.substr(4, 3));
        return;
      }
      std::string meta;
      // PETR4 and VALE3 differ in which previous-close field they carry and whether it is a number
      // or a string. AAPL quotes in USD, HGLG11 has a zero previous close, and any other symbol
      // gets an empty meta.
      if (symbol == "PETR4.SA") meta = R"({"currency":"BRL","regularMarketPrice":12.34,"chartPreviousClose":12})";
      if (symbol == "VALE3.SA") meta = R"({"currency":"BRL","regularMarketPrice":11.66,"previousClose":"12.00"})";
      if (symbol == "HGLG11.SA") meta = R"({"currency":"BRL","regularMarketPrice":160,"chartPreviousClose":0})";
      if (symbol == "AAPL") meta = R"({"currency":"USD","regularMarketPrice":190.5})";
      res.set_content(R"({"chart":{"result":[{"meta":)" + (meta.empty() ? "{}" : meta) + "}]}}", "application/json");
    });
    server.start();
  }
  TestServer server;
};

TEST_F(Fetch, SeriesHolidaysAndHistoriesAskTheRightAddresses) {
  FetchPlan plan;
  // One series for each URL branch: ipca from a mid-month date, cdi after a cached date, selic and
  // ipca with nothing known, and cdi whose week-back start would fall before the earliest date.
  plan.series = {{std::nullopt, RateSeries::ipca, d("2024-03-17")},
                 {d("2024-03-10"), RateSeries::cdi, std::nullopt},
                 {std::nullopt, RateSeries::selic, std::nullopt},
                 {std::nullopt, RateSeries::ipca, std::nullopt},
                 {d("0001-01-03"), RateSeries::cdi, std::nullopt}};
  plan.holiday_years = {2025, 2026};
  plan.histories = {{"inv-1", "PETR4.SA", d("2024-03-01")}};
  const auto data = fetch_online_data(plan, server.context(), d("2024-04-02"));

  const auto log = server.log();
  // Requests run one after another, so the log follows the plan: series, holidays, then histories.
  ASSERT_EQ(log.size(), 8u);
  // The ipca start moves from the 17th to the first of March.
  EXPECT_EQ(log[0], "/dados/serie/bcdata.sgs.433/dados?formato=json&dataInicial=01/03/2024&dataFinal=02/04/2024");
  // Seven days before the cached 2024-03-10.
  EXPECT_EQ(log[1], "/dados/serie/bcdata.sgs.12/dados?formato=json&dataInicial=03/03/2024&dataFinal=02/04/2024");
  EXPECT_EQ(log[2], "/dados/serie/bcdata.sgs.11/dados/ultimos/10?formato=json");
  EXPECT_EQ(log[3], "/dados/serie/bcdata.sgs.433/dados/ultimos/20?formato=json");
  // Going back a week underflows, so the cached date itself is the start.
  EXPECT_EQ(log[4], "/dados/serie/bcdata.sgs.12/dados?formato=json&dataInicial=03/01/0001&dataFinal=02/04/2024");
  EXPECT_EQ(log[5], "/api/feriados/v1/2025");
  EXPECT_EQ(log[6], "/api/feriados/v1/2026");
  EXPECT_EQ(log[7], fmt::format("/v8/finance/chart/PETR4.SA?period1={}&period2={}&interval=1d",
                                d("2024-03-01").to_days() * 86400, d("2024-04-02").to_days() * 86400 + 86399));

  ASSERT_EQ(data.series.size(), 5u);
  EXPECT_TRUE(data.series[0].body.ok);
  EXPECT_EQ(data.series[0].body.text, R"([{"data":"01/03/2024","valor":"0,044"}])");
  ASSERT_EQ(data.holidays.size(), 2u);
  EXPECT_TRUE(data.holidays[0].body.ok);
  EXPECT_EQ(data.holidays[1].year, 2026);
  // The holidays request keeps a 404 as an error, and the message names the host.
  EXPECT_EQ(data.holidays[1].body.text, server.host() + " respondeu com erro 404");
  ASSERT_EQ(data.histories.size(), 1u);
  EXPECT_EQ(data.histories[0].investment_id, "inv-1");
}

TEST_F(Fetch, QuotesCryptoInOneRequestThenStocks) {
  FetchPlan plan;
  // Crypto and stock requests are interleaved to check how answers are grouped.
  plan.quotes = {{{QuoteKind::stock, "PETR4.SA"}, "i-petr", "PETR4"},
                 {{QuoteKind::crypto, "bitcoin"}, "i-btc", "BTC"},
                 {{QuoteKind::stock, "VALE3.SA"}, "i-vale", "VALE3"},
                 {{QuoteKind::crypto, "ethereum"}, "i-eth", "ETH"},
                 {{QuoteKind::stock, "AAPL"}, "i-aapl", "AAPL"},
                 {{QuoteKind::stock, "HGLG11.SA"}, "i-hglg", "HGLG11"},
                 {{QuoteKind::crypto, "solana"}, "i-sol", "SOL"}};
  const auto data = fetch_online_data(plan, server.context(), d("2024-04-02"));
  const auto log = server.log();
  // One batched crypto request plus four stock requests.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0], "/api/v3/simple/price?ids=bitcoin,ethereum,solana&vs_currencies=brl&include_24hr_change=true");
  EXPECT_EQ(log[1], "/v8/finance/chart/PETR4.SA?range=1d&interval=1d");

  ASSERT_EQ(data.quotes.size(), 7u);
  // Answers come crypto first, then stocks, each group in plan order.
  const std::vector<std::string> order = {"i-btc", "i-eth", "i-sol", "i-petr", "i-vale", "i-aapl", "i-hglg"};
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(data.quotes[i].investment_id, order[i]);
  const auto& btc = std::get<Quote>(data.quotes[0].quote);
  // 350000.5 reais is 35000050 centavos, and a 2.5 percent change is 250 basis points.
  EXPECT_EQ(btc.price, 35000050);
  EXPECT_EQ(btc.change_bp, 250);
  EXPECT_EQ(error_of(data.quotes[1]), "sem cotação para ETH");
  const auto& sol = std::get<Quote>(data.quotes[2].quote);
  EXPECT_EQ(sol.price, 70010);
  EXPECT_EQ(sol.change_bp, std::nullopt);
  const auto& petr = std::get<Quote>(data.quotes[3].quote);
  EXPECT_EQ(petr.price, 1234);
  // (1234 − 1200)·10000 + 600 = 340600, floored by 1200 to 283.
  EXPECT_EQ(petr.change_bp, 283);
  const auto& vale = std::get<Quote>(data.quotes[4].quote);
  EXPECT_EQ(vale.price, 1166);
  // (1166 − 1200)·10000 + 600 = −339400, floored by 1200 to −283, mirroring PETR4.
  EXPECT_EQ(vale.change_bp, -283);
  // A USD price is refused even though the request succeeded.
  EXPECT_EQ(error_of(data.quotes[5]), "sem cotação em reais para AAPL");
  EXPECT_EQ(std::get<Quote>(data.quotes[6].quote).change_bp, std::nullopt);  // previous close 0
}

TEST_F(Fetch, AFailedCryptoRequestGivesItsMessageToEveryCoin) {
  FetchPlan plan;
  plan.quotes = {{{QuoteKind::crypto, "bitcoin"}, "i-btc", "BTC"}, {{QuoteKind::crypto, "ripple"}, "i-xrp", "XRP"}};
  auto context = server.context();
  // The added path isn't routed, so the server answers 404.
  context.endpoints.crypto_base += "/nada";
  const auto data = fetch_online_data(plan, context, d("2024-04-02"));
  ASSERT_EQ(data.quotes.size(), 2u);
  // The batch's error reaches each coin unchanged.
  EXPECT_EQ(error_of(data.quotes[0]), server.host() + " respondeu com erro 404");
  EXPECT_EQ(error_of(data.quotes[1]), server.host() + " respondeu com erro 404");
}

// Whether the service answered for a code is told by the kind of failure, not by its words: a
// quote, an answer without a usable price and a refusal of the code are answers; no connection,
// a failure of the service itself, a time-out or too many requests are not.
TEST_F(Fetch, WhetherTheServiceAnsweredForACodeIsTheKindOfFailure) {
  struct Case {
    std::string code;
    bool answered;
  };
  // PETR4 gives a quote, AAPL an answer without a BRL price, and the HTTPnnn codes make the server
  // return those statuses.
  const Case cases[] = {{"PETR4", true},    {"AAPL", true},     {"HTTP404", true},  {"HTTP410", true},
                        {"HTTP400", true},  {"HTTP408", false}, {"HTTP429", false}, {"HTTP500", false},
                        {"HTTP503", false}};
  FetchPlan plan;
  for (const auto& c : cases) {
    // Only PETR4 needs the .SA suffix to match a route; the HTTPnnn symbols are sent as written.
    plan.quotes.push_back({{QuoteKind::stock, c.code == "PETR4" ? "PETR4.SA" : c.code}, "i-" + c.code, c.code});
  }
  auto data = fetch_online_data(plan, server.context(), d("2024-04-02"));
  ASSERT_EQ(data.quotes.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(data.quotes[i].answered, cases[i].answered) << cases[i].code << " " << error_of(data.quotes[i]);
  }

  // A crypto request answered without the coin is an answer; one that never arrived is not.
  plan.quotes = {{{QuoteKind::crypto, "ripple"}, "i-xrp", "XRP"}};
  data = fetch_online_data(plan, server.context(), d("2024-04-02"));
  // The batch succeeded but lacks ripple, so the missing-quote message comes back and still counts
  // as answered.
  EXPECT_EQ(error_of(data.quotes[0]), "sem cotação para XRP");
  EXPECT_TRUE(data.quotes[0].answered);
  auto away = server.context();
  // Both bases point where the test expects no connection, so neither crypto nor stock is
  // answered.
  away.endpoints.crypto_base = "http://127.0.0.1:1";
  away.endpoints.chart_base = "http://127.0.0.1:1";
  plan.quotes.push_back({{QuoteKind::stock, "PETR4.SA"}, "i-petr", "PETR4"});
  data = fetch_online_data(plan, away, d("2024-04-02"));
  ASSERT_EQ(data.quotes.size(), 2u);
  for (const auto& answer : data.quotes) {
    // The message carries the host with its port.
    EXPECT_EQ(error_of(answer), "sem conexão com 127.0.0.1:1");
    EXPECT_FALSE(answer.answered);
  }
}

}  // namespace
}  // namespace valmora::api::online
