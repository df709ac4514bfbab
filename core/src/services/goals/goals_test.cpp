// The goal list, its progress, the emergency reserve and the goal commands' work, with today
// given explicitly.
#include "core/src/services/goals/goals.h"

#include <gtest/gtest.h>

#include "core/src/services/accounts/ledger_test_fixture.h"
#include "core/src/services/goals/movements.h"

namespace valmora::services::goals {
namespace {

using testing::kFamily;
using testing::kMember;
using testing::message_of;

// The reserve window for this day is October 2023 to March 2024, and the progress cases count
// deadlines from it.
constexpr dates::Date kToday{2024, 4, 15};

class Goals : public testing::LedgerFixture {
 protected:
  // A valid goal with every optional field none; cases change one field from here.
  GoalInput goal(std::string_view name, std::int64_t target = 10000) {
    GoalInput in;
    in.name = name;
    in.target_amount = target;
    return in;
  }

  // After recording a failure it returns a static default, so the caller never holds a dangling
  // reference.
  const GoalView& find(const GoalList& list, std::string_view name) {
    for (const auto& g : list.goals) {
      if (g.name == name) return g;
    }
    ADD_FAILURE() << "no goal " << name;
    static GoalView none;
    return none;
  }

  // The query has no family filter and answers an empty string when no goal has that name.
  std::string id_of(std::string_view name) {
    return db.query_one("SELECT id FROM goals WHERE name = ?1", [](const db::Row& r) { return r.text(0); }, name)
        .value_or("");
  }

  // Confirmed expenses on an account, one per (date, amount).
  void expenses(std::initializer_list<std::pair<std::string_view, std::int64_t>> list) {
    // Each call opens a new account with zero opening balance for its expenses.
    const std::string acc = account("Gastos", 0, "2020-01-01");
    for (const auto& [date, amount] : list) raw_entry("expense", amount, date, acc);
  }
};

TEST_F(Goals, ReserveIsSizedByTheClosedMonthsAverage) {
  // Closed months Oct 2023 .. Mar 2024: 0, 0, 300000, 0, 600000, 0. April is today's month and
  // September 2023 is out of the window; neither counts. Pending expenses and income never do.
  expenses({{"2023-12-05", 100000}, {"2023-12-20", 200000}, {"2024-02-29", 600000}, {"2024-04-01", 999999},
            {"2023-09-30", 777777}});
  const std::string acc = account("Outra", 0, "2020-01-01");
  raw_entry("expense", 50000, "2024-01-10", acc, std::nullopt, "pending");
  raw_entry("income", 50000, "2024-01-10", acc);

  // December sums 100000 + 200000 = 300000 and February 600000, so (300000 + 600000) / 2 = 450000.
  EXPECT_EQ(monthly_expense_average_before(db, kToday), 450000);
  // The typed target 1 and the inflation flag are both overridden by the reserve rules.
  GoalInput in = goal("Reserva", 1);
  in.reserve_months = 6;
  in.inflation_adjusted = true;
  const GoalList list = create_goal(db, in, kToday);
  const GoalView& reserve = find(list, "Reserva");
  // 6 months × 450000.
  EXPECT_EQ(reserve.target_amount, 2700000);
  EXPECT_EQ(reserve.reserve_monthly_expense, 450000);
  EXPECT_EQ(reserve.reserve_months, 6);
  EXPECT_FALSE(reserve.inflation_adjusted);
  EXPECT_FALSE(reserve.target_base.has_value());
  EXPECT_EQ(list.active_target, 2700000);

  // In January the window is July .. December of the year before; whole division.
  EXPECT_EQ(monthly_expense_average_before(db, dates::Date{2024, 1, 3}), (777777 + 300000) / 2);
}

TEST_F(Goals, ReserveRefusalsComeBeforeTheInputChecks) {
  // Empty name and zero target would fail validation, yet the month bounds are refused first.
  GoalInput in = goal("", 0);
  in.reserve_months = 25;
  EXPECT_EQ(message_of([&] { (void)create_goal(db, in, kToday); }), "a reserva cobre de 1 a 24 meses de gasto");
  in.reserve_months = 0;
  EXPECT_EQ(message_of([&] { (void)create_goal(db, in, kToday); }), "a reserva cobre de 1 a 24 meses de gasto");
  in = goal("Reserva", 0);
  in.reserve_months = 6;
  EXPECT_EQ(message_of([&] { (void)create_goal(db, in, kToday); }),
            "ainda não há despesas nos últimos meses para calcular a reserva; informe o valor alvo por enquanto");
  EXPECT_FALSE(monthly_expense_average_before(db, kToday).has_value());
  // No refusal leaves a goal behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM goals"), 0);
}

TEST_F(Goals, TypedReserveTargetIsReplacedOnceExpensesAppear) {
  GoalInput in = goal("Reserva", 50000);
  in.reserve_months = 3;
  // No expenses yet, so the typed 50000 stays.
  EXPECT_EQ(find(create_goal(db, in, kToday), "Reserva").target_amount, 50000);
  (void)create_goal(db, [&] {
    GoalInput a = goal("Reserva antiga", 70000);
    a.reserve_months = 2;
    return a;
  }(), kToday);
  (void)archive_goal(db, id_of("Reserva antiga"), kToday);

  // One March expense makes the average 20000, so the active reserve of 3 months becomes 60000.
  expenses({{"2024-03-10", 20000}});
  const GoalList list = load_goal_list(db, kToday);
  EXPECT_EQ(find(list, "Reserva").target_amount, 60000);
  // count reads the single value, proving the refreshed target was written back.
  EXPECT_EQ(count("SELECT target_amount FROM goals WHERE name = 'Reserva'"), 60000);
  const GoalView& archived = find(list, "Reserva antiga");
  // The archived reserve keeps its typed target but still shows the average.
  EXPECT_EQ(archived.target_amount, 70000);
  EXPECT_EQ(archived.reserve_monthly_expense, 20000);

  // A reserve whose computed target would pass R$ 1 bilhão stops the list.
  expenses({{"2024-03-11", 99000000000}});
  // March now totals 99000020000, and 3 months of it exceeds 100000000000.
  EXPECT_EQ(message_of([&] { (void)load_goal_list(db, kToday); }), "o alvo da reserva passaria de R$ 1 bilhão");
}

TEST_F(Goals, ProgressOfOneGoal) {
  struct Case {
    std::int64_t target;
    std::int64_t saved;
    std::optional<std::string> deadline;
    std::int64_t percent;
    std::int64_t remaining;
    bool completed;
    std::optional<std::int64_t> months_left;
    std::optional<std::int64_t> monthly_needed;
    bool overdue;
  };
  // Example trace: target 2000, saved 1000, deadline 2024-07-01 gives 50 percent, 1000 remaining,
  // 4 months and 250 a month. The 2024-04-14 rows are past, so overdue only when not completed.
  const Case cases[] = {
      {10000, 2500, "2024-04-30", 25, 7500, false, 1, 7500, false},
      {10000, 2500, "2024-04-15", 25, 7500, false, 1, 7500, false},
      {2000, 1000, "2024-07-01", 50, 1000, false, 4, 250, false},
      {2001, 1000, "2024-07-31", 49, 1001, false, 4, 251, false},
      {3, 1, std::nullopt, 33, 2, false, std::nullopt, std::nullopt, false},
      {3, 6, "2024-12-01", 200, 0, true, 9, std::nullopt, false},
      {10000, 0, "2024-04-14", 0, 10000, false, 0, std::nullopt, true},
      {10000, 10000, "2024-04-14", 100, 0, true, 0, std::nullopt, false},
      {10000, 0, "2025-01-01", 0, 10000, false, 10, 1000, false},
      {10000, 0, "not a date", 0, 10000, false, std::nullopt, std::nullopt, false},
      {1, 100000000000000, std::nullopt, 10000000000000000, 0, true, std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    // No account is set, so the stored saved amount is used as is.
    std::vector<GoalView> goals(1);
    goals[0].target_amount = c.target;
    goals[0].current_amount = c.saved;
    goals[0].deadline = c.deadline;
    goal_progress(db, kToday, goals);
    const GoalView& g = goals[0];
    const std::string at = std::to_string(c.target) + "/" + std::to_string(c.saved) + " " + c.deadline.value_or("-");
    EXPECT_EQ(g.progress_percent, c.percent) << at;
    EXPECT_EQ(g.remaining, c.remaining) << at;
    EXPECT_EQ(g.completed, c.completed) << at;
    EXPECT_EQ(g.months_left, c.months_left) << at;
    EXPECT_EQ(g.monthly_needed, c.monthly_needed) << at;
    EXPECT_EQ(g.overdue, c.overdue) << at;
  }
}

TEST_F(Goals, GoalFollowingAnAccountShowsItsCurrentBalanceAtLeastZero) {
  const std::string overdrawn = account("Cheque especial", -5000, "2024-01-01");
  const std::string savings = account("Poupança", 1000, "2024-01-01");
  raw_entry("income", 2000, "2024-02-01", savings);
  // B's expected 3000 is the opening 1000 plus the confirmed 2000; the pending 9000 is left out.
  raw_entry("income", 9000, "2024-02-01", savings, std::nullopt, "pending");
  GoalInput a = goal("A", 10000);
  // The surrounding spaces are trimmed before the account is looked up.
  a.account_id = " " + overdrawn + " ";
  (void)create_goal(db, a, kToday);
  GoalInput b = goal("B", 10000);
  b.account_id = savings;
  const GoalList list = create_goal(db, b, kToday);
  // The opening balance of -5000 shows as 0 saved.
  EXPECT_EQ(find(list, "A").current_amount, 0);
  EXPECT_EQ(find(list, "A").remaining, 10000);
  EXPECT_EQ(find(list, "A").account_name, "Cheque especial");
  EXPECT_EQ(find(list, "B").current_amount, 3000);
  // 0 from A plus 3000 from B.
  EXPECT_EQ(list.active_saved, 3000);
}

TEST_F(Goals, InputChecksInOrder) {
  const std::string archived = account("Velha", 0, "2024-01-01", false);
  const std::string long_description(301, 'x');
  struct Case {
    GoalInput input;
    std::string message;
  };
  // Each case breaks exactly one field of a valid goal, so the message names that check.
  auto with = [&](auto change) {
    GoalInput in = goal("Meta");
    change(in);
    return in;
  };
  // The cases follow the order validate_goal_input checks in.
  const Case cases[] = {
      {with([](GoalInput& g) { g.name = "   "; }), "informe o nome da meta"},
      {with([](GoalInput& g) { g.name = std::string(61, 'a'); }), "o nome da meta pode ter no máximo 60 caracteres"},
      {with([](GoalInput& g) { g.target_amount = 0; }), "o valor alvo deve ser maior que zero"},
      {with([](GoalInput& g) { g.target_amount = 100000000001; }), "o valor alvo pode ser no máximo R$ 1 bilhão"},
      {with([](GoalInput& g) { g.deadline = "2024-02-30"; }), "a data do prazo é inválida"},
      {with([](GoalInput& g) { g.responsible_user_id = "ninguém"; }), "o responsável precisa ser um membro da família"},
      {with([&](GoalInput& g) { g.description = long_description; }), "a descrição pode ter no máximo 300 caracteres"},
      {with([](GoalInput& g) { g.account_id = "nada"; }), "conta não encontrada"},
      {with([&](GoalInput& g) { g.account_id = archived; }), "a conta Velha está inativa"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message_of([&] { (void)create_goal(db, c.input, kToday); }), c.message);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM goals"), 0);

  // Blank optional texts are none; 300 characters of description and a trimmed deadline pass.
  GoalInput ok = goal("  Casa   nova ");
  ok.deadline = " 2025-01-31 ";
  ok.responsible_user_id = std::string(kMember);
  ok.description = std::string(300, 'd');
  // A blank account id is none, so the goal follows no account.
  ok.account_id = "  ";
  const GoalList created = create_goal(db, ok, kToday);
  const GoalView& g = find(created, "Casa nova");
  EXPECT_EQ(g.deadline, "2025-01-31");
  EXPECT_EQ(g.responsible_name, "Bruno");
  EXPECT_FALSE(g.account_id.has_value());
  GoalInput blank = goal("Outra");
  blank.description = "   ";
  EXPECT_FALSE(find(create_goal(db, blank, kToday), "Outra").description.has_value());

  // An archived account the goal already follows may stay.
  GoalInput follows = goal("Segue");
  const std::string acc = account("Corrente", 0, "2024-01-01");
  follows.account_id = acc;
  (void)create_goal(db, follows, kToday);
  // The account is archived after the goal already follows it.
  db.exec("UPDATE accounts SET active = 0 WHERE id = ?1", acc);
  follows.target_amount = 20000;
  // The update passes because the archived account is the goal's stored one.
  EXPECT_EQ(find(update_goal(db, id_of("Segue"), follows, kToday), "Segue").target_amount, 20000);
}

TEST_F(Goals, NamesAreUniqueAmongActiveGoals) {
  (void)create_goal(db, goal("Viagem"), kToday);
  EXPECT_EQ(message_of([&] { (void)create_goal(db, goal("viagem"), kToday); }), "já existe uma meta ativa chamada viagem");
  // message_of answers "(no error)" when nothing throws; "ÉPICA" clashes with no active name.
  EXPECT_EQ(message_of([&] { (void)create_goal(db, goal("ÉPICA"), kToday); }), "(no error)");
  // The names match in Unicode lower case, not just ASCII.
  EXPECT_EQ(message_of([&] { (void)create_goal(db, goal("épica"), kToday); }), "já existe uma meta ativa chamada épica");
  // Renaming a goal to its own name in other case is fine; an archived goal may take an active name,
  // and its reactivation is then refused.
  EXPECT_EQ(message_of([&] { (void)update_goal(db, id_of("Viagem"), goal("VIAGEM"), kToday); }), "(no error)");
  (void)create_goal(db, goal("Carro"), kToday);
  (void)archive_goal(db, id_of("Carro"), kToday);
  (void)update_goal(db, id_of("Carro"), goal("viagem"), kToday);
  // The archived goal took the active name "viagem", so bringing it back is refused.
  EXPECT_EQ(message_of([&] { (void)reactivate_goal(db, id_of("viagem"), kToday); }),
            "já existe uma meta ativa chamada viagem");
  const GoalList list = load_goal_list(db, kToday);
  // "VIAGEM" and "ÉPICA" stay active and "viagem" stays archived.
  ASSERT_EQ(list.goals.size(), 3u);
  EXPECT_EQ(list.goals.back().name, "viagem");  // archived after the active ones
  EXPECT_FALSE(list.goals.back().active);
  // Only the two active goals of 10000 count.
  EXPECT_EQ(list.active_target, 20000);
}

TEST_F(Goals, InflationBaseFollowsTheTypedTarget) {
  GoalInput in = goal("Casa", 100000);
  in.inflation_adjusted = true;
  (void)create_goal(db, in, dates::Date{2024, 3, 10});
  const std::string id = id_of("Casa");
  auto base = [&] {
    const GoalView g = load_goal(db, kFamily, id);
    return std::make_pair(g.target_base, g.target_base_month);
  };
  // The base is the typed target and the month of creation.
  EXPECT_EQ(base(), std::make_pair(std::optional<std::int64_t>(100000), std::optional<std::string>("2024-03")));
  in.name = "Casa própria";
  (void)update_goal(db, id, in, dates::Date{2024, 5, 2});
  // A rename with the same target keeps the old base.
  EXPECT_EQ(base(), std::make_pair(std::optional<std::int64_t>(100000), std::optional<std::string>("2024-03")));
  in.target_amount = 120000;
  (void)update_goal(db, id, in, dates::Date{2024, 5, 2});
  // A new target resets the base to the update's month.
  EXPECT_EQ(base(), std::make_pair(std::optional<std::int64_t>(120000), std::optional<std::string>("2024-05")));
  in.inflation_adjusted = false;
  (void)update_goal(db, id, in, dates::Date{2024, 6, 2});
  // Turning the flag off clears both base fields.
  EXPECT_EQ(base(), std::make_pair(std::optional<std::int64_t>(), std::optional<std::string>()));
  EXPECT_EQ(message_of([&] { (void)update_goal(db, "nada", in, kToday); }), "meta não encontrada");
}

TEST_F(Goals, OnlyGoalsWithoutMovementsCanBeDeleted) {
  (void)create_goal(db, goal("Usada"), kToday);
  (void)create_goal(db, goal("Nova"), kToday);
  const std::string used = id_of("Usada");
  // The 500 deposited and withdrawn nets the stored amount to 0 while the movements stay recorded.
  GoalMovementInput m{500, "2024-04-01", std::nullopt, std::nullopt};
  (void)record_goal_movement(db, used, MovementKind::Deposit, m, kToday);
  (void)record_goal_movement(db, used, MovementKind::Withdrawal, m, kToday);
  EXPECT_EQ(load_goal(db, kFamily, used).current_amount, 0);
  EXPECT_EQ(message_of([&] { (void)delete_goal(db, used, kToday); }),
            "esta meta já recebeu aportes e não pode ser excluída; arquive-a para escondê-la sem perder o histórico");
  (void)archive_goal(db, id_of("Nova"), kToday);
  // A goal without movements can be deleted even when archived.
  const GoalList list = delete_goal(db, id_of("Nova"), kToday);
  ASSERT_EQ(list.goals.size(), 1u);
  // Only the used goal remains.
  EXPECT_TRUE(list.goals[0].has_movements);
  EXPECT_EQ(message_of([&] { (void)delete_goal(db, "nada", kToday); }), "meta não encontrada");
}

TEST_F(Goals, EmptyFamilyListsNothing) {
  // With no goals the totals stay at their zero defaults and no reserve average is read.
  const GoalList list = load_goal_list(db, kToday);
  EXPECT_TRUE(list.goals.empty());
  EXPECT_EQ(list.active_saved, 0);
  EXPECT_EQ(list.active_target, 0);
}

}  // namespace
}  // namespace valmora::services::goals
