// Expense sharing and settlements driven end to end through the command layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/src/db/test_support.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

// Drives expense sharing and settlements end to end through the command layer on a fresh migrated
// temporary database. SetUp creates a family with owner Ana and member Bruno, one checking
// account, and an expense category and an income category, so every test starts from these.
// entry() then creates entries against them. Other helpers wrap set_shares and pick a member's
// line out of an overview. invalid and missing build the INVALID_INPUT and NOT_FOUND errors that
// refusals are compared with. Amounts are integer cents: 10000 shows as R$ 100,00.
ApiError invalid(std::string_view message) { return ApiError{"INVALID_INPUT", std::string(message)}; }
ApiError missing(std::string_view message) { return ApiError{"NOT_FOUND", std::string(message)}; }

// Creates a category and answers its id.
std::string make_category(Invoker& app, const std::string& name, const std::string& kind) {
  // create_category answers the whole category list, so the new category is found by its name and
  // kind.
  for (const auto& c : app.invoke("create_category", {{"input", {{"name", name}, {"kind", kind}}}})) {
    if (c["name"] == name && c["kind"] == kind) return c["id"].get<std::string>();
  }
  // Marks the test failed but carries on with an empty id.
  ADD_FAILURE() << "categoria ausente: " << name;
  return {};
}

class SharingCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto family =
        app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
    // The first member line of the setup reply is taken as Ana's.
    ana_ = family["members"][0]["userId"].get<std::string>();
    bruno_ = add_member("Bruno");
    const auto accounts = app_.invoke(
        "create_account",
        {{"input", {{"name", "Conta"}, {"type", "checking"}, {"initialBalance", 0}, {"initialBalanceDate", "2025-01-01"}}}});
    // The new account is the only one, so it is the first in the list.
    account_ = accounts["accounts"][0]["id"].get<std::string>();
    expense_category_ = make_category(app_, "Mercado", "expense");
    income_category_ = make_category(app_, "Salário", "income");
  }

  std::string add_member(const std::string& name) {
    const auto family = app_.invoke("add_family_member", {{"name", name}});
    for (const auto& m : family["members"]) {
      if (m["name"] == name) return m["userId"].get<std::string>();
    }
    // An empty id means no member of that name came back.
    return {};
  }

  // An entry paid by `payer` (none when empty).
  std::string entry(std::int64_t amount, const std::string& payer, std::string_view status = "confirmed",
                    std::string_view type = "expense") {
    // The category follows the entry type, so an income entry gets the income category.
    const std::string& category = type == "income" ? income_category_ : expense_category_;
    json input = {{"type", type},         {"description", "Mercado"}, {"amount", amount},     {"date", "2025-03-01"},
                  {"accountId", account_}, {"status", status},         {"categoryId", category}};
    // With an empty payer the field is left out, giving an entry without a responsible member.
    if (!payer.empty()) input["responsibleUserId"] = payer;
    return app_.invoke("create_transaction", {{"input", input}})["id"].get<std::string>();
  }

  json set_shares(const std::string& id, json shares) {
    return app_.invoke("set_shares", {{"transactionId", id}, {"shares", shares}});
  }
  ApiError set_shares_error(const std::string& id, json shares) {
    return app_.invoke_error("set_shares", {{"transactionId", id}, {"shares", shares}});
  }
  static json part(const std::string& user, std::int64_t amount) { return {{"userId", user}, {"amount", amount}}; }

  // The member line of `user` in an overview.
  static json member(const json& overview, const std::string& user) {
    for (const auto& m : overview["members"]) {
      if (m["userId"] == user) return m;
    }
    // Null when the user has no line in the overview.
    return nullptr;
  }

  Invoker app_{db::open_migrated_temp_db()};
  std::string ana_;
  std::string bruno_;
  std::string account_;
  std::string expense_category_;
  std::string income_category_;
};

TEST_F(SharingCommands, SetSharesChecksTheParts) {
  const std::string carla = add_member("Carla");
  const std::string id = entry(10000, ana_);

  // 6000 + 4001 = 10001 cents, one cent over the 10000 expense, so the message names both totals.
  EXPECT_EQ(set_shares_error(id, {part(ana_, 6000), part(bruno_, 4001)}),
            invalid("as partes somam R$ 100,01, mas a despesa é de R$ 100,00"));
  // The sum is right here (15000 - 5000 = 10000), so only the negative part causes the refusal.
  EXPECT_EQ(set_shares_error(id, {part(ana_, 15000), part(bruno_, -5000)}),
            invalid("a parte de cada um não pode ser negativa"));
  // An id that belongs to no member is refused even though the sum matches.
  EXPECT_EQ(set_shares_error(id, {part(ana_, 5000), part("estranho", 5000)}),
            invalid("cada parte precisa ser de um membro da família"));
  // Ana twice at 5000 each sums to 10000, yet the repeated member is refused.
  EXPECT_EQ(set_shares_error(id, {part(ana_, 5000), part(ana_, 5000)}), invalid("cada membro aparece uma vez só"));

  // Zero parts are not stored; the answer comes by member id whatever the given order.
  const json stored = set_shares(id, {part(carla, 0), part(bruno_, 5000), part(ana_, 5000)});
  json expected = json::array({part(ana_, 5000), part(bruno_, 5000)});
  // Carla's zero part is dropped, and the expected pair is swapped when Bruno's id sorts before
  // Ana's.
  if (bruno_ < ana_) std::swap(expected[0], expected[1]);
  EXPECT_EQ(stored, expected);
  EXPECT_EQ(app_.invoke("get_shares", {{"transactionId", id}}), expected);
  const auto reply = app_.invoke_text("get_shares", R"({"transactionId":")" + id + R"("})");
  // Also compares the raw reply text with the dump of the expected array, so the serialized form
  // must match as well as the parsed value.
  EXPECT_EQ(reply.json, expected.dump());

  // A refused change leaves the division as it was; a member given twice with one part at 0 passes.
  EXPECT_EQ(set_shares_error(id, {part(ana_, 1)}), invalid("as partes somam R$ 0,01, mas a despesa é de R$ 100,00"));
  EXPECT_EQ(app_.invoke("get_shares", {{"transactionId", id}}), expected);
  // Only the nonzero part comes back.
  EXPECT_EQ(set_shares(id, {part(ana_, 10000), part(ana_, 0)}), json::array({part(ana_, 10000)}));

  // No nonzero part removes the division.
  EXPECT_EQ(set_shares(id, json::array()), json::array());
  // After the empty list, get_shares answers empty, so the division is gone.
  EXPECT_EQ(app_.invoke("get_shares", {{"transactionId", id}}), json::array());
}

TEST_F(SharingCommands, SetSharesChecksTheEntry) {
  const std::string income = entry(10000, ana_, "confirmed", "income");
  // Income cannot be split, even with a single full part.
  EXPECT_EQ(set_shares_error(income, {part(ana_, 10000)}), invalid("só despesas não canceladas podem ser divididas"));
  // All-zero parts on the same income are accepted and answer an empty list.
  EXPECT_EQ(set_shares(income, {part(ana_, 0)}), json::array());

  const std::string unpaid = entry(10000, "");
  // An expense with no responsible member is refused until a payer is set.
  EXPECT_EQ(set_shares_error(unpaid, {part(ana_, 10000)}),
            invalid("escolha o responsável (quem pagou) antes de dividir"));

  const std::string cancelled = entry(10000, ana_);
  app_.invoke("cancel_transaction", {{"id", cancelled}});
  // A cancelled expense gets the same refusal as an income.
  EXPECT_EQ(set_shares_error(cancelled, {part(ana_, 10000)}), invalid("só despesas não canceladas podem ser divididas"));

  // An unknown id is not found for set_shares, even with an empty list, while get_shares on it
  // just answers empty.
  EXPECT_EQ(set_shares_error("nenhum", json::array()), missing("lançamento não encontrado"));
  EXPECT_EQ(app_.invoke("get_shares", {{"transactionId", "nenhum"}}), json::array());
  // A missing shares field fails as an argument error before the id "x" is looked up.
  EXPECT_EQ(app_.invoke_error("set_shares", {{"transactionId", "x"}}),
            invalid("argumentos inválidos: falta o campo `shares`"));
}

TEST_F(SharingCommands, BalancesSettlementAndUndo) {
  const std::string id = entry(10000, ana_);
  set_shares(id, {part(ana_, 5000), part(bruno_, 5000)});

  json overview = app_.invoke("sharing_overview");
  // The one divided expense counts once.
  EXPECT_EQ(overview["sharedCount"], 1);
  // Ana paid all 10000 and her share is 5000, so her balance is +5000; Bruno mirrors her at -5000.
  EXPECT_EQ(member(overview, ana_), (json{{"userId", ana_}, {"name", "Ana"}, {"paid", 10000}, {"share", 5000},
                                          {"balance", 5000}}));
  EXPECT_EQ(member(overview, bruno_), (json{{"userId", bruno_}, {"name", "Bruno"}, {"paid", 0}, {"share", 5000},
                                            {"balance", -5000}}));
  const json debt = {{"fromUserId", bruno_}, {"fromName", "Bruno"}, {"toUserId", ana_}, {"toName", "Ana"},
                     {"amount", 5000}};
  // One debt covers the gap: Bruno owes Ana 5000.
  EXPECT_EQ(overview["debts"], json::array({debt}));

  // The date is padded and the notes are blank, to check how the service trims them.
  overview = app_.invoke("add_settlement", {{"input",
                                             {{"fromUserId", bruno_},
                                              {"toUserId", ana_},
                                              {"amount", 5000},
                                              {"date", " 2025-03-10 "},
                                              {"notes", "   "}}}});
  // Bruno's 5000 settlement brings both balances to zero and clears the debt.
  EXPECT_EQ(member(overview, ana_)["balance"], 0);
  EXPECT_EQ(member(overview, bruno_)["balance"], 0);
  EXPECT_EQ(overview["debts"], json::array());
  ASSERT_EQ(overview["settlements"].size(), 1u);
  const json settlement = overview["settlements"][0];
  // The date is stored trimmed, and blank notes become null.
  EXPECT_EQ(settlement["date"], "2025-03-10");
  EXPECT_TRUE(settlement["notes"].is_null());
  EXPECT_EQ(settlement["fromName"], "Bruno");
  EXPECT_EQ(settlement["amount"], 5000);

  const std::string settlement_id = settlement["id"].get<std::string>();
  overview = app_.invoke("undo_settlement", {{"id", settlement_id}});
  // Undoing the settlement brings back the same debt and empties the settlement list.
  EXPECT_EQ(overview["debts"], json::array({debt}));
  EXPECT_EQ(overview["settlements"], json::array());
  // A second undo of the same id is not found.
  EXPECT_EQ(app_.invoke_error("undo_settlement", {{"id", settlement_id}}), missing("acerto não encontrado"));
}

TEST_F(SharingCommands, PendingEntriesAndMemberOrder) {
  const std::string beto = add_member("beto");
  // A pending 9000 entry paid by Bruno is split three ways at 3000 each.
  const std::string id = entry(9000, bruno_, "pending");
  set_shares(id, {part(ana_, 3000), part(bruno_, 3000), part(beto, 3000)});

  const json overview = app_.invoke("sharing_overview");
  EXPECT_EQ(overview["sharedCount"], 1);
  // The pending entry is counted in sharedCount but adds nothing to paid, balances or debts.
  EXPECT_EQ(overview["debts"], json::array());
  std::vector<std::string> names;
  for (const auto& m : overview["members"]) {
    names.push_back(m["name"].get<std::string>());
    EXPECT_EQ(m["balance"], 0);
    EXPECT_EQ(m["paid"], 0);
  }
  // The order ignores case: "beto" falls between "Ana" and "Bruno", although a plain byte compare
  // would put it after "Bruno".
  EXPECT_EQ(names, (std::vector<std::string>{"Ana", "beto", "Bruno"}));
}

TEST_F(SharingCommands, SettlementRules) {
  auto settle = [&](const json& changes) {
    // A valid base settlement; each case below overrides one field through update.
    json input = {{"fromUserId", bruno_}, {"toUserId", ana_}, {"amount", 100}, {"date", "2025-03-10"}};
    input.update(changes);
    return app_.invoke_error("add_settlement", {{"input", input}});
  };
  EXPECT_EQ(settle({{"fromUserId", "estranho"}}), invalid("o acerto é entre membros da família"));
  EXPECT_EQ(settle({{"toUserId", bruno_}}), invalid("o acerto é entre duas pessoas diferentes"));
  EXPECT_EQ(settle({{"amount", 0}}), invalid("o valor do acerto deve ser maior que zero"));
  // A day that does not exist and a date in 1899 get the same refusal.
  EXPECT_EQ(settle({{"date", "2025-02-30"}}), invalid("a data do acerto é inválida"));
  EXPECT_EQ(settle({{"date", "1899-12-31"}}), invalid("a data do acerto é inválida"));
  // None of the refused settlements was stored.
  EXPECT_EQ(app_.invoke("sharing_overview")["settlements"], json::array());
}

// A settlement that would make a member's balance overflow is refused and not stored, so the
// overview keeps answering.
TEST_F(SharingCommands, SettlementThatOverflowsABalanceIsNotStored) {
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  const json first = {{"fromUserId", bruno_}, {"toUserId", ana_}, {"amount", max}, {"date", "2025-03-10"}};
  // A single settlement of the largest int64 is stored, which lifts Bruno's balance to that
  // maximum.
  ASSERT_EQ(app_.invoke("add_settlement", {{"input", first}})["settlements"].size(), 1u);
  json second = first;
  second["amount"] = 1;
  // One more cent would push Bruno's balance past the maximum, so the settlement is refused with
  // the overflow message.
  const ApiError error = app_.invoke_error("add_settlement", {{"input", second}});
  EXPECT_EQ(error.message, "soma monetária excedeu o limite");
  const json overview = app_.invoke("sharing_overview");
  EXPECT_EQ(overview["settlements"].size(), 1u);
  // Bruno's balance is still the maximum, so the refused settlement left nothing behind and the
  // overview still answers.
  EXPECT_EQ(member(overview, bruno_)["balance"], max);
}

}  // namespace
}  // namespace valmora::commands
