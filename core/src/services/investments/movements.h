#pragma once
// The deposits and redemptions of investments, kept as rows of the change history (`audit_log`,
// entity "investment", actions "deposit" and "redeem"), and their undo rows (action "undo",
// payload {"movementId": id}). A movement is undone when an undo row of the same investment
// names its id; undone movements stay listed but count nowhere. Rows are never changed or
// deleted. Writers run inside the caller's transaction.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"

namespace valmora::services::investments {

enum class MovementKind { deposit, redeem };

// What a movement entry records. The three optional members are left out of the stored
// payload when absent (never stored as null).
struct MovementEntry {
  std::string investment_id;
  MovementKind kind = MovementKind::deposit;
  std::int64_t amount = 0;                   // as typed, centavos
  std::string date;                          // "YYYY-MM-DD"
  std::int64_t invested_delta = 0;           // change made to invested_amount
  std::int64_t current_delta = 0;            // change made to current_value
  std::optional<std::string> account_id;     // the account the money went through
  std::optional<std::string> transaction_id; // its ledger entry, exactly when account_id is set
  std::optional<std::int64_t> quantity_delta_e8;
};

// Writes the movement entry and answers its id.
std::int64_t insert_movement_entry(db::Db& db, const MovementEntry& entry);

// Writes the undo entry of the movement `movement_id` of that investment and answers its id.
std::int64_t insert_undo_entry(db::Db& db, const std::string& investment_id, std::int64_t movement_id);

// One movement as listed.
struct InvestmentMovement {
  std::int64_t id = 0;
  MovementKind kind = MovementKind::deposit;
  std::int64_t amount = 0;
  std::string date;
  std::int64_t invested_delta = 0;
  std::optional<std::int64_t> quantity_delta_e8;
  std::optional<std::string> account_id;
  std::optional<std::string> account_name;  // absent when the account no longer exists
  std::optional<std::string> transaction_id;
  bool undone = false;
};

// The movements of the family's investment (archived ones included), newest first, undone ones
// with `undone` set. Throws AppError{NotFound} "investimento não encontrado" for an id that is
// not the family's, and AppError{DbError} for an entry whose amount, invested delta or date
// cannot be read.
[[nodiscard]] std::vector<InvestmentMovement> list_movements(db::Db& db, const std::string& family_id,
                                                             const std::string& investment_id);

// The invested amount before any movement: the stored invested_amount minus the invested deltas
// of the movements that are not undone. Throws AppError{DbError} "Query returned no rows" when
// the row is missing, and list_movements' NotFound for another family's investment.
[[nodiscard]] std::int64_t invested_at_application(db::Db& db, const std::string& family_id,
                                                   const std::string& investment_id);

// A movement as the index accrual sees it: + amount for a deposit, − amount for a redemption.
struct IndexFlow {
  dates::Date date;
  std::int64_t amount = 0;
  bool operator==(const IndexFlow&) const = default;
};

// The not-undone movements of the investment logged after `after_id`, oldest entry first.
// Entries without a real date or without an amount are skipped, never an error.
[[nodiscard]] std::vector<IndexFlow> movement_flows_since(db::Db& db, const std::string& investment_id,
                                                          std::int64_t after_id);

// The current-value change recorded in the entry; absent when it has none. Throws
// AppError{DbError} "Query returned no rows" when there is no such entry.
[[nodiscard]] std::optional<std::int64_t> movement_current_delta(db::Db& db, std::int64_t entry_id);

// The newest id of the whole change history, 0 when it is empty.
[[nodiscard]] std::int64_t last_audit_log_id(db::Db& db);

}  // namespace valmora::services::investments
