// The online refresh of the whole program, pointed at a local server by VALMORA_TEST_ONLINE_BASE.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "core/src/db/db.h"

#include "api/src/online/test_server.h"
#include "src/host/serve_fixture.h"

namespace valmora::testing {
namespace {

using api::online::testing::Gate;
using api::online::testing::TestServer;
using Clock = std::chrono::steady_clock;

// Sets a variable of the environment the program inherits, for the life of the object.
class ScopedEnv {
 public:
  // setenv is called with overwrite 1, so a value already in the environment is replaced; the
  // destructor then unsets the variable rather than restoring an earlier value. The Valmora object
  // must be built after this, because the program only inherits what is set when it is spawned.
  ScopedEnv(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
  ~ScopedEnv() { ::unsetenv(name_); }

 private:
  // Only the pointer is kept, not a copy, so the name must outlive the object; every caller here
  // passes a string literal.
  const char* name_;
};

using OnlineHost = ServeTest;

// Holiday years are fetched one by one, and a failing year is reported without hiding the year
// that worked. The second refresh shows that a year already cached is not asked for again.
TEST_F(OnlineHost, HolidaysFromTheTestAddressAndTheirFailures) {
  TestServer server;
  // The route captures the requested year in matches[1], which lets the handler treat 2026 and
  // every other year differently.
  server.routes().Get(R"(/api/feriados/v1/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    if (req.matches[1] == "2026") {
      res.status = 404;
      return;
    }
    // Any other year gets the same two 2027 dates; only 2027 is ever asked besides 2026, so the
    // dates match the year.
    res.set_content(R"([{"date":"2027-01-01"},{"date":"2027-12-25"}])", "application/json");
  });
  server.start();
  const ScopedEnv env("VALMORA_TEST_ONLINE_BASE", server.base());
  Valmora app(xdg_.path());
  app.api("setup_family", {{"familyName", "Silva"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
  // Only the holidays feature is on, so the server log holds nothing but holiday paths.
  app.api("set_online_feature", {{"feature", "holidays"}, {"enabled", true}});

  auto result = app.ok("refresh_online", {{"today", "2026-03-02"}, {"force", false}});
  // keys_of compares the order of the keys as well as their names.
  EXPECT_EQ(keys_of(result), (std::vector<std::string>{"statuses", "changes", "errors"}));
  // Comparing the dumps checks the whole array: exactly one line, labelled with the feature and
  // the year, carrying the HTTP status.
  EXPECT_EQ(result["errors"].dump(), nlohmann::json::array({"Feriados de 2026: " + server.host() + " respondeu com erro 404"}).dump());
  // Entry 1 of statuses is the holidays feature, as in the next test; entry 2 is the quotes
  // feature in a later test.
  EXPECT_EQ(result["statuses"][1]["lastError"], server.host() + " respondeu com erro 404");
  // The log keeps the requests in order, so this also shows that 2026 is asked before 2027.
  EXPECT_EQ(server.log(), (std::vector<std::string>{"/api/feriados/v1/2026", "/api/feriados/v1/2027"}));

  // 2027 is cached now: only 2026 is asked again, and with the server gone there is no connection.
  const std::string host = server.host();
  // The host is copied before stop(), because the message after the stop still names it.
  server.stop();
  result = app.ok("refresh_online", {{"today", "2026-03-02"}, {"force", false}});
  // Only 2026 is reported, now as a connection failure instead of an HTTP error; 2027 comes from
  // the cache and makes no request.
  EXPECT_EQ(result["errors"].dump(), nlohmann::json::array({"Feriados de 2026: sem conexão com " + host}).dump());
  // terminate() returns the program's exit status, and 0 means a normal shutdown.
  EXPECT_EQ(app.terminate(), 0);
}

// Posts a call on a connection of its own, on another thread; the answer comes through the future.
std::future<Answer> call_in_background(const Valmora& app, std::string name, std::string body) {
  // The port, the token, the name and the body are captured by value, so the thread never touches
  // the Valmora object while the test goes on using it.
  return std::async(std::launch::async, [port = app.port(), token = app.token(), name, body] {
    httplib::Client client("127.0.0.1", port);
    // The read timeout is 60 s, longer than the 20 s the tests wait, so a handler held at a gate
    // does not end the call first.
    client.set_read_timeout(60, 0);
    auto res = client.Post(("/ipc/" + name).c_str(), {{"X-Valmora-Token", token}}, body, "application/json");
    // When no response arrives, for example because the program exited, a default Answer is
    // returned instead of throwing on the worker thread.
    if (!res) return Answer{};
    // parse is called with exceptions off, so a body that is not JSON becomes a discarded value
    // instead of an exception inside the future.
    return Answer{res->status, nlohmann::ordered_json::parse(res->body, nullptr, false)};
  });
}

// Waits, a bounded time, until the server has been asked for `count` targets.
bool asked(TestServer& server, std::size_t count) {
  // Each request the server receives adds one log entry, so `count` is a number of requests. The
  // 20 s bound makes a hung program fail the ASSERT instead of hanging the suite.
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (server.log().size() < count) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The chart answer of one quote.
std::string chart(std::string_view price) {
  // The price is spliced into the JSON as raw text, so "0", "61.5" and "1e21" all arrive as JSON
  // numbers.
  return R"({"chart":{"result":[{"meta":{"currency":"BRL","regularMarketPrice":)" + std::string(price) + "}}]}}";
}

// Both amounts start at 0 and the quantity is the string "10"; a later quote of 61.5 therefore
// values the stock at 10 × 61,50 = R$ 615,00, which is 61500 cents.
nlohmann::json stock(std::string_view name, std::string_view code) {
  return {{"name", name}, {"type", "stock"}, {"investedAmount", 0}, {"currentValue", 0},
          {"quantity", "10"}, {"quoteSymbol", code}};
}

// One refresh runs with rates, holidays and quotes together. Implausible rates and bad quotes each
// become an error line, and the sound values are still applied and cached.
TEST_F(OnlineHost, BadQuotesAndImplausibleRatesAreLinesAndTheRestApplies) {
  TestServer server;
  // The series number is captured: 12 gets the CDI body, 11 the Selic body, and any other series
  // the IPCA body.
  server.routes().Get(R"(/dados/serie/bcdata\.sgs\.(\d+)/.*)", [](const httplib::Request& req, httplib::Response& res) {
    const std::string code = req.matches[1];
    // The CDI is sound; a Selic day of 1,5% and an IPCA month of −12% are not rates.
    const char* body = code == "12"   ? R"([{"data":"02/03/2026","valor":"0,055131"}])"
                       : code == "11" ? R"([{"data":"02/03/2026","valor":"1,500000"}])"
                                      : R"([{"data":"01/02/2026","valor":"-12,00"}])";
    res.set_content(body, "application/json");
  });
  server.routes().Get(R"(/api/feriados/v1/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    // The requested year is echoed back, so each year caches only its own 1 January.
    res.set_content(R"([{"date":")" + std::string(req.matches[1]) + R"(-01-01"}])", "application/json");
  });
  server.routes().Get(R"(/v8/finance/chart/([A-Z0-9]+)\.SA)", [](const httplib::Request& req, httplib::Response& res) {
    // History requests carry period1 and get a 404; the expected errors hold no line for them.
    if (req.has_param("period1")) {
      res.status = 404;
      return;
    }
    const std::string code = req.matches[1];
    // PETR4 is quoted at 0 and ITUB4 at 1e21, which produce the two distinct quote errors; every
    // other code gets 61.5.
    res.set_content(chart(code == "PETR4" ? "0" : code == "ITUB4" ? "1e21" : "61.5"), "application/json");
  });
  server.start();
  const ScopedEnv env("VALMORA_TEST_ONLINE_BASE", server.base());
  Valmora app(xdg_.path());
  app.api("setup_family", {{"familyName", "Silva"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
  for (const char* feature : {"rates", "holidays", "quotes"}) {
    app.api("set_online_feature", {{"feature", feature}, {"enabled", true}});
  }
  app.api("create_investment", {{"input", stock("Itaú", "ITUB4")}});
  app.api("create_investment", {{"input", stock("Petro", "PETR4")}});
  app.api("create_investment", {{"input", stock("Vale", "VALE3")}});
  // An amount of 1,000,000 cents at 10000 bp follows 100 % of the CDI from the day of the refresh.
  app.api("create_investment", {{"input", {{"name", "CDB"}, {"type", "cdb"}, {"investedAmount", 1000000},
                                           {"currentValue", 1000000}, {"applicationDate", "2026-03-02"},
                                           {"indexer", "cdi"}, {"indexerPercentBp", 10000}}}});

  // The interface's date with blanks around it is read as every command reads it.
  const auto result = app.ok("refresh_online", {{"today", " 2026-03-02 "}, {"force", false}});
  // The rate lines come first and the quote lines after; the quote lines follow the order in which
  // the investments were created, ITUB4 before PETR4.
  EXPECT_EQ(result["errors"].dump(),
            nlohmann::json::array({"Taxas do Banco Central: taxa fora do esperado em 02/03/2026: 1,500000%",
                                   "Taxas do Banco Central: taxa fora do esperado em 01/02/2026: -12,00%",
                                   "Cotações: valor fora do limite para ITUB4", "Cotações: cotação inválida para PETR4"})
                .dump());
  // Vale is valued (10 × R$ 61,50) and the CDB earns the CDI of March 2: 1.000.000 × 1,00055131.
  ASSERT_EQ(result["changes"].size(), 2u) << result.dump();
  EXPECT_EQ(result["changes"][0]["name"], "Vale");
  EXPECT_EQ(result["changes"][0]["after"], 61500);
  EXPECT_EQ(result["changes"][1]["name"], "CDB");
  // 1000000 × 1,00055131 = 1000551,31 cents, stored as 1000551: the fraction is dropped.
  EXPECT_EQ(result["changes"][1]["after"], 1000551);
  // Errors are kept per feature: holidays shows no error even though rates and quotes reported
  // failures in the same run.
  EXPECT_EQ(result["statuses"][1]["lastError"], nullptr);
  EXPECT_TRUE(result["statuses"][1]["lastFetch"].is_string());
  EXPECT_EQ(app.terminate(), 0);

  // The database is opened only after terminate(), so the program no longer holds it.
  auto db = db::Db::open(app_dir() / "valmora.db");
  // "-" marks a key with no row at all, as opposed to an empty payload.
  const auto cached = [&](std::string_view key) {
    return db.query_one("SELECT payload FROM online_cache WHERE key = ?1", [](const db::Row& r) { return r.text(0); },
                        std::string(key)).value_or("-");
  };
  // The date is rewritten from dd/mm/yyyy to ISO, and 0,055131 % is stored as the integer 55131,
  // in millionths of a percent.
  EXPECT_EQ(cached("taxa:cdi"), R"({"2026-03-02":55131})");
  // The implausible days are left out of answers that had nothing else.
  EXPECT_EQ(cached("taxa:selic"), "{}");
  EXPECT_EQ(cached("taxa:ipca"), "{}");
  EXPECT_EQ(cached("feriados:2026"), R"(["2026-01-01"])");
  // A quote of 0 is not cached at all, so no row exists for PETR4.
  EXPECT_EQ(cached("cotacao:PETR4"), "-");
}

// An investment removed while its quote history is still being fetched is skipped: the refresh
// ends without error lines and without changes.
TEST_F(OnlineHost, AQuotedInvestmentDeletedDuringItsFetchIsSkipped) {
  Gate history;  // outlives the server, whose handler waits at it
  TestServer server;
  server.routes().Get(R"(/v8/finance/chart/.*)", [&history](const httplib::Request& req, httplib::Response& res) {
    if (req.has_param("period1")) {
      // The history request blocks here, which holds the refresh in the middle of its fetch until
      // the test opens the gate.
      history.wait();
      res.set_content(R"({"chart":{"result":[{"meta":{"currency":"BRL"},"timestamp":[1772456400],)"
                      R"("indicators":{"quote":[{"close":[40.0]}]}}]}})",
                      "application/json");
      return;
    }
    // A plain quote request, without period1, answers at once with 38.5.
    res.set_content(chart("38.5"), "application/json");
  });
  server.start();
  // open_at_end is declared after the server, so it is destroyed first. The gate therefore opens
  // on every way out of the test, an early ASSERT return included, before the server is stopped
  // with a handler still blocked.
  struct OpenAtEnd {
    Gate& gate;
    ~OpenAtEnd() { gate.open(); }
  } open_at_end{history};
  const ScopedEnv env("VALMORA_TEST_ONLINE_BASE", server.base());
  Valmora app(xdg_.path());
  app.api("setup_family", {{"familyName", "Silva"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
  app.api("set_online_feature", {{"feature", "quotes"}, {"enabled", true}});
  auto input = stock("Petro", "PETR4");
  // Setting applicationDate before the refresh date is what makes the refresh ask for a history as
  // well as for the quote.
  input["applicationDate"] = "2026-02-20";
  const auto list = app.api("create_investment", {{"input", input}});
  const std::string id = list["investments"][0]["id"];

  // The refresh runs on its own connection and thread because it will block at the gate while this
  // thread deletes the investment.
  auto refresh = call_in_background(app, "refresh_quotes", R"({"today":"2026-03-02"})");
  ASSERT_TRUE(asked(server, 2));  // the quote, then the history the server holds
  // The deletion goes through while the history handler is still held, so the refresh later finds
  // its investment gone.
  app.api("delete_investment", {{"id", id}});
  history.open();
  // If the refresh did not finish, 20 s would be enough to show it; the test fails here instead of
  // blocking on get().
  ASSERT_EQ(refresh.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const auto answer = refresh.get();
  EXPECT_EQ(answer.status, 200) << answer.body.dump();
  EXPECT_EQ(answer.body["errors"], nlohmann::json::array());
  EXPECT_EQ(answer.body["changes"], nlohmann::json::array());
  EXPECT_EQ(app.api("list_investments")["investments"].size(), 0u);
  EXPECT_EQ(app.terminate(), 0);
}

// A quote that never arrives records its error and the fetch time, and it is not asked again on an
// ordinary refresh; only a forced refresh sends new requests.
TEST_F(OnlineHost, QuotesThatKeepFailingWaitTwelveHoursLikeTheRest) {
  TestServer server;
  server.routes().Get(R"(/v8/finance/chart/([A-Z0-9]+)\.SA)", [](const httplib::Request& req, httplib::Response& res) {
    // No price ever for a code the provider does not know.
    res.set_content(req.matches[1] == "XPTO4" ? R"({"chart":{"result":[]}})" : chart("61.5"), "application/json");
  });
  server.start();
  const ScopedEnv env("VALMORA_TEST_ONLINE_BASE", server.base());
  Valmora app(xdg_.path());
  app.api("setup_family", {{"familyName", "Silva"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
  app.api("set_online_feature", {{"feature", "quotes"}, {"enabled", true}});
  app.api("create_investment", {{"input", stock("Xpto", "XPTO4")}});

  auto result = app.ok("refresh_online", {{"today", "2026-03-02"}, {"force", false}});
  // An empty result array gives the "no quote in reais" line.
  EXPECT_EQ(result["errors"].dump(), nlohmann::json::array({"Cotações: sem cotação em reais para XPTO4"}).dump());
  EXPECT_EQ(result["statuses"][2]["lastError"], "sem cotação em reais para XPTO4");
  EXPECT_TRUE(result["statuses"][2]["lastFetch"].is_string());
  // The request count is recorded so the next calls can be compared with it; at least the quote
  // request was made.
  const auto asked_first = server.log().size();
  EXPECT_GE(asked_first, 1u);
  // The next opening, within 12 hours, asks nothing; a forced refresh asks again.
  result = app.ok("refresh_online", {{"today", "2026-03-02"}, {"force", false}});
  // The wait also holds back the old error line, so the second refresh reports nothing.
  EXPECT_EQ(result["errors"], nlohmann::json::array());
  EXPECT_EQ(server.log().size(), asked_first);
  // force true bypasses the wait, so new requests reach the server.
  app.ok("refresh_online", {{"today", "2026-03-02"}, {"force", true}});
  EXPECT_GT(server.log().size(), asked_first);
  EXPECT_EQ(app.terminate(), 0);
}

// The program is stopped while a rate request is held at the server. It has to exit within 2 s
// with status 0, and it must not store the CDI that had already arrived.
TEST_F(OnlineHost, SigtermDuringAStalledRefreshEndsAtOnceAndAppliesNothing) {
  Gate stall;  // outlives the server, whose handler waits at it
  TestServer server;
  // Series 12 (CDI) answers at once and any other series blocks at the gate.
  server.routes().Get(R"(/dados/serie/bcdata\.sgs\.(\d+)/.*)", [&stall](const httplib::Request& req, httplib::Response& res) {
    // The CDI answers; the Selic stalls until the test ends.
    if (req.matches[1] != "12") stall.wait();
    res.set_content(R"([{"data":"02/03/2026","valor":"0,055131"}])", "application/json");
  });
  server.start();
  struct OpenAtEnd {
    Gate& gate;
    ~OpenAtEnd() { gate.open(); }
  } open_at_end{stall};
  const ScopedEnv env("VALMORA_TEST_ONLINE_BASE", server.base());
  Valmora app(xdg_.path());
  app.api("setup_family", {{"familyName", "Silva"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
  app.api("set_online_feature", {{"feature", "rates"}, {"enabled", true}});

  // force is false; the rates are asked for one series at a time, so the stalled Selic keeps the
  // IPCA from being requested.
  auto refresh = call_in_background(app, "refresh_online", R"({"today":"2026-03-02","force":false})");
  ASSERT_TRUE(asked(server, 2));  // the CDI answered, the Selic is held
  const auto asked_at = Clock::now();
  EXPECT_EQ(app.terminate(), 0);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked_at);
  // The shutdown has to take under 2 s even though a request is still outstanding.
  EXPECT_LT(took.count(), 2000);
  // Once the program is gone the pending call gets no answer, so the future has to become ready
  // within the bound.
  EXPECT_EQ(refresh.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(server.log().size(), 2u);  // the IPCA was never asked
  // stderr must hold no AddressSanitizer report, which checks that the interrupted refresh ends
  // without a memory error.
  EXPECT_EQ(app.stderr_text().find("AddressSanitizer"), std::string::npos) << app.stderr_text();

  // The CDI that had arrived was not applied: the exit had begun.
  auto db = db::Db::open(app_dir() / "valmora.db");
  // The online_cache table is empty, so the CDI answer was not stored.
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM online_cache"), 0);
}

// A test address pointing anywhere other than a local test server does not stop the program: it
// starts, exits with 0, and writes a line on stderr saying the variable was ignored.
TEST_F(OnlineHost, AnyOtherTestAddressIsIgnoredWithALine) {
  const ScopedEnv env("VALMORA_TEST_ONLINE_BASE", "http://localhost:8080");
  Valmora app(xdg_.path());
  EXPECT_EQ(app.terminate(), 0);
  EXPECT_NE(app.stderr_text().find("VALMORA_TEST_ONLINE_BASE ignorado"), std::string::npos) << app.stderr_text();
}

}  // namespace
}  // namespace valmora::testing
