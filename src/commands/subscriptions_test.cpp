// The subscriptions commands driven end to end through the command layer.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/src/db/test_support.h"
#include "core/src/ids/uuid.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

// Builds the error expected for refused arguments: the "INVALID_INPUT" code with the given
// message.
ApiError invalid(std::string_view message) { return ApiError{"INVALID_INPUT", std::string(message)}; }

// (date, amount) of one charge.
using Charges = std::vector<std::pair<std::string, std::int64_t>>;

class SubscriptionCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // family_ keeps the new family's id for the rows the helpers insert directly.
    const auto family =
        app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
    family_ = family["id"].get<std::string>();
    const auto list = app_.invoke(
        "create_account",
        {{"input", {{"name", "Banco"}, {"type", "checking"}, {"initialBalance", 0}, {"initialBalanceDate", "2024-01-01"}}}});
    // The only account, so every charge and rule uses it, and "Banco" appears as sourceName.
    account_ = list["accounts"][0]["id"].get<std::string>();
  }

  // Inserts straight into transactions, bypassing the commands, so a test can set any status or
  // recurring_id. Each row gets a fresh UUIDv7.
  std::string entry(std::string_view description, std::int64_t amount, std::string_view date,
                    std::string_view status = "confirmed", std::optional<std::string> recurring_id = std::nullopt) {
    const std::string id = ids::new_uuid_v7();
    app_.db().exec(
        "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, status, recurring_id) "
        "VALUES (?1, ?2, 'expense', ?3, ?4, ?5, ?6, ?7, ?8)",
        id, family_, description, amount, date, account_, status, recurring_id);
    return id;
  }

  // Adds one expense per (date, amount) pair, all with the same description.
  void charges(std::string_view description, const Charges& list) {
    for (const auto& [date, amount] : list) entry(description, amount, date);
  }

  // Inserts a rule starting 2025-01-01 on the test account. active is stored as 1 or 0.
  std::string rule(std::string_view description, std::int64_t amount, std::int64_t interval = 1,
                   std::string_view frequency = "monthly", bool active = true) {
    const std::string id = ids::new_uuid_v7();
    app_.db().exec(
        "INSERT INTO recurring_transactions (id, family_id, type, description, amount, frequency, interval_count, "
        "start_date, account_id, active) VALUES (?1, ?2, 'expense', ?3, ?4, ?5, ?6, '2025-01-01', ?7, ?8)",
        id, family_, description, amount, frequency, interval, account_, active ? 1 : 0);
    return id;
  }

  json overview(std::string_view today) { return app_.invoke("subscriptions_overview", {{"today", today}}); }

  // Collects the keys in the order the answer lists them.
  std::vector<std::string> detected_keys(std::string_view today) {
    std::vector<std::string> keys;
    const json answer = overview(today);
    for (const auto& d : answer["detected"]) keys.push_back(d["key"].get<std::string>());
    return keys;
  }

  Invoker app_{db::open_migrated_temp_db()};
  std::string family_;
  std::string account_;
};

// Worked numbers: the rise is 500 on 3990, which gives 1253 bp. monthlyTotal is 150000 + 4490 =
// 154490, using the last amount, and yearlyTotal is 154490 × 12 = 1853880. The key drops the case
// and the "*123".
TEST_F(SubscriptionCommands, AnswersTheOverviewWithItsKeys) {
  charges("Streaming Plus *123", {{"2025-04-10", 3990}, {"2025-05-10", 3990}, {"2025-06-10", 4490}});
  const std::string rent = rule("Aluguel", 150000);
  // The unknown "extra" field is accepted and ignored.
  const auto reply = app_.invoke_text("subscriptions_overview", R"({"today":"2025-07-01","extra":1})");
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(reply.json,
            R"({"detected":[{"accountId":")" + account_ +
                R"(","categoryId":null,"creditCardId":null,"description":"Streaming Plus *123","increaseBp":1253,)"
                R"("key":"streaming plus","lastAmount":4490,"lastDate":"2025-06-10","months":3,"previousAmount":3990,)"
                R"("sourceName":"Banco"}],"known":[{"description":"Aluguel","monthlyAmount":150000,"recurringId":")" +
                rent + R"(","sourceName":"Banco"}],"monthlyTotal":154490,"yearlyTotal":1853880})");
}

TEST_F(SubscriptionCommands, DetectsRunsOfThreeRecentMonthsWithSteadyAmounts) {
  struct Case {
    std::string name;
    Charges charges;
    std::string today;
    std::optional<int> months;  // nothing: not detected
  };
  // Worked numbers: 45 days separate 2025-05-21 and 2025-07-05. 11500 is 15% above the median of
  // 10000, and 11600 is 16% above it. In the last case 8500 sits 1700 below the upper median
  // 10200, about 16.7%, and nothing is detected.
  const Case cases[] = {
      {"run april to june after a gap",
       {{"2025-01-10", 1000}, {"2025-02-10", 1000}, {"2025-04-10", 1000}, {"2025-05-10", 1000}, {"2025-06-10", 1000}},
       "2025-07-03",
       3},
      {"january to march then may",
       {{"2025-01-10", 1000}, {"2025-02-10", 1000}, {"2025-03-10", 1000}, {"2025-05-10", 1000}},
       "2025-07-03",
       std::nullopt},
      {"last charge 45 days old", {{"2025-03-21", 1000}, {"2025-04-21", 1000}, {"2025-05-21", 1000}}, "2025-07-05", 3},
      {"last charge 46 days old",
       {{"2025-03-21", 1000}, {"2025-04-21", 1000}, {"2025-05-21", 1000}},
       "2025-07-06",
       std::nullopt},
      {"15% above the median", {{"2025-04-10", 10000}, {"2025-05-10", 10000}, {"2025-06-10", 11500}}, "2025-07-01", 3},
      {"16% above the median",
       {{"2025-04-10", 10000}, {"2025-05-10", 10000}, {"2025-06-10", 11600}},
       "2025-07-01",
       std::nullopt},
      {"17% below the upper median",
       {{"2025-03-10", 8500}, {"2025-04-10", 10000}, {"2025-05-10", 10200}, {"2025-06-10", 10200}},
       "2025-07-01",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty transactions table under one description.
    app_.db().exec("DELETE FROM transactions");
    charges("Clube do livro", c.charges);
    const auto detected = overview(c.today)["detected"];
    if (c.months) {
      ASSERT_EQ(detected.size(), 1u);
      EXPECT_EQ(detected[0]["months"], *c.months);
      // lastDate is the date of the last charge in the run.
      EXPECT_EQ(detected[0]["lastDate"], c.charges.back().first);
    } else {
      EXPECT_TRUE(detected.empty()) << detected.dump();
    }
  }
}

TEST_F(SubscriptionCommands, FlagsOnlyRisesAbove500BasisPoints) {
  // A rise of 50 on 1000 is exactly 500 bp and is not flagged.
  charges("Jornal", {{"2025-04-10", 1000}, {"2025-05-10", 1000}, {"2025-06-10", 1050}});
  // A rise of 51 on 1000 is 510 bp and is flagged.
  charges("Revista", {{"2025-04-10", 1000}, {"2025-05-10", 1000}, {"2025-06-10", 1051}});
  // A drop is never flagged.
  charges("Musica", {{"2025-04-10", 1000}, {"2025-05-10", 1000}, {"2025-06-10", 900}});
  const auto detected = overview("2025-07-01")["detected"];
  ASSERT_EQ(detected.size(), 3u);
  // The answer lists the flagged "revista" first, then "jornal" and "musica".
  EXPECT_EQ(detected[0]["key"], "revista");
  EXPECT_EQ(detected[0]["increaseBp"], 510);
  EXPECT_EQ(detected[1]["key"], "jornal");
  EXPECT_EQ(detected[1]["increaseBp"], nullptr);
  EXPECT_EQ(detected[1]["previousAmount"], 1000);
  EXPECT_EQ(detected[2]["key"], "musica");
  EXPECT_EQ(detected[2]["increaseBp"], nullptr);
}

TEST_F(SubscriptionCommands, NeverDetectsShortKeysRuleKeysRuleEntriesOrPendingEntries) {
  const Charges steady = {{"2025-04-10", 2000}, {"2025-05-10", 2000}, {"2025-06-10", 2000}};
  // "TV 42" keeps an existing comment. Only "clube" and "feira" survive below; the ruled, linked
  // and pending charges are all left out.
  charges("TV 42", steady);  // key "tv"
  // The rule's own description, normalised, is the key of these charges.
  rule("ACADEMIA #1", 9000);
  charges("Academia 22", steady);
  // A paused rule and a weekly rule make no rule key.
  rule("Clube", 5000, 1, "monthly", false);
  charges("Clube", steady);
  rule("Feira", 5000, 1, "weekly");
  charges("Feira", steady);
  const std::string gym_rule = rule("Natação", 7000);
  // Charges linked to a rule through recurring_id are left out even though their description
  // matches no rule.
  for (const auto& [date, amount] : steady) entry("Piscina", amount, date, "confirmed", gym_rule);
  for (const auto& [date, amount] : steady) entry("Seguro", amount, date, "pending");
  EXPECT_EQ(detected_keys("2025-07-01"), (std::vector<std::string>{"clube", "feira"}));
}

TEST_F(SubscriptionCommands, LoanInstallmentsAndAmortizationsAreNoSubscriptions) {
  std::string debts;
  // create_category answers the whole list, so the new category is found by its name.
  const json categories = app_.invoke("create_category", {{"input", {{"name", "Dívidas"}, {"kind", "expense"}}}});
  for (const auto& c : categories) {
    if (c["name"] == "Dívidas") debts = c["id"].get<std::string>();
  }
  // A financing of 360 installments with 27 already paid. The monthly rate is sent as text with a
  // decimal comma.
  const json house = {{"name", "Financiamento da casa"}, {"type", "financing"}, {"originalAmount", 30000000},
                      {"currentBalance", 30000000},      {"totalInstallments", 360}, {"paidInstallments", 27},
                      {"interestRateMonthly", "0,8"},   {"amortization", "price"},  {"dueDay", 20}};
  std::string id;
  const json created = app_.invoke("create_liability", {{"input", house}, {"today", "2025-04-01"}});
  // Only one liability exists, so the last id in the list is this one.
  for (const auto& l : created["liabilities"]) id = l["id"].get<std::string>();
  // Three installments and an extra amortization paid from the account, every month the same.
  for (const char* date : {"2025-04-20", "2025-05-20", "2025-06-20"}) {
    app_.invoke("register_liability_payment",
                {{"id", id},
                 {"payment", {{"amount", 300000}, {"date", date}, {"accountId", account_}, {"categoryId", debts}}},
                 {"today", date}});
    app_.invoke("amortize_liability",
                {{"id", id},
                 {"input",
                  {{"amount", 50000}, {"date", date}, {"mode", "term"}, {"accountId", account_}, {"categoryId", debts}}},
                 {"today", date}});
  }
  // The only charge run left to detect after the payments and amortizations.
  charges("Streaming", {{"2025-04-10", 3990}, {"2025-05-10", 3990}, {"2025-06-10", 3990}});
  const json answer = overview("2025-07-01");
  EXPECT_EQ(detected_keys("2025-07-01"), (std::vector<std::string>{"streaming"}));
  // No rule exists, so the total is the streaming's last amount alone.
  EXPECT_EQ(answer["monthlyTotal"], 3990);
  // The same descriptions typed by hand are still charges like any other.
  charges("Financiamento da casa — parcela", {{"2025-04-05", 1000}, {"2025-05-05", 1000}, {"2025-06-05", 1000}});
  // 4990 = 3990 + 1000, because the hand-typed installment charges are detected as a subscription.
  EXPECT_EQ(overview("2025-07-01")["monthlyTotal"], 4990);
}

TEST_F(SubscriptionCommands, KnowsActiveMonthlyExpenseRulesPerMonth) {
  // Interval 2 halves the amount: 3000 every two months counts as 1500 a month.
  const std::string bimonthly = rule("Condomínio", 3000, 2);
  const std::string monthly = rule("Internet", 12000);
  rule("Clube", 5000, 1, "monthly", false);
  rule("IPVA", 90000, 1, "yearly");
  const auto known = overview("2025-07-01")["known"];
  // The paused rule and the yearly rule are left out.
  ASSERT_EQ(known.size(), 2u);
  EXPECT_EQ(known[0]["recurringId"], monthly);
  EXPECT_EQ(known[0]["monthlyAmount"], 12000);
  EXPECT_EQ(known[1]["recurringId"], bimonthly);
  EXPECT_EQ(known[1]["monthlyAmount"], 1500);
  // 13500 = 12000 + 1500.
  EXPECT_EQ(overview("2025-07-01")["monthlyTotal"], 13500);
}

TEST_F(SubscriptionCommands, IgnoringStoresTheTrimmedKeyOnceAndHidesOnlyDetected) {
  charges("Streaming", {{"2025-04-10", 3000}, {"2025-05-10", 3000}, {"2025-06-10", 3000}});
  // Its charges share this rule's key, so they are not detected; only Podcast is.
  rule("Streaming", 3000);  // a known subscription with the same key
  charges("Podcast", {{"2025-04-10", 1000}, {"2025-05-10", 1000}, {"2025-06-10", 1000}});
  const std::string stored = "SELECT value FROM settings WHERE key = 'subscriptions_ignored'";
  auto read_stored = [&] { return app_.db().query_one(stored, [](const db::Row& r) { return r.text(0); }); };

  // The spaces are trimmed before the key is stored, so the ignore hides Podcast.
  auto answer = app_.invoke("ignore_subscription", {{"key", " podcast "}, {"today", "2025-07-01"}});
  EXPECT_TRUE(answer["detected"].empty());
  ASSERT_EQ(answer["known"].size(), 1u);
  EXPECT_EQ(answer["known"][0]["description"], "Streaming");
  // Ignoring the same key again does not store it a second time.
  answer = app_.invoke("ignore_subscription", {{"key", "podcast"}, {"today", "2025-07-01"}});
  EXPECT_EQ(read_stored(), R"(["podcast"])");
  // A key that is not normalised is kept as given and matches nothing.
  app_.invoke("ignore_subscription", {{"key", "Streaming"}, {"today", "2025-07-01"}});
  EXPECT_EQ(read_stored(), R"(["podcast","Streaming"])");
  // Ignoring touches only detected entries, so the known Streaming rule stays.
  EXPECT_EQ(overview("2025-07-01")["known"].size(), 1u);

  // The key is stored before today is looked at.
  EXPECT_EQ(app_.invoke_error("ignore_subscription", {{"key", "jornal"}, {"today", "01/07/2025"}}),
            invalid("a data de hoje é inválida"));
  EXPECT_EQ(read_stored(), R"(["podcast","Streaming","jornal"])");
  // The missing field is named in the refusal.
  EXPECT_EQ(app_.invoke_error("ignore_subscription", {{"today", "2025-07-01"}}),
            invalid("argumentos inválidos: falta o campo `key`"));
  EXPECT_EQ(app_.invoke_error("subscriptions_overview", {{"today", "2025-13-01"}}),
            invalid("a data de hoje é inválida"));
  // A migrated database with no family answers NOT_FOUND.
  Invoker empty{db::open_migrated_temp_db()};
  EXPECT_EQ(empty.invoke_error("subscriptions_overview", {{"today", "2025-07-01"}}),
            (ApiError{"NOT_FOUND", "a família ainda não foi criada"}));
}

}  // namespace
}  // namespace valmora::commands
