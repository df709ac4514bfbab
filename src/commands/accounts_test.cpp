// The account and balance commands driven end to end through the command layer.
#include <gtest/gtest.h>

#include <string>

#include "core/src/db/test_support.h"
#include "core/src/ids/uuid.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

// Expected errors with the codes the command layer gives for bad input and for a missing record.
ApiError invalid(std::string_view message) { return ApiError{"INVALID_INPUT", std::string(message)}; }
ApiError missing(std::string_view message) { return ApiError{"NOT_FOUND", std::string(message)}; }

// A minimal checking account input; balance and opening date default to 0 and 2025-01-01.
json checking(std::string_view name, std::int64_t balance = 0, std::string_view date = "2025-01-01") {
  return {{"name", name}, {"type", "checking"}, {"initialBalance", balance}, {"initialBalanceDate", date}};
}

class AccountCommands : public ::testing::Test {
 protected:
  // Each test starts with a family whose owner is Ana, member 0, and a second member Bia, member
  // 1; the session stays on Ana, so writes pass the owner check until sign_in changes it.
  void SetUp() override {
    const auto family =
        app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
    family_ = family["id"].get<std::string>();
    ana_ = family["members"][0]["userId"].get<std::string>();
    bia_ = app_.invoke("add_family_member", {{"name", "Bia"}})["members"][1]["userId"].get<std::string>();
  }

  // Creates an account and answers its id.
  std::string create(const json& input) {
    // create_account answers the whole list, not the new id, so the id is found by the account's
    // name.
    const auto list = app_.invoke("create_account", {{"input", input}});
    for (const auto& a : list["accounts"]) {
      if (a["name"] == input["name"]) return a["id"].get<std::string>();
    }
    throw std::runtime_error("account not in the list");
  }

  // Writes a transaction straight into the table, past the command layer, so tests can set any
  // status or leave account, destination or card NULL.
  void entry(std::string_view type, std::int64_t amount, std::string_view date, std::optional<std::string> account,
             std::optional<std::string> destination = std::nullopt, std::string_view status = "confirmed",
             std::optional<std::string> card = std::nullopt) {
    app_.db().exec(
        "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, "
        "destination_account_id, credit_card_id, status) VALUES (?1, ?2, ?3, 'x', ?4, ?5, ?6, ?7, ?8, ?9)",
        ids::new_uuid_v7(), family_, type, amount, date, account, destination, card, status);
  }

  // Switches the acting user by rewriting the single session row.
  void sign_in(const std::string& user) { app_.db().exec("UPDATE app_session SET user_id = ?1 WHERE id = 1", user); }

  Invoker app_{db::open_migrated_temp_db()};
  std::string family_;
  std::string ana_;
  std::string bia_;
};

TEST_F(AccountCommands, CreateAnswersTheSortedList) {
  // A benefit account without a benefit kind is refused.
  json vale = checking("Vale");
  vale["type"] = "benefit";
  EXPECT_EQ(app_.invoke_error("create_account", {{"input", vale}}),
            invalid("escolha o tipo do vale (refeição, alimentação...)"));

  // For a non-benefit account the benefit fields are dropped and stored as NULL, and the
  // institution's extra spaces are trimmed and collapsed.
  json bank = checking("Banco", 1500);
  bank["institution"] = "  Banco  do Brasil ";
  bank["benefitKind"] = "meal";
  bank["benefitProvider"] = "Ticket";
  const std::string id = create(bank);
  const auto stored = app_.db().query_one(
      "SELECT benefit_kind IS NULL AND benefit_provider IS NULL FROM accounts WHERE id = ?1",
      [](const db::Row& r) { return r.int64(0); }, id);
  EXPECT_EQ(stored, 1);

  const auto reply = app_.invoke_text("list_accounts", "");
  ASSERT_TRUE(reply.ok);
  // The exact reply text: keys in alphabetical order, absent values as null, and currentBalance
  // equal to the opening balance while nothing has moved.
  EXPECT_EQ(reply.json, R"({"accounts":[{"active":true,"benefitKind":null,"benefitProvider":null,"currentBalance":1500,)"
                        R"("id":")" + id + R"(","initialBalance":1500,"initialBalanceDate":"2025-01-01",)"
                        R"("institution":"Banco do Brasil","name":"Banco","ownerUserId":null,"type":"checking"}],)"
                        R"("activeTotal":1500})");

  json old = checking("Antiga", 700);
  const std::string old_id = create(old);
  vale["benefitKind"] = "food";
  vale["initialBalance"] = 300;
  vale["ownerUserId"] = bia_;
  const auto list = app_.invoke("create_account", {{"input", vale}});
  // Active total 1500 + 700 + 300 = 2500; archiving Antiga takes its 700 out, leaving 1800.
  EXPECT_EQ(list["activeTotal"], 2500);
  const auto archived = app_.invoke("archive_account", {{"id", old_id}});
  EXPECT_EQ(archived["activeTotal"], 1800);
  // Archived accounts go to the end of the list; Vale sits between Banco and Antiga.
  EXPECT_EQ(archived["accounts"].back()["name"], "Antiga");
  EXPECT_EQ(archived["accounts"].back()["active"], false);
  EXPECT_EQ(archived["accounts"][1]["benefitKind"], "food");
  EXPECT_EQ(archived["accounts"][1]["ownerUserId"], bia_);
}

TEST_F(AccountCommands, UniqueActiveNames) {
  // Names clash without regard to case, and only among active accounts: archiving CASA frees the
  // name, and reactivating it afterwards is refused, quoting its own name.
  const std::string casa = create(checking("CASA"));
  EXPECT_EQ(app_.invoke_error("create_account", {{"input", checking("Casa")}}),
            invalid("já existe uma conta ativa chamada Casa"));
  app_.invoke("archive_account", {{"id", casa}});
  create(checking("Casa"));
  EXPECT_EQ(app_.invoke_error("reactivate_account", {{"id", casa}}), invalid("já existe uma conta ativa chamada CASA"));
}

TEST_F(AccountCommands, OpeningBalanceLimits) {
  struct Case {
    std::int64_t balance;
    bool ok;
  };
  // The opening balance may reach 10^14 in either sign, and one past that is refused; each account
  // is named after its balance so the names never clash.
  constexpr Case cases[] = {{100000000000000, true},
                            {-100000000000000, true},
                            {100000000000001, false},
                            {-100000000000001, false}};
  for (const auto& c : cases) {
    const auto outcome = app_.call("create_account", {{"input", checking(std::to_string(c.balance), c.balance)}});
    if (c.ok) {
      EXPECT_TRUE(outcome.ok()) << c.balance;
    } else {
      EXPECT_EQ(outcome.error, invalid("o saldo inicial está fora do limite permitido")) << c.balance;
    }
  }
}

TEST_F(AccountCommands, OpeningDateAndFirstMovement) {
  const std::string id = create(checking("Banco"));
  // With a movement on 2025-03-05, the opening date may move to that day but not past it; an
  // unknown id gives NOT_FOUND.
  entry("expense", 100, "2025-03-05", id);
  EXPECT_EQ(app_.invoke_error("update_account", {{"id", id}, {"input", checking("Banco", 0, "2025-03-06")}}),
            invalid("esta conta tem lançamentos desde 05/03/2025; a data do saldo inicial não pode ser depois disso"));
  const auto list = app_.invoke("update_account", {{"id", id}, {"input", checking("Banco", 0, "2025-03-05")}});
  EXPECT_EQ(list["accounts"][0]["initialBalanceDate"], "2025-03-05");
  EXPECT_EQ(app_.invoke_error("update_account", {{"id", "nada"}, {"input", checking("X")}}),
            missing("conta não encontrada"));
}

TEST_F(AccountCommands, DeleteWhileUnusedOnly) {
  const std::string used = create(checking("Usada"));
  // Even a cancelled transaction counts as use and blocks deletion; an unused account is deleted
  // outright.
  entry("expense", 100, "2025-03-05", used, std::nullopt, "cancelled");
  EXPECT_EQ(app_.invoke_error("delete_account", {{"id", used}}),
            invalid("esta conta já foi usada e não pode ser excluída; arquive-a para escondê-la sem perder o histórico"));
  const std::string unused = create(checking("Livre"));
  const auto list = app_.invoke("delete_account", {{"id", unused}});
  ASSERT_EQ(list["accounts"].size(), 1u);
  EXPECT_EQ(list["accounts"][0]["id"], used);
}

TEST_F(AccountCommands, Balances) {
  const std::string a = create(checking("A", 1000));
  const std::string b = create(checking("B"));
  const std::string archived = create(checking("Velha", 42));
  app_.invoke("archive_account", {{"id", archived}});
  app_.db().exec(
      "INSERT INTO credit_cards (id, family_id, name, credit_limit, closing_day, due_day) "
      "VALUES ('card', ?1, 'Cartão', 100000, 5, 15)",
      family_);
  // Traced: A starts at 1000 and sends 100 to B, so current is 900 and 100; the pending 30 only
  // lowers A's projection to 870; the card expense touches no account; the archived account keeps
  // its 42.
  entry("transfer", 100, "2025-02-01", a, b);
  entry("expense", 30, "2025-02-02", a, std::nullopt, "pending");
  entry("expense", 999, "2025-02-03", std::nullopt, std::nullopt, "confirmed", "card");

  const auto balances = app_.invoke("get_account_balances", json::array());
  ASSERT_EQ(balances.size(), 3u);
  EXPECT_EQ(balances[0], (json{{"accountId", a}, {"current", 900}, {"projected", 870}}));
  EXPECT_EQ(balances[1], (json{{"accountId", b}, {"current", 100}, {"projected", 100}}));
  EXPECT_EQ(balances[2], (json{{"accountId", archived}, {"current", 42}, {"projected", 42}}));
}

TEST_F(AccountCommands, BalancesWithoutFamilyAreEmpty) {
  // Without a family, balances answer an empty array while listing reports the family as missing.
  Invoker fresh{db::open_migrated_temp_db()};
  EXPECT_EQ(fresh.invoke("get_account_balances"), json::array());
  EXPECT_EQ(fresh.invoke_error("list_accounts"), missing("a família ainda não foi criada"));
}

TEST_F(AccountCommands, OwnerOnlyAndArguments) {
  const std::string id = create(checking("Banco"));
  // Bia may still read, and extra arguments to list_accounts are ignored.
  sign_in(bia_);
  EXPECT_EQ(app_.invoke("list_accounts", {{"ignored", 1}})["accounts"].size(), 1u);
  EXPECT_EQ(app_.invoke("get_account_balances").size(), 1u);
  // Every write is refused to Bia; the owner check comes before the input is read, as the empty
  // name at create shows.
  for (const char* command : {"archive_account", "reactivate_account", "delete_account"}) {
    EXPECT_EQ(app_.invoke_error(command, {{"id", id}}), invalid("só o dono da família pode fazer isso")) << command;
  }
  EXPECT_EQ(app_.invoke_error("create_account", {{"input", checking("")}}),
            invalid("só o dono da família pode fazer isso"));
  EXPECT_EQ(app_.invoke_error("update_account", {{"id", id}, {"input", checking("Outro")}}),
            invalid("só o dono da família pode fazer isso"));

  sign_in(ana_);
  // Back as Ana, bad arguments fail with "argumentos inválidos: " before the reason; rfind at 0
  // checks only that prefix, since the rest lists the expected values or type.
  EXPECT_EQ(app_.invoke_error("archive_account", json::object()), invalid("argumentos inválidos: falta o campo `id`"));
  EXPECT_EQ(app_.invoke_error("create_account", {{"input", {{"name", "X"}, {"type", "poupanca"}}}}).message.rfind(
                "argumentos inválidos: valor desconhecido `poupanca`", 0),
            0u);
  EXPECT_EQ(app_.invoke_error("list_accounts", "texto").message.rfind("argumentos inválidos: tipo inválido: ", 0), 0u);
}

}  // namespace
}  // namespace valmora::commands
