#pragma once
// Late fees: the fine and interest charged for an invoice paid after its due date (or still
// unpaid after it), booked as one card expense of one installment in the first unpaid invoice
// after the late one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/db/db.h"
#include "core/src/services/cards/summaries.h"

namespace valmora::services::cards {

struct LateFeesInput {
  std::optional<std::int64_t> fine;
  std::optional<std::int64_t> interest;
  std::string category_id;
  std::string date;
};

// Books "Multa e juros de atraso — fatura MM/YYYY" for the family's late invoice, synchronises
// the card and answers its detail. Refused for an invoice that is not late ("multa e juros de
// atraso só existem para fatura paga depois do vencimento (dd/mm/yyyy)"), a zero total ("informe
// o valor da multa ou dos juros"), a missing or unusable category, or a bad date.
CardDetail charge_late_fees(db::Db& db, std::string_view invoice_id, const LateFeesInput& input,
                            std::string_view today);

}  // namespace valmora::services::cards
