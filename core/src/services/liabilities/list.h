#pragma once
// The liability list and the commands that create, edit, archive, reactivate and delete a
// liability. Every operation answers the refreshed list for the interface's `today`; when it
// throws, nothing was written, unless the comment says the change was already committed.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"
#include "core/src/services/liabilities/records.h"
#include "core/src/services/liabilities/types.h"

namespace valmora::services::liabilities {

// Every liability of the current family, active first, then by name ignoring case, then by id,
// with its computed fields; the checked sum of the active balances.
struct LiabilityList {
  std::vector<Liability> liabilities;
  std::int64_t active_total_balance = 0;
};

// The list as seen on `today`. Throws "a data de hoje é inválida", NotFound without a family,
// "soma monetária excedeu o limite" on overflow.
[[nodiscard]] LiabilityList load_liabilities(db::Db& db, std::string_view today);

// Fills progress, next due date and next installment of `l` for the date `today`.
void fill_liability_fields(Liability& l, dates::Date today);

// The commands. The date is read first; create and update run in one transaction. A failure
// while building the answer comes after the commit.
LiabilityList create_liability(db::Db& db, const LiabilityInput& in, std::string_view today);
LiabilityList update_liability(db::Db& db, std::string_view id, const LiabilityInput& in, std::string_view today);
LiabilityList archive_liability(db::Db& db, std::string_view id, std::string_view today);
LiabilityList reactivate_liability(db::Db& db, std::string_view id, std::string_view today);
// The owner check belongs to the caller. A liability with extra-amortization rows, active or
// undone, is refused with AppError{InvalidInput} telling to archive it instead.
LiabilityList delete_liability(db::Db& db, std::string_view id, std::string_view today);

}  // namespace valmora::services::liabilities
