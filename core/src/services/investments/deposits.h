#pragma once
// Deposits (aplicações) and redemptions (resgates) of an investment and their undo. Each is one
// database transaction: the optional ledger entry, the investment's new amounts, the movement
// entry of the log and the index accrual commit together or not at all. For an indexed
// investment the effect on the current value is measured with the index accrual, so a movement
// dated in the past brings its interest with it. `today` is the computer's date.
#include <cstdint>
#include <optional>
#include <string>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"
#include "core/src/services/investments/movements.h"

namespace valmora::services::investments {

struct MovementInput {
  std::int64_t amount = 0;                 // centavos, 1..100000000000
  std::string date;                        // "YYYY-MM-DD", blanks around it trimmed
  std::optional<std::string> account_id;   // absent or blank: no account
  std::optional<std::string> quantity;     // units moved; absent, blank or zero: none
};

// Records a deposit or a redemption. Throws AppError{InvalidInput} or {NotFound} with the
// user's message (amount, date, archived investment, redemption above the value or the
// quantity held, the account's refusal, out-of-range results); nothing is written then.
void record_movement(db::Db& db, const std::string& family_id, const std::string& id, MovementKind kind,
                     const MovementInput& in, dates::Date today);

// Undoes a movement of the investment (archived ones too): reverses its amounts, cancels its
// ledger entry and writes the undo entry. NotFound "aplicação ou resgate não encontrado";
// InvalidInput "esta operação já foi desfeita" the second time.
void undo_movement(db::Db& db, const std::string& family_id, const std::string& id, std::int64_t movement_id,
                   dates::Date today);

}  // namespace valmora::services::investments
