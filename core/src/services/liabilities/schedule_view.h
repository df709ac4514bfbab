#pragma once
// The page of one liability: its installments already paid (from the payment history) followed
// by those still to come, what is still to be paid, the last due date and its extra
// amortizations, undone ones included. Reads only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/liabilities/extra.h"
#include "core/src/services/liabilities/types.h"

namespace valmora::services::liabilities {

// One extra amortization as the page shows it.
struct ExtraRow {
  std::string id;
  std::string date;
  std::int64_t amount = 0;
  ExtraMode mode = ExtraMode::Term;
  std::int64_t interest_saved = 0;
  std::optional<std::string> transaction_id;
  bool cancelled = false;
};

struct ScheduleView {
  std::vector<ScheduleRow> rows;  // paid rows, oldest payment first, then the remaining schedule
  std::int64_t future_interest = 0;
  std::int64_t future_total = 0;
  std::optional<std::string> end_date;  // due date of the last remaining row
  std::vector<ExtraRow> extras;         // last entered first: the first active one can be undone
};

// The view of the liability `id` of the current family on `today`. An archived liability has no
// remaining rows. Throws "a data de hoje é inválida" and NotFound "dívida não encontrada".
[[nodiscard]] ScheduleView liability_schedule(db::Db& db, std::string_view id, std::string_view today);

}  // namespace valmora::services::liabilities
