// Commands of the savings goals and their movements.
#include <span>
#include <string>
#include <vector>

#include "core/src/dates/clock.h"
#include "core/src/services/goals/goals.h"
#include "core/src/services/goals/movements.h"
#include "src/commands/command.h"
#include "src/commands/tables.h"

namespace valmora::commands {

// Reads the goal input keys into GoalInput; only inflationAdjusted is declared with
// field_or_default, every other key with plain field.
template <>
struct Describe<services::goals::GoalInput> {
  using T = services::goals::GoalInput;
  static constexpr auto describe() {
    return record("GoalInput", field("name", &T::name), field("targetAmount", &T::target_amount),
                  field("deadline", &T::deadline), field("responsibleUserId", &T::responsible_user_id),
                  field("description", &T::description), field("accountId", &T::account_id),
                  field_or_default("inflationAdjusted", &T::inflation_adjusted),
                  field("reserveMonths", &T::reserve_months));
  }
};

// Amount and date of one deposit or withdrawal, with the accounts the money leaves and reaches.
template <>
struct Describe<services::goals::GoalMovementInput> {
  using T = services::goals::GoalMovementInput;
  static constexpr auto describe() {
    return record("GoalMovementInput", field("amount", &T::amount), field("date", &T::date),
                  field("fromAccountId", &T::from_account_id), field("toAccountId", &T::to_account_id));
  }
};

// The goal as the list shows it: its stored fields plus figures derived from them, such as
// progress, remaining amount, months left, monthly amount needed, and whether it is overdue or
// completed.
template <>
struct Describe<services::goals::GoalView> {
  using T = services::goals::GoalView;
  static constexpr auto describe() {
    return record("GoalView", field("id", &T::id), field("name", &T::name), field("targetAmount", &T::target_amount),
                  field("currentAmount", &T::current_amount), field("deadline", &T::deadline),
                  field("responsibleUserId", &T::responsible_user_id), field("responsibleName", &T::responsible_name),
                  field("description", &T::description), field("active", &T::active),
                  field("progressPercent", &T::progress_percent), field("remaining", &T::remaining),
                  field("completed", &T::completed), field("monthsLeft", &T::months_left),
                  field("monthlyNeeded", &T::monthly_needed), field("overdue", &T::overdue),
                  field("hasMovements", &T::has_movements), field("accountId", &T::account_id),
                  field("accountName", &T::account_name), field("inflationAdjusted", &T::inflation_adjusted),
                  field("targetBase", &T::target_base), field("targetBaseMonth", &T::target_base_month),
                  field("reserveMonths", &T::reserve_months),
                  field("reserveMonthlyExpense", &T::reserve_monthly_expense));
  }
};

// Every goal command that changes or lists goals answers with this: the goals together with the
// activeSaved and activeTarget totals.
template <>
struct Describe<services::goals::GoalList> {
  using T = services::goals::GoalList;
  static constexpr auto describe() {
    return record("GoalList", field("goals", &T::goals), field("activeSaved", &T::active_saved),
                  field("activeTarget", &T::active_target));
  }
};

// One row of a goal's history, with the balance after that movement and the names of the accounts
// involved.
template <>
struct Describe<services::goals::GoalMovement> {
  using T = services::goals::GoalMovement;
  static constexpr auto describe() {
    return record("GoalMovement", field("id", &T::id), field("kind", &T::kind), field("amount", &T::amount),
                  field("date", &T::date), field("balanceAfter", &T::balance_after),
                  field("recordedAt", &T::recorded_at), field("fromAccountName", &T::from_account_name),
                  field("toAccountName", &T::to_account_name));
  }
};

namespace {

namespace goals = services::goals;
using goals::GoalList;

// The goal body always travels under "input", as in the other commands' arguments.
struct InputArgs {
  goals::GoalInput input;
  static constexpr auto describe() { return record("Args", field("input", &InputArgs::input)); }
};

// Editing needs the goal's id beside its new input.
struct IdInputArgs {
  std::string id;
  goals::GoalInput input;
  static constexpr auto describe() {
    return record("Args", field("id", &IdInputArgs::id), field("input", &IdInputArgs::input));
  }
};

// The id names the goal the money moves into or out of.
struct MovementArgs {
  std::string id;
  goals::GoalMovementInput input;
  static constexpr auto describe() {
    return record("Args", field("id", &MovementArgs::id), field("input", &MovementArgs::input));
  }
};

// Each command reads the local date when called and hands it to the service, so figures such as
// months left follow the clock. The mutating commands answer with the whole refreshed list, so the
// caller needs no second request.
GoalList list_goals(Ctx& ctx) { return goals::load_goal_list(ctx.db, dates::local_today()); }

// The service returns an optional value, so there may be no average to give; it is passed on as an
// optional integer in JSON.
json monthly_expense_average(Ctx& ctx) {
  return to_json_optional_integer(goals::monthly_expense_average_before(ctx.db, dates::local_today()));
}

GoalList create_goal(Ctx& ctx, InputArgs args) { return goals::create_goal(ctx.db, args.input, dates::local_today()); }

GoalList update_goal(Ctx& ctx, IdInputArgs args) {
  return goals::update_goal(ctx.db, args.id, args.input, dates::local_today());
}

GoalList archive_goal(Ctx& ctx, IdArgs args) { return goals::archive_goal(ctx.db, args.id, dates::local_today()); }

GoalList reactivate_goal(Ctx& ctx, IdArgs args) {
  return goals::reactivate_goal(ctx.db, args.id, dates::local_today());
}

GoalList delete_goal(Ctx& ctx, IdArgs args) { return goals::delete_goal(ctx.db, args.id, dates::local_today()); }

// Deposit and withdrawal share one service call and differ only in the MovementKind they pass.
GoalList deposit_goal(Ctx& ctx, MovementArgs args) {
  return goals::record_goal_movement(ctx.db, args.id, goals::MovementKind::Deposit, args.input, dates::local_today());
}

GoalList withdraw_goal(Ctx& ctx, MovementArgs args) {
  return goals::record_goal_movement(ctx.db, args.id, goals::MovementKind::Withdrawal, args.input,
                                     dates::local_today());
}

// History takes no date and answers with the movements themselves rather than the goal list.
std::vector<goals::GoalMovement> goal_history(Ctx& ctx, IdArgs args) { return goals::goal_history(ctx.db, args.id); }

// Binds each handler to its command name; delete_goal is the only one marked OwnerOnly::yes.
constexpr Command kGoalCommands[] = {
    command<list_goals>("list_goals"),
    command<monthly_expense_average>("monthly_expense_average"),
    command<create_goal>("create_goal"),
    command<update_goal>("update_goal"),
    command<archive_goal>("archive_goal"),
    command<reactivate_goal>("reactivate_goal"),
    command<delete_goal>("delete_goal", OwnerOnly::yes),
    command<deposit_goal>("deposit_goal"),
    command<withdraw_goal>("withdraw_goal"),
    command<goal_history>("goal_history"),
};

}  // namespace

// Hands out the table as a span over the static array, so callers see the commands without copying
// them.
std::span<const Command> goal_commands() { return kGoalCommands; }

}  // namespace valmora::commands
