#pragma once
// The changes of one month's budgets: set a main expense category's budget, remove it, and copy
// the month before into the month. Each answers the month view after its change.
#include <cstdint>
#include <optional>
#include <string>

#include "core/src/db/db.h"
#include "core/src/services/budgets/month_view.h"

namespace valmora::services::budgets {

// The answer of copy_previous_budgets.
struct BudgetMonthCopy {
  std::uint32_t copied = 0;  // rows inserted
  BudgetMonthView month;     // the month after the copy
};

// The id of the category's budget row of (year, month), or none.
[[nodiscard]] std::optional<std::string> find_budget_id(db::Db& db, const std::string& family_id,
                                                        const std::string& category_id, std::int32_t year,
                                                        std::uint32_t month);

// Sets the budget of a main expense category for the month (a row of 0 is kept like any other)
// in one transaction, then answers the month view. Throws AppError{InvalidInput}, before reading
// anything: "mês inválido"; "o valor orçado não pode ser negativo"; "o valor orçado pode ser no
// máximo R$ 1 bilhão". Then NotFound "categoria não encontrada" (also for another family's
// category); InvalidInput "{nome} não é uma categoria de despesa", "{nome} é uma subcategoria; o
// orçamento é da categoria principal e já inclui o gasto dela", and "a categoria {nome} está
// arquivada e não recebe orçamento novo" when an archived category has no row for the month yet.
// Refusals write nothing. A failing view is thrown while the change stays written.
BudgetMonthView set_budget(db::Db& db, std::int32_t year, std::uint32_t month, const std::string& category_id,
                           std::int64_t amount);

// Deletes the category's budget row of the month (one statement, final at once), then answers
// the month view. Throws AppError{InvalidInput} "mês inválido"; NotFound "esta categoria não tem
// orçamento neste mês" when no row was deleted (the category itself is not looked up).
BudgetMonthView remove_budget(db::Db& db, std::int32_t year, std::uint32_t month, const std::string& category_id);

// Copies, in one transaction, the month before's rows of active categories into the month for
// the categories without a row there (a row of 0 included); January copies from December of the
// year before. Throws AppError{InvalidInput} "mês inválido" before reading anything.
BudgetMonthCopy copy_previous_budgets(db::Db& db, std::int32_t year, std::uint32_t month);

}  // namespace valmora::services::budgets
