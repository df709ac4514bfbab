// The online refresh of the whole program, pointed at a local server by VALMORA_TEST_ONLINE_BASE.
#include <gtest/gtest.h>

#include <cstdlib>

#include "api/src/online/test_server.h"
#include "src/host/serve_fixture.h"

namespace valmora::testing {
namespace {

using api::online::testing::TestServer;

// Sets a variable of the environment the program inherits, for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
  ~ScopedEnv() { ::unsetenv(name_); }

 private:
  const char* name_;
};

using OnlineHost = ServeTest;

TEST_F(OnlineHost, HolidaysFromTheTestAddressAndTheirFailures) {
  TestServer server;
  server.routes().Get(R"(/api/feriados/v1/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    if (req.matches[1] == "2026") {
      res.status = 404;
      return;
    }
    res.set_content(R"([{"date":"2027-01-01"},{"date":"2027-12-25"}])", "application/json");
  });
  server.start();
  const ScopedEnv env("VALMORA_TEST_ONLINE_BASE", server.base());
  Valmora app(xdg_.path());
  app.api("setup_family", {{"familyName", "Silva"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
  app.api("set_online_feature", {{"feature", "holidays"}, {"enabled", true}});

  auto result = app.ok("refresh_online", {{"today", "2026-03-02"}, {"force", false}});
  EXPECT_EQ(keys_of(result), (std::vector<std::string>{"statuses", "changes", "errors"}));
  EXPECT_EQ(result["errors"].dump(), nlohmann::json::array({"Feriados de 2026: " + server.host() + " respondeu com erro 404"}).dump());
  EXPECT_EQ(result["statuses"][1]["lastError"], server.host() + " respondeu com erro 404");
  EXPECT_EQ(server.log(), (std::vector<std::string>{"/api/feriados/v1/2026", "/api/feriados/v1/2027"}));

  // 2027 is cached now: only 2026 is asked again, and with the server gone there is no connection.
  const std::string host = server.host();
  server.stop();
  result = app.ok("refresh_online", {{"today", "2026-03-02"}, {"force", false}});
  EXPECT_EQ(result["errors"].dump(), nlohmann::json::array({"Feriados de 2026: sem conexão com " + host}).dump());
  EXPECT_EQ(app.terminate(), 0);
}

TEST_F(OnlineHost, AnyOtherTestAddressIsIgnoredWithALine) {
  const ScopedEnv env("VALMORA_TEST_ONLINE_BASE", "http://localhost:8080");
  Valmora app(xdg_.path());
  EXPECT_EQ(app.terminate(), 0);
  EXPECT_NE(app.stderr_text().find("VALMORA_TEST_ONLINE_BASE ignorado"), std::string::npos) << app.stderr_text();
}

}  // namespace
}  // namespace valmora::testing
