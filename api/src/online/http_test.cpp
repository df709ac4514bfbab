// The fetch layer against a local server: statuses, sizes, gzip, TLS, time-outs, and the
// number readers of the online answers.
#include "api/src/online/http.h"

#include <gtest/gtest.h>

#include <limits>

#include "api/src/online/test_server.h"
#include "core/src/db/test_support.h"

namespace valmora::api::online {
namespace {

using nlohmann::json;
using testing::Gate;
using testing::TestCertificate;
using testing::TestServer;

// With two decimals, "0.125" keeps 12, and its first dropped digit 5 rounds it to 13. "0.1249"
// drops a 4 and stays 12, because later digits are never looked at. The sign applies to the
// rounded magnitude, so "-0.125" is -13. "92233720368547758.07" is exactly the 64-bit maximum in
// hundredths, so ".08", or ".075" rounding up to it, has no value.
TEST(FixedDecimal, ReadsDecimalTextsRoundingHalfUpOnTheFirstDroppedDigit) {
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
      {"0.125", 13},        {"0.1249", 12},      {"-0.125", -13},       {" 7 ", 700},
      {"7.", 700},          {".5", std::nullopt}, {"+1", std::nullopt}, {"1,5", std::nullopt},
      {"1e3", std::nullopt}, {"1.2.3", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt},
      {"92233720368547758.07", std::numeric_limits<std::int64_t>::max()},
      {"92233720368547758.08", std::nullopt}, {"92233720368547758.075", std::nullopt}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_fixed_decimal(text, 2), expected) << text;
  EXPECT_EQ(parse_fixed_decimal("0.055131", 6), 55131);
}

// "1.005" must give 101 although the nearest double lies just below 1.005, and "1e21" saturates
// instead of failing. Negatives, a comma, an exponent inside a text, booleans, null, arrays and
// objects all give none.
TEST(JsonNumberToCents, PricesInReaisBecomeCentavos) {
  const std::vector<std::pair<json, std::optional<std::int64_t>>> cases = {
      {json::parse("12.345"), 1235}, {json::parse("1.005"), 101},   {json("12.34"), 1234},
      {json::parse("1e21"), std::numeric_limits<std::int64_t>::max()}, {json::parse("1.5e-7"), 0},
      {json::parse("-1"), std::nullopt},  {json("-0.01"), std::nullopt}, {json("12,34"), std::nullopt},
      {json("1e3"), std::nullopt},        {json(true), std::nullopt},   {json(nullptr), std::nullopt},
      {json::array(), std::nullopt},      {json::object(), std::nullopt}, {json::parse("42"), 4200}};
  for (const auto& [value, expected] : cases) EXPECT_EQ(json_number_to_cents(value), expected) << value.dump();
}

TEST(HttpHelpers, HostsDatesEscapesAndUnreadableText) {
  EXPECT_EQ(url_host("https://api.example.com/dados/serie?x=1"), "api.example.com");
  EXPECT_EQ(url_host("http://127.0.0.1:8080"), "127.0.0.1:8080");
  // Without a scheme, the host runs up to the first slash.
  EXPECT_EQ(url_host("semesquema/x"), "semesquema");
  EXPECT_EQ(format_br_date({2024, 3, 1}), "01/03/2024");
  EXPECT_EQ(url_escape("PETR4.SA"), "PETR4.SA");
  // Reserved characters and the blank become uppercase hex escapes, while the dot in PETR4.SA is
  // kept.
  EXPECT_EQ(url_escape("A&B=1/2 ?"), "A%26B%3D1%2F2%20%3F");
  // A lone 0xFF byte and the unfinished three-byte sequence at the end each become one U+FFFD; the
  // valid two-byte "ç" between them is kept.
  EXPECT_EQ(sanitize_utf8("a\xff" "b\xc3\xa7\xe2\x82"), "a\xEF\xBF\xBD" "b\xc3\xa7\xEF\xBF\xBD");
  // Deep nesting is refused before the parser recurses into it.
  EXPECT_TRUE(parse_answer(std::string(100000, '[')).is_discarded());
  // Two hundred levels stay within the limit, so ordinary nesting still parses.
  EXPECT_TRUE(parse_answer(std::string(200, '[') + std::string(200, ']')).is_array());
}

TEST(OnlineContext, OnlyTheLocalTestAddressReplacesTheServices) {
  const auto public_context = online_context_for(std::nullopt);
  EXPECT_TRUE(public_context.endpoints.series_base.starts_with("https://"));
  EXPECT_FALSE(public_context.http.allow_plain_http);
  const auto plain = online_context_for(std::string("http://127.0.0.1:8123"));
  EXPECT_EQ(plain.endpoints.crypto_base, "http://127.0.0.1:8123");
  EXPECT_TRUE(plain.http.allow_plain_http);
  EXPECT_EQ(plain.http.timeout_ms, 12000);
  const auto tls = online_context_for(std::string("https://127.0.0.1:8123"));
  EXPECT_EQ(tls.endpoints.chart_base, "https://127.0.0.1:8123");
  EXPECT_FALSE(tls.http.allow_plain_http);
  // Each differs from the exact form in one way: a host name, a trailing slash, port 0, a port
  // above 65535, another scheme, or letters after the port. Each one falls back to the public
  // services with plain http off.
  for (const char* ignored : {"http://localhost:8123", "http://127.0.0.1:8123/", "http://127.0.0.1:0",
                              "http://127.0.0.1:99999", "ftp://127.0.0.1:21", "http://127.0.0.1:80x"}) {
    const auto context = online_context_for(std::string(ignored));
    EXPECT_EQ(context.endpoints.series_base, public_context.endpoints.series_base) << ignored;
    EXPECT_FALSE(context.http.allow_plain_http) << ignored;
  }
}

// One route per outcome http_get must tell apart; /slow and /slow-body block at the gate, which
// only the test or TearDown opens.
class HttpGet : public ::testing::Test {
 protected:
  void SetUp() override {
    server.routes().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"([{"data":"01/03/2024","valor":"0,055131"}])", "application/json");
    });
    server.routes().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("nada", "text/plain");
    });
    server.routes().Get("/broken", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
    });
    server.routes().Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("\"a\xff\"", "application/octet-stream");
    });
    server.routes().Get("/redirect", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(server.base() + "/ok");
    });
    server.routes().Get("/huge-json", [](const httplib::Request&, httplib::Response& res) {
      // One byte over the size /limit shows is still read. Blanks compress to very little, so its
      // refusal shows the limit applies to the decompressed body.
      res.set_content(std::string(10485761, ' '), "application/json");  // sent with gzip
    });
    server.routes().Get("/huge-raw", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(10485761, ' '), "application/octet-stream");
    });
    server.routes().Get("/limit", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(10485760, ' '), "application/octet-stream");
    });
    server.routes().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      gate.wait();
      res.set_content("[]", "application/json");
    });
    server.routes().Get("/slow-body", [this](const httplib::Request&, httplib::Response& res) {
      // Sends "[" at once and holds the rest at the gate, so a time-out strikes after the answer
      // has begun.
      res.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
        if (offset == 0) {
          sink.write("[", 1);
          return true;
        }
        gate.wait();
        sink.done();
        return true;
      });
    });
    server.start();
  }
  void TearDown() override {
    // Opening the gate first releases handlers still blocked in it, so stop() can join the server
    // thread. The gate is declared before the server, so the server is destroyed first and no
    // handler waits on a destroyed gate.
    gate.open();
    server.stop();
  }

  HttpResult get(const std::string& path, bool empty_on_404 = false, long timeout_ms = 5000) {
    HttpOptions options;
    options.timeout_ms = timeout_ms;
    options.allow_plain_http = true;
    return http_get(options, server.base() + path, empty_on_404);
  }

  Gate gate;
  TestServer server;
};

TEST_F(HttpGet, StatusesAndBodies) {
  const auto ok = get("/ok");
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.text, R"([{"data":"01/03/2024","valor":"0,055131"}])");
  // encoding_of waits until the first answer is logged, so this check does not race the server
  // thread.
  EXPECT_EQ(server.encoding_of(0), "gzip");  // the answer came compressed and was read

  const auto redirected = get("/redirect");
  EXPECT_TRUE(redirected.ok) << redirected.text;

  const std::string host = server.host();
  const auto missing = get("/missing", true);
  EXPECT_TRUE(missing.ok);
  EXPECT_EQ(missing.text, "[]");
  const auto not_found = get("/missing");
  EXPECT_FALSE(not_found.ok);
  EXPECT_EQ(not_found.text, host + " respondeu com erro 404");
  // empty_on_404 covers 404 alone; a 500 stays an error.
  EXPECT_EQ(get("/broken", true).text, host + " respondeu com erro 500");

  EXPECT_EQ(get("/bytes").text, "\"a\xEF\xBF\xBD\"");

  const auto limit = get("/limit");
  EXPECT_TRUE(limit.ok);
  EXPECT_EQ(limit.text.size(), 10485760u);
  for (const char* path : {"/huge-json", "/huge-raw"}) {
    const auto huge = get(path);
    EXPECT_FALSE(huge.ok) << path;
    EXPECT_EQ(huge.text, "resposta ilegível de " + host) << path;
  }
}

TEST_F(HttpGet, NoAnswerTimeOutsAndPlainHttpRefusedForTheServices) {
  const std::string host = server.host();
  // /slow sends nothing within 300 ms, which reads as no connection. /slow-body has already sent a
  // byte, so the same time-out reads as an unreadable answer.
  EXPECT_EQ(get("/slow", false, 300).text, "sem conexão com " + host);
  EXPECT_EQ(get("/slow-body", false, 300).text, "resposta ilegível de " + host);
  // Releases the handlers still held, so the server is free for the requests below.
  gate.open();

  // Plain http is only for the local test address.
  HttpOptions strict;
  // Default options refuse plain http, and the refusal carries the same message as a failed
  // connection.
  EXPECT_EQ(http_get(strict, server.base() + "/ok", false).text, "sem conexão com " + host);

  // Started only to obtain a free port and stopped at once, so nothing listens there.
  TestServer closed;
  closed.start();
  const std::string gone = closed.base();
  const std::string gone_host = closed.host();
  closed.stop();
  HttpOptions options;
  options.allow_plain_http = true;
  EXPECT_EQ(http_get(options, gone + "/ok", false).text, "sem conexão com " + gone_host);
}

TEST(HttpGetTls, AServerIsTrustedOnlyThroughItsCertificateAuthority) {
  db::TempDir dir;
  const TestCertificate cert(dir.path());
  TestServer server(&cert);
  server.routes().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("[1]", "application/json");
  });
  server.start();
  HttpOptions system_roots;
  system_roots.timeout_ms = 5000;
  // The self-signed certificate is in no system store, so a default request cannot connect; naming
  // it as ca_file makes the same server trusted.
  EXPECT_EQ(http_get(system_roots, server.base() + "/ok", false).text, "sem conexão com " + server.host());
  HttpOptions with_ca = system_roots;
  with_ca.ca_file = cert.cert_file;
  const auto trusted = http_get(with_ca, server.base() + "/ok", false);
  EXPECT_TRUE(trusted.ok) << trusted.text;
  EXPECT_EQ(trusted.text, "[1]");
  server.stop();
}

}  // namespace
}  // namespace valmora::api::online
