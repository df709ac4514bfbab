// Deposits, withdrawals, their transfer entries and the movement history.
#include "core/src/services/goals/movements.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/src/money/money.h"
#include "core/src/services/accounts/ledger_test_fixture.h"

namespace valmora::services::goals {
namespace {

using testing::kFamily;
using testing::message_of;

// A fixed day is passed to every call so the returned goal list does not depend on the clock.
constexpr dates::Date kToday{2024, 4, 15};

// Every test starts from one active goal "Viagem" with target 100000, kept by kMember, created
// through create_goal and holding no movement.
class GoalMovements : public testing::LedgerFixture {
 protected:
  std::string goal_id;

  void SetUp() override {
    LedgerFixture::SetUp();
    GoalInput in;
    in.name = "Viagem";
    in.target_amount = 100000;
    in.responsible_user_id = std::string(testing::kMember);
    (void)create_goal(db, in, kToday);
    // query_one takes the first row of goals; the goal just created is expected to be the only one
    // at this point.
    goal_id = db.query_one("SELECT id FROM goals", [](const db::Row& r) { return r.text(0); }).value_or("");
  }

  // Defaults a valid date and no accounts, so each test spells out only what it checks.
  GoalList move(MovementKind kind, std::int64_t amount, std::string_view date = "2024-04-10",
                std::optional<std::string> from = std::nullopt, std::optional<std::string> to = std::nullopt) {
    return record_goal_movement(db, goal_id, kind, GoalMovementInput{amount, std::string(date), from, to}, kToday);
  }
  std::string refusal(MovementKind kind, std::int64_t amount, std::string_view date = "2024-04-10",
                      std::optional<std::string> from = std::nullopt, std::optional<std::string> to = std::nullopt) {
    // The movement's result is discarded; message_of yields the text of the error the call throws.
    return message_of([&] { (void)move(kind, amount, date, from, to); });
  }
  // Reads the stored amount straight from load_goal under kFamily, independently of the list the
  // movement returns.
  std::int64_t saved() { return load_goal(db, kFamily, goal_id).current_amount; }
  // Counts every audit row of entity goal, whatever its action.
  std::int64_t movement_rows() { return count("SELECT COUNT(*) FROM audit_log WHERE entity = 'goal'"); }
};

TEST_F(GoalMovements, DepositWithoutTransferKeepsThreeKeys) {
  // Spaces around the date are accepted; the payload below shows the date stored trimmed.
  const GoalList list = move(MovementKind::Deposit, 5000, " 2024-04-10 ");
  ASSERT_EQ(list.goals.size(), 1u);
  EXPECT_EQ(list.goals[0].current_amount, 5000);
  EXPECT_TRUE(list.goals[0].has_movements);
  EXPECT_EQ(list.active_saved, 5000);
  const auto payload = db.query_one(
      "SELECT payload FROM audit_log WHERE entity = 'goal' AND action = 'deposit'",
      [](const db::Row& r) { return r.text(0); });
  ASSERT_TRUE(payload);
  // Compared as parsed JSON so key order does not matter. No fromAccountId, toAccountId or
  // transactionId key appears because their null values were dropped by json_patch.
  EXPECT_EQ(nlohmann::json::parse(*payload), nlohmann::json::parse(R"({"amount":5000,"date":"2024-04-10","balanceAfter":5000})"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions"), 0);
}

// The opening deposit of 100 lets the over-balance withdrawal be checked. After all cases the goal
// must still hold 100, with one movement row and no ledger entry.
TEST_F(GoalMovements, RefusalsWriteNothing) {
  (void)move(MovementKind::Deposit, 100);
  const std::string a = account("Corrente", 0, "2024-01-01");
  struct Case {
    MovementKind kind;
    std::int64_t amount;
    std::string date;
    std::optional<std::string> from, to;
    std::string message;
  };
  // Cases follow the order of checks: amount, maximum, date, balance, account pairing, then the
  // ledger's own refusals. The account " " trims to none, so that case gives exactly one account.
  const Case cases[] = {
      {MovementKind::Deposit, 0, "2024-04-10", {}, {}, "o valor do aporte deve ser maior que zero"},
      {MovementKind::Withdrawal, -1, "2024-04-10", {}, {}, "o valor da retirada deve ser maior que zero"},
      {MovementKind::Deposit, 100000000001, "2024-04-10", {}, {}, "o valor do aporte pode ser no máximo R$ 1 bilhão"},
      {MovementKind::Withdrawal, 100000000001, "2024-04-10", {}, {}, "o valor da retirada pode ser no máximo R$ 1 bilhão"},
      {MovementKind::Deposit, 1, "2024-4-10", {}, {}, "a data do aporte é inválida"},
      {MovementKind::Withdrawal, 1, "", {}, {}, "a data da retirada é inválida"},
      {MovementKind::Withdrawal, 150, "2024-04-10", {}, {},
       "a retirada de R$ 1,50 é maior que o valor guardado na meta (R$ 1,00)"},
      {MovementKind::Deposit, 1, "2024-04-10", a, " ", "para lançar a transferência, escolha a conta de origem e a de destino"},
      {MovementKind::Deposit, 1, "2024-04-10", std::nullopt, a,
       "para lançar a transferência, escolha a conta de origem e a de destino"},
      {MovementKind::Deposit, 1, "2024-04-10", a, a, "a conta de destino precisa ser diferente da de origem"},
      {MovementKind::Deposit, 1, "2024-04-10", a, "nada", "conta não encontrada"},
  };
  // Each refusal is checked by its exact message, so wording changes in record_goal_movement or
  // the ledger code must be mirrored here.
  for (const auto& c : cases) EXPECT_EQ(refusal(c.kind, c.amount, c.date, c.from, c.to), c.message);
  EXPECT_EQ(saved(), 100);
  EXPECT_EQ(movement_rows(), 1);
  // The last two cases reach insert_transaction and are refused there; no ledger row survives
  // them.
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions"), 0);

  // Exactly the saved amount may go; the goal is left at 0.
  EXPECT_EQ(move(MovementKind::Withdrawal, 100).goals[0].current_amount, 0);
  // An unknown goal id is refused by load_goal inside the transaction.
  EXPECT_EQ(message_of([&] {
              (void)record_goal_movement(db, "nada", MovementKind::Deposit, {1, "2024-04-10", {}, {}}, kToday);
            }),
            "meta não encontrada");
}

TEST_F(GoalMovements, SavedAmountStopsAtTheLimit) {
  // Puts the goal 100000000000 below the limit, so one deposit of that size lands exactly on
  // money::kMoneyLimit.
  db.exec("UPDATE goals SET current_amount = ?1", valmora::money::kMoneyLimit - 100000000000);
  EXPECT_EQ(move(MovementKind::Deposit, 100000000000).goals[0].current_amount, valmora::money::kMoneyLimit);
  // One more unit would cross the limit, so it is refused and the amount stays at the limit.
  EXPECT_EQ(refusal(MovementKind::Deposit, 1), "o valor guardado na meta passaria do limite permitido");
  EXPECT_EQ(saved(), valmora::money::kMoneyLimit);
}

// The archived check comes first; after reactivation the account tie is checked. Neither refusal
// leaves a movement row or a history line.
TEST_F(GoalMovements, ArchivedGoalsAndGoalsFollowingAnAccountTakeNoMovements) {
  (void)archive_goal(db, goal_id, kToday);
  EXPECT_EQ(refusal(MovementKind::Deposit, 1), "a meta está arquivada; reative-a para registrar aportes ou retiradas");
  (void)reactivate_goal(db, goal_id, kToday);
  const std::string acc = account("Poupança", 0, "2024-01-01");
  // Sets account_id directly, so the refusal names the account "Poupança".
  db.exec("UPDATE goals SET account_id = ?1", acc);
  EXPECT_EQ(refusal(MovementKind::Withdrawal, 1),
            "esta meta acompanha o saldo da conta Poupança: para guardar ou tirar dinheiro, lance na conta");
  EXPECT_EQ(movement_rows(), 0);
  EXPECT_TRUE(goal_history(db, goal_id).empty());
}

TEST_F(GoalMovements, TransferIsBookedWithTheMovement) {
  const std::string from = account("Corrente", 0, "2024-01-01");
  const std::string to = account("Poupança", 0, "2024-01-01");
  (void)move(MovementKind::Deposit, 7000, "2024-04-10", " " + from + " ", to);
  const auto entry = db.query_one(
      "SELECT type, status, description, amount, date, account_id, destination_account_id, responsible_user_id, id "
      "FROM transactions",
      [](const db::Row& r) {
        return std::vector<std::string>{r.text(0), r.text(1), r.text(2), std::to_string(r.int64(3)),
                                        r.text(4), r.text(5), r.text(6), r.text(7), r.text(8)};
      });
  ASSERT_TRUE(entry);
  // The generated id, kept last, is left out of the comparison and checked against the payload's
  // transactionId instead.
  EXPECT_EQ(std::vector<std::string>(entry->begin(), entry->end() - 1),
            (std::vector<std::string>{"transfer", "confirmed", "Aporte na meta Viagem", "7000", "2024-04-10", from, to,
                                      std::string(testing::kMember)}));
  const auto payload = db.query_one("SELECT payload FROM audit_log WHERE entity = 'goal'",
                                    [](const db::Row& r) { return nlohmann::json::parse(r.text(0)); });
  ASSERT_TRUE(payload);
  // With both accounts, the payload gains the three ids next to amount, date and balanceAfter.
  EXPECT_EQ(*payload, (nlohmann::json{{"amount", 7000}, {"date", "2024-04-10"}, {"balanceAfter", 7000},
                                      {"fromAccountId", from}, {"toAccountId", to}, {"transactionId", entry->back()}}));

  (void)move(MovementKind::Withdrawal, 2000, "2024-04-11", to, from);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE description = 'Retirada da meta Viagem'"), 1);
  const auto history = goal_history(db, goal_id);
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].kind, "withdraw");
  // The newest row comes first: 7000 saved minus 2000 leaves 5000.
  EXPECT_EQ(history[0].balance_after, 5000);
  EXPECT_EQ(history[0].from_account_name, "Poupança");
  EXPECT_EQ(history[0].to_account_name, "Corrente");
  EXPECT_EQ(history[1].kind, "deposit");
  EXPECT_EQ(history[1].amount, 7000);
  EXPECT_EQ(history[1].from_account_name, "Corrente");
  EXPECT_EQ(history[1].to_account_name, "Poupança");
}

// The second deposit has an earlier date but was recorded later. History follows the audit ids, so
// it comes first, with balance 100 + 200 = 300.
TEST_F(GoalMovements, HistoryFollowsTheOrderOfRecording) {
  (void)move(MovementKind::Deposit, 100, "2024-04-10");
  (void)move(MovementKind::Deposit, 200, "2023-01-01");
  const auto history = goal_history(db, goal_id);
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].date, "2023-01-01");
  EXPECT_EQ(history[0].balance_after, 300);
  EXPECT_FALSE(history[0].from_account_name.has_value());
  EXPECT_GT(history[0].id, history[1].id);
  EXPECT_FALSE(history[0].recorded_at.empty());

  // A goal of another family exists in the same database, yet goal_history refuses it through
  // load_goal.
  db.exec("INSERT INTO families (id, name, created_at) VALUES ('fam-2', 'Outra', '2099-01-01T00:00:00.000Z')");
  db.exec("INSERT INTO goals (id, family_id, name, target_amount) VALUES ('g-2', 'fam-2', 'Alheia', 10)");
  EXPECT_EQ(message_of([&] { (void)goal_history(db, "g-2"); }), "meta não encontrada");
}

}  // namespace
}  // namespace valmora::services::goals
