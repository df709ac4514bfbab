#pragma once
// Savings goals: the goal table, the goal list with every goal's progress (the answer of every
// goal command), the emergency reserve sized by the average monthly expense, and the goal
// commands' work. "Today" always comes from the caller, who reads the local clock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"

namespace valmora::services::goals {

// A goal's target lies in 1..kMaxGoalTarget; its saved amount in 0..money::kMoneyLimit.
inline constexpr std::int64_t kMaxGoalTarget = 100000000000;
inline constexpr std::int64_t kMinReserveMonths = 1;
inline constexpr std::int64_t kMaxReserveMonths = 24;
inline constexpr std::size_t kMaxGoalDescriptionChars = 300;

// One goal as the goal commands answer it. `current_amount` is the effective saved amount (the
// followed account's current balance, at least 0, or the stored amount); the fields from
// `progress_percent` to `overdue` and `reserve_monthly_expense` are derived by goal_progress and
// load_goal_list, and empty on a goal read by load_goal.
struct GoalView {
  std::string id;
  std::string name;
  std::int64_t target_amount = 0;
  std::int64_t current_amount = 0;
  std::optional<std::string> deadline;
  std::optional<std::string> responsible_user_id;
  std::optional<std::string> responsible_name;
  std::optional<std::string> description;
  bool active = true;
  std::int64_t progress_percent = 0;
  std::int64_t remaining = 0;
  bool completed = false;
  std::optional<std::int64_t> months_left;
  std::optional<std::int64_t> monthly_needed;
  bool overdue = false;
  bool has_movements = false;
  std::optional<std::string> account_id;
  std::optional<std::string> account_name;
  bool inflation_adjusted = false;
  std::optional<std::int64_t> target_base;
  std::optional<std::string> target_base_month;
  std::optional<std::int64_t> reserve_months;
  std::optional<std::int64_t> reserve_monthly_expense;
};

struct GoalList {
  std::vector<GoalView> goals;  // active first, then by name (NOCASE), then id
  std::int64_t active_saved = 0;
  std::int64_t active_target = 0;
};

// What the interface sends to create or edit a goal. Blank texts mean none.
struct GoalInput {
  std::string name;
  std::int64_t target_amount = 0;
  std::optional<std::string> deadline;
  std::optional<std::string> responsible_user_id;
  std::optional<std::string> description;
  std::optional<std::string> account_id;
  bool inflation_adjusted = false;
  std::optional<std::int64_t> reserve_months;
};

// The checked values of a GoalInput, ready to store.
struct ValidatedGoal {
  std::string name;
  std::int64_t target_amount = 0;
  std::optional<std::string> deadline;
  std::optional<std::string> responsible_user_id;
  std::optional<std::string> description;
  std::optional<std::string> account_id;
};

// The family's goal with that id, derived fields empty. Throws NotFound "meta não encontrada".
[[nodiscard]] GoalView load_goal(db::Db& db, std::string_view family_id, std::string_view goal_id);

// The current family's goal list for `today`: active reserves get their target recomputed from
// the expense average (a changed target is written back, one statement each), then every goal's
// progress, then the totals of the active goals. Throws the errors of the average, "o alvo da
// reserva passaria de R$ 1 bilhão", an account balance's errors and the money-sum error.
[[nodiscard]] GoalList load_goal_list(db::Db& db, dates::Date today);

// Refuses with InvalidInput "já existe uma meta ativa chamada {name}" when another active goal of
// the family (not `skip_id`) has the name in Unicode lower case. Archived goals never count.
void ensure_unique_goal_name(db::Db& db, std::string_view family_id, std::string_view name,
                             std::optional<std::string_view> skip_id);

// Sets `active` and `updated_at` of the family's goal; answers the rows changed.
int set_goal_active(db::Db& db, std::string_view family_id, std::string_view goal_id, bool active);

// The average expense of the months with expense among the six closed months before today's
// month (whole division); none when none of them has expense.
[[nodiscard]] std::optional<std::int64_t> monthly_expense_average_before(db::Db& db, dates::Date today);

// The input with the reserve rules applied: unchanged without `reserve_months`; otherwise
// months outside 1..24 are refused ("a reserva cobre de 1 a 24 meses de gasto"), the flag of
// inflation is cleared and the target becomes months × average ("o alvo da reserva passaria de
// R$ 1 bilhão" above the limit); without an average a typed target above 0 stays and 0 or less is
// refused ("ainda não há despesas nos últimos meses para calcular a reserva; informe o valor alvo
// por enquanto").
[[nodiscard]] GoalInput reserve_target(db::Db& db, GoalInput input, dates::Date today);

// Checks, in order: name, target, deadline, responsible member, description, account (an
// archived account passes only when it is `kept_account`). Throws the first refusal.
[[nodiscard]] ValidatedGoal validate_goal_input(db::Db& db, std::string_view family_id, const GoalInput& input,
                                                const std::optional<std::string>& kept_account);

// Fills the derived fields of every goal for `today` (the effective saved amount first).
void goal_progress(db::Db& db, dates::Date today, std::vector<GoalView>& goals);

// The commands' work. Each answers the goal list read for `today` after its change.
[[nodiscard]] GoalList create_goal(db::Db& db, const GoalInput& input, dates::Date today);
[[nodiscard]] GoalList update_goal(db::Db& db, std::string_view id, const GoalInput& input, dates::Date today);
[[nodiscard]] GoalList archive_goal(db::Db& db, std::string_view id, dates::Date today);
[[nodiscard]] GoalList reactivate_goal(db::Db& db, std::string_view id, dates::Date today);
// The caller has checked the owner. Refuses a goal with movements or a saved amount.
[[nodiscard]] GoalList delete_goal(db::Db& db, std::string_view id, dates::Date today);

}  // namespace valmora::services::goals
