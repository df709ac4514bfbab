#pragma once
// Deposits into and withdrawals from a goal that keeps its own saved amount, each optionally
// booked in the ledger as a confirmed transfer between two accounts, and the goal's movement
// history. Every movement leaves one row in `audit_log` (entity "goal"); those rows are the
// history and make the goal impossible to delete.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"
#include "core/src/services/goals/goals.h"

namespace valmora::services::goals {

enum class MovementKind { Deposit, Withdrawal };

struct GoalMovementInput {
  std::int64_t amount = 0;
  std::string date;
  std::optional<std::string> from_account_id;  // blank means none
  std::optional<std::string> to_account_id;    // blank means none
};

// One movement of the history.
struct GoalMovement {
  std::int64_t id = 0;
  std::string kind;  // "deposit" or "withdraw"
  std::int64_t amount = 0;
  std::string date;
  std::int64_t balance_after = 0;
  std::string recorded_at;
  std::optional<std::string> from_account_name;
  std::optional<std::string> to_account_name;
};

// Records the movement and answers the goal list for `today`. The amount and the date are
// checked first; then, in one database transaction: the goal of the current family (NotFound
// "meta não encontrada"), active and keeping its own amount, the new saved amount (never below 0
// nor above money::kMoneyLimit), the transfer entry when both accounts are given (exactly one is
// refused), the goal's amount and the movement row. Any refusal writes nothing. The list is read
// after the commit: its failure is answered while the movement stays.
[[nodiscard]] GoalList record_goal_movement(db::Db& db, std::string_view goal_id, MovementKind kind,
                                            const GoalMovementInput& input, dates::Date today);

// The goal's movements, newest recording first. NotFound "meta não encontrada" for a goal that is
// not the current family's.
[[nodiscard]] std::vector<GoalMovement> goal_history(db::Db& db, std::string_view goal_id);

}  // namespace valmora::services::goals
