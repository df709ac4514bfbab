// The goal commands driven end to end through the command layer. Nothing here depends on
// today's date: goals without deadline and no reserves computed from expenses.
#include <gtest/gtest.h>

#include <string>

#include "core/src/db/test_support.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

// These helpers build the errors the commands are expected to answer, one for the INVALID_INPUT
// code and one for NOT_FOUND.
ApiError invalid(std::string_view message) { return ApiError{"INVALID_INPUT", std::string(message)}; }
ApiError missing(std::string_view message) { return ApiError{"NOT_FOUND", std::string(message)}; }

class GoalCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto family =
        app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
    // Ana, the first member, is the family's owner. Bia, added next as the second member, serves
    // as a goal's responsible person and as the non-owner who is refused a delete.
    ana_ = family["members"][0]["userId"].get<std::string>();
    bia_ = app_.invoke("add_family_member", {{"name", "Bia"}})["members"][1]["userId"].get<std::string>();
    // Two accounts are created in order, so accounts_[0] is Corrente and accounts_[1] is Poupança.
    // The deposit test uses them as a transfer's origin and destination.
    for (const char* name : {"Corrente", "Poupança"}) {
      const auto list = app_.invoke("create_account", {{"input",
                                                        {{"name", name},
                                                         {"type", "checking"},
                                                         {"initialBalance", 0},
                                                         {"initialBalanceDate", "2024-01-01"}}}});
      // This takes the account list's last entry as the one just created.
      accounts_.push_back(list["accounts"].back()["id"].get<std::string>());
    }
  }

  // create_goal answers the whole goal list, so the new goal's id is found by an exact name match.
  // The helper answers an empty string when no goal has that name.
  std::string create(std::string_view name, std::int64_t target = 10000) {
    const auto list = app_.invoke("create_goal", {{"input", {{"name", name}, {"targetAmount", target}}}});
    for (const auto& g : list["goals"]) {
      if (g["name"] == name) return g["id"].get<std::string>();
    }
    return "";
  }
  // Every movement is dated 2024-04-10. Accounts left null mean the movement records no transfer.
  json movement(std::int64_t amount, json from = nullptr, json to = nullptr) {
    return {{"amount", amount}, {"date", "2024-04-10"}, {"fromAccountId", from}, {"toAccountId", to}};
  }
  // Switches the acting user by rewriting the session row with id 1 directly in the database.
  void sign_in(const std::string& user) { app_.db().exec("UPDATE app_session SET user_id = ?1 WHERE id = 1", user); }

  Invoker app_{db::open_migrated_temp_db()};
  std::string ana_;
  std::string bia_;
  std::vector<std::string> accounts_;
};

TEST_F(GoalCommands, GoalListAnswerHasEveryKeySorted) {
  // The text answer is checked byte for byte. The name " Viagem " comes back trimmed, the unknown
  // key "extra" does not make the call fail, and every key is sorted.
  const auto reply = app_.invoke_text(
      "create_goal", json{{"input", {{"name", " Viagem "}, {"targetAmount", 10000}, {"responsibleUserId", bia_},
                                     {"description", "Praia"}, {"extra", 1}}}}.dump());
  ASSERT_TRUE(reply.ok) << reply.json;
  const std::string id = json::parse(reply.json)["goals"][0]["id"].get<std::string>();
  EXPECT_EQ(reply.json,
            R"({"activeSaved":0,"activeTarget":10000,"goals":[{"accountId":null,"accountName":null,"active":true,)"
            R"("completed":false,"currentAmount":0,"deadline":null,"description":"Praia","hasMovements":false,"id":")" +
                id +
                R"(","inflationAdjusted":false,"monthlyNeeded":null,"monthsLeft":null,"name":"Viagem","overdue":false,)"
                R"("progressPercent":0,"remaining":10000,"reserveMonthlyExpense":null,"reserveMonths":null,)"
                R"("responsibleName":"Bia","responsibleUserId":")" +
                bia_ + R"(","targetAmount":10000,"targetBase":null,"targetBaseMonth":null}]})");
  // With no expenses at all, the monthly average is null rather than 0.
  EXPECT_EQ(app_.invoke("monthly_expense_average"), json(nullptr));
}

TEST_F(GoalCommands, RefusalsReachTheInterface) {
  EXPECT_EQ(app_.invoke_error("create_goal", {{"input", {{"name", "X"}}}}),
            invalid("argumentos inválidos: falta o campo `targetAmount`"));
  // The name here is empty, yet the answer expected is the refusal for reserveMonths 25, which is
  // outside the range of 1 to 24.
  EXPECT_EQ(app_.invoke_error("create_goal", {{"input", {{"name", ""}, {"targetAmount", 0}, {"reserveMonths", 25}}}}),
            invalid("a reserva cobre de 1 a 24 meses de gasto"));
  EXPECT_EQ(app_.invoke_error("create_goal", {{"input", {{"name", "X"}, {"targetAmount", 1}, {"responsibleUserId", "x"}}}}),
            invalid("o responsável precisa ser um membro da família"));
  // An unknown account is answered as NOT_FOUND, while an unknown responsible person is answered
  // as INVALID_INPUT.
  EXPECT_EQ(app_.invoke_error("create_goal", {{"input", {{"name", "X"}, {"targetAmount", 1}, {"accountId", "x"}}}}),
            missing("conta não encontrada"));
  create("Viagem");
  // The name check ignores case, so "viagem" clashes with the active goal "Viagem".
  EXPECT_EQ(app_.invoke_error("create_goal", {{"input", {{"name", "viagem"}, {"targetAmount", 1}}}}),
            invalid("já existe uma meta ativa chamada viagem"));
  EXPECT_EQ(app_.invoke_error("archive_goal", {{"id", "nada"}}), missing("meta não encontrada"));
  EXPECT_EQ(app_.invoke_error("goal_history", {{"id", "nada"}}), missing("meta não encontrada"));
}

TEST_F(GoalCommands, DepositsAndWithdrawals) {
  const std::string id = create("Viagem");
  EXPECT_EQ(app_.invoke("deposit_goal", {{"id", id}, {"input", movement(100)}})["activeSaved"], 100);
  // Only 100 is saved, so a withdrawal of 150 is refused. The message shows both cents amounts as
  // reais.
  EXPECT_EQ(app_.invoke_error("withdraw_goal", {{"id", id}, {"input", movement(150)}}),
            invalid("a retirada de R$ 1,50 é maior que o valor guardado na meta (R$ 1,00)"));
  // A single account is refused; a transfer needs both the origin and the destination.
  EXPECT_EQ(app_.invoke_error("deposit_goal", {{"id", id}, {"input", movement(1, accounts_[0])}}),
            invalid("para lançar a transferência, escolha a conta de origem e a de destino"));
  // 100 + 900 = 1000 saved. This deposit names both accounts, so it also books a transfer.
  const auto list = app_.invoke("deposit_goal", {{"id", id}, {"input", movement(900, accounts_[0], accounts_[1])}});
  EXPECT_EQ(list["goals"][0]["currentAmount"], 1000);
  EXPECT_EQ(list["goals"][0]["hasMovements"], true);
  EXPECT_EQ(app_.invoke("withdraw_goal", {{"id", id}, {"input", movement(1000)}})["goals"][0]["currentAmount"], 0);
  const auto transfers = app_.invoke(
      "list_transactions", {{"filter", {{"from", "2024-01-01"}, {"to", "2024-12-31"}, {"type", "transfer"}}}});
  // Only the deposit with both accounts produced a transfer, so exactly one is listed.
  ASSERT_EQ(transfers.size(), 1u);
  EXPECT_EQ(transfers[0]["description"], "Aporte na meta Viagem");
  EXPECT_EQ(transfers[0]["status"], "confirmed");

  const auto history = app_.invoke("goal_history", {{"id", id}});
  // The history lists movements newest first: the withdrawal, then the transfer deposit (balance
  // 1000 after it), then the first plain deposit.
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[0]["kind"], "withdraw");
  EXPECT_EQ(history[0]["fromAccountName"], nullptr);
  EXPECT_EQ(history[1]["fromAccountName"], "Corrente");
  EXPECT_EQ(history[1]["toAccountName"], "Poupança");
  EXPECT_EQ(history[1]["balanceAfter"], 1000);
  // A history entry has exactly these eight keys and no others.
  for (const char* key : {"amount", "balanceAfter", "date", "fromAccountName", "id", "kind", "recordedAt",
                          "toAccountName"}) {
    EXPECT_TRUE(history[2].contains(key)) << key;
  }
  EXPECT_EQ(history[2].size(), 8u);
  // The balance is back to 0, but a goal that ever had movements can only be archived, not
  // deleted.
  EXPECT_EQ(app_.invoke_error("delete_goal", {{"id", id}}),
            invalid("esta meta já recebeu aportes e não pode ser excluída; arquive-a para escondê-la sem perder o "
                    "histórico"));
}

TEST_F(GoalCommands, LifecycleAndOwnerOnlyDelete) {
  const std::string id = create("Carro");
  EXPECT_EQ(app_.invoke("archive_goal", {{"id", id}})["goals"][0]["active"], false);
  EXPECT_EQ(app_.invoke("reactivate_goal", {{"id", id}})["goals"][0]["active"], true);
  EXPECT_EQ(app_.invoke("update_goal", {{"id", id}, {"input", {{"name", "Moto"}, {"targetAmount", 500}}}})["goals"][0]
                ["name"],
            "Moto");
  sign_in(bia_);
  // Bia is not the owner, so the delete is refused and the goal stays listed.
  EXPECT_EQ(app_.invoke_error("delete_goal", {{"id", id}}), invalid("só o dono da família pode fazer isso"));
  EXPECT_EQ(app_.invoke("list_goals")["goals"].size(), 1u);
  sign_in(ana_);
  // Ana owns the family and the goal had no movements, so the delete succeeds and answers an empty
  // list with zero totals.
  EXPECT_EQ(app_.invoke("delete_goal", {{"id", id}}), (json{{"activeSaved", 0}, {"activeTarget", 0}, {"goals", json::array()}}));
}

}  // namespace
}  // namespace valmora::commands
