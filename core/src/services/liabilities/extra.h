#pragma once
// Extra amortization of a SAC or Price liability: money paid beyond the installments, buying a
// shorter term (Term) or a smaller installment (Installment). Its effect on the schedule is
// computed without the database; applying it writes a `liability_amortizations` row (and an
// expense entry when the money left an account); only the most recent one can be undone.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"
#include "core/src/services/liabilities/list.h"
#include "core/src/services/liabilities/types.h"

namespace valmora::services::liabilities {

enum class ExtraMode { Term, Installment };

// The stored texts "term" and "installment".
[[nodiscard]] std::string_view to_text(ExtraMode mode);

// An extra amortization as amortize_liability receives it.
struct ExtraInput {
  std::int64_t amount = 0;
  std::string date;
  ExtraMode mode = ExtraMode::Term;
  std::optional<std::string> account_id;   // blank: no account entry
  std::optional<std::string> category_id;  // required with an account
};

// The remaining schedule before and after an extra payment.
struct ExtraSimulation {
  std::int64_t interest_before = 0;
  std::int64_t interest_after = 0;
  std::int64_t interest_saved = 0;
  std::int64_t installments_before = 0;
  std::int64_t installments_after = 0;
  std::int64_t payment_before = 0;
  std::int64_t payment_after = 0;
  std::optional<std::string> end_before;
  std::optional<std::string> end_after;
  std::int64_t new_total_installments = 0;  // paidInstallments + installmentsAfter; not answered
};

// The effect of paying `amount` more on `l` today. Throws AppError{InvalidInput}, checked in this
// order: no schedule kind, no total or rate, amount ≤ 0, amount reaching the balance ("o valor
// quita a dívida inteira: use Quitar"), nothing left to pay. Pure.
[[nodiscard]] ExtraSimulation extra_amortization_effect(const Liability& l, std::int64_t amount, ExtraMode mode,
                                                        dates::Date today);

// The effect for the liability `id` of the current family; writes nothing (archived ones too).
[[nodiscard]] ExtraSimulation simulate_extra_amortization(db::Db& db, std::string_view id, std::int64_t amount,
                                                          ExtraMode mode, std::string_view today);

// Applies an extra amortization in one transaction and answers the list for `today`.
LiabilityList amortize_liability(db::Db& db, std::string_view id, const ExtraInput& in, std::string_view today);

// Undoes the extra amortization `extra_id` (the liability's last active one entered): gives the
// amount back to the balance, restores the total of installments it found (at least the
// installments paid), cancels the row and its entry. Undoing every one, in the order the app
// allows, gives back the term the debt had before the first. Refused while the debt is archived
// ("esta dívida foi quitada; reative-a antes de desfazer a amortização" once settled), so that an
// archived debt never owes again.
LiabilityList undo_extra_amortization(db::Db& db, std::string_view extra_id, std::string_view today);

// The id of the liability's active extra amortization entered last (the last row written). Throws
// the database error of a query that found no row when there is none.
[[nodiscard]] std::string latest_active_extra(db::Db& db, std::string_view liability_id);

}  // namespace valmora::services::liabilities
