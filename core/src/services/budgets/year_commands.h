#pragma once
// The year page's changes to budgets: the twelve months of one category at once, and the copy of
// the previous year. Each answers the year view of the year it changed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/budgets/year_view.h"

namespace valmora::services::budgets {

// The answer of copy_previous_year_budgets.
struct BudgetYearCopy {
  std::uint32_t copied = 0;  // rows inserted
  BudgetYearView year;       // the year after the copy
};

// Sets the budgets of a main expense category for the twelve months of `year` (`amounts`,
// January first): a number keeps or creates the month's row with that amount (0 included), none
// removes the month's row. One transaction: any refusal leaves every month as it was. Throws
// AppError{InvalidInput}, before reading anything: "mês inválido"; "informe os 12 meses";
// "cada mês deve ficar entre R$ 0,00 e R$ 1 bilhão". Then the refusals of
// check_budget_category, and "a categoria {nome} está arquivada e não recebe orçamento novo" when
// an archived category would need a new row. A failing view is thrown while the change stays.
BudgetYearView set_year_budgets(db::Db& db, const std::string& category_id, std::int32_t year,
                                const std::vector<std::optional<std::int64_t>>& amounts, std::string_view today);

// Copies, in one transaction, the previous year's rows of active categories into `year` for the
// months where the category has no row yet (rows of 0 are copied as 0). Throws
// AppError{InvalidInput} "mês inválido" for a year outside 2000..2200 before reading anything.
BudgetYearCopy copy_previous_year_budgets(db::Db& db, std::int32_t year, std::string_view today);

}  // namespace valmora::services::budgets
