// The investment commands and the reading of their records, driven through the command layer.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/src/dates/clock.h"
#include "core/src/db/test_support.h"
#include "src/commands/args.h"
#include "src/commands/investment_records.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

namespace investments = services::investments;

// A well-formed object must read, and then each malformed one must throw AppError with the exact
// text the interface shows.
TEST(InvestmentInputReading, RefusedBeforeAnyCheck) {
  // The indexer may be given as an object with the enumerator's text as its one key; fields left
  // out read as empty.
  const json good = {{"name", "CDB"}, {"type", "cdb"}, {"investedAmount", 100}, {"currentValue", 100},
                     {"indexer", {{"cdi", nullptr}}}};
  const auto in = read_args<investments::InvestmentInput>(good);
  EXPECT_EQ(in.indexer, investments::Indexer::cdi);
  EXPECT_EQ(in.indexer_percent_bp, std::nullopt);

  struct Case {
    json input;
    std::string_view message;
  };
  // A missing required field, a fractional amount, an unknown type and an unknown indexer, each
  // with its expected message.
  const Case cases[] = {
      {{{"name", "CDB"}, {"type", "cdb"}, {"investedAmount", 100}}, "argumentos inválidos: falta o campo `currentValue`"},
      {{{"name", "CDB"}, {"type", "cdb"}, {"investedAmount", 1.0}, {"currentValue", 100}},
       "argumentos inválidos: tipo inválido: número com fração `1.0`, esperado número inteiro (i64)"},
      {{{"name", "CDB"}, {"type", "poupanca"}, {"investedAmount", 1}, {"currentValue", 100}},
       "argumentos inválidos: valor desconhecido `poupanca`, esperado um de `treasury`, `cdb`, `lci_lca`, `stock`, "
       "`reit`, `etf`, `fund`, `crypto`, `pension`, `other`"},
      {{{"name", "CDB"}, {"type", "cdb"}, {"investedAmount", 1}, {"currentValue", 100}, {"indexer", "ipca"}},
       "argumentos inválidos: valor desconhecido `ipca`, esperado `cdi` ou `selic`"},
  };
  for (const auto& c : cases) {
    try {
      (void)read_args<investments::InvestmentInput>(c.input);
      // Reached only if reading did not throw; the failing input is printed.
      ADD_FAILURE() << c.input.dump();
    } catch (const AppError& e) {
      EXPECT_EQ(e.message(), c.message);
    }
  }
  // The array form holds the twelve values in order.
  const auto arr = read_args<investments::InvestmentInput>(
      json::array({"Ação", nullptr, "stock", "100", nullptr, 5, 6, nullptr, nullptr, nullptr, nullptr, " petr4 "}));
  // The symbol keeps its spaces and case: reading does not trim it.
  EXPECT_EQ(arr.quote_symbol, " petr4 ");
  // The seventh value, 6, lands in currentValue, as the field order in Describe sets.
  EXPECT_EQ(arr.current_value, 6);
}

// The empty text and an object with only today both read, and with no cache they answer null; an
// array holding a value is refused as INVALID_INPUT.
TEST(CurrentCdiAnnual, FromTheCachedSeries) {
  Invoker app{db::open_migrated_temp_db()};
  EXPECT_EQ(app.invoke_text("current_cdi_annual", "").json, "null");
  EXPECT_EQ(app.invoke_text("current_cdi_annual", R"({"today":"2020-01-01"})").json, "null");
  EXPECT_EQ(app.invoke_error("current_cdi_annual", json::array({1})).code, "INVALID_INPUT");
  // A cache much shorter than a year whose last rate is 40168: compounded over 252 days. The
  // dates are around the computer's date, which the command reads.
  const auto today = dates::local_today();
  // The payload is built with fmt, doubling the braces to write literal ones, from dates relative
  // to today.
  app.db().exec("INSERT INTO online_cache (key, payload) VALUES ('taxa:cdi', ?1)",
                fmt::format(R"({{"{}":10000,"{}":40168,"{}":1}})", dates::add_days(today, -30).to_string(),
                            dates::add_days(today, -1).to_string(), dates::add_days(today, 5).to_string()));
  // The same figure the fixed-date suite expects from its cache.
  EXPECT_EQ(app.invoke("current_cdi_annual"), 1065);
}

}  // namespace
}  // namespace valmora::commands
