/*
 * Writes budget rows for the year page and then rebuilds the year view. set_year_budgets validates
 * its inputs before opening a transaction, then walks the twelve months of one category, updating,
 * inserting or deleting each month's row. copy_previous_year_budgets reads every row to copy into
 * memory first and inserts them afterwards. Both commit before calling build_budget_year, so a
 * failure while building the view leaves the written rows in place.
 */
#include "core/src/services/budgets/year_commands.h"

#include <fmt/format.h>

#include "core/src/error/app_error.h"
#include "core/src/ids/uuid.h"
#include "core/src/services/budgets/month_commands.h"
#include "core/src/services/budgets/month_view.h"
#include "core/src/services/budgets/seasonal_items.h"
#include "core/src/services/common/family_scope.h"

namespace valmora::services::budgets {
namespace {

constexpr auto kUpdateBudget = R"sql(
UPDATE budgets SET amount = ?1, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?2)sql";

constexpr auto kInsertBudget = R"sql(
INSERT INTO budgets (id, family_id, category_id, year, month, amount) VALUES (?1, ?2, ?3, ?4, ?5, ?6))sql";

constexpr auto kDeleteBudget = R"sql(DELETE FROM budgets WHERE id = ?1)sql";

// Selects rows of year ?2 - 1 whose category is active and that have no row yet in year ?2 for the
// same category and month, so rows already in the target year are never overwritten.
constexpr auto kRowsToCopy = R"sql(
SELECT b.category_id, b.month, b.amount
FROM budgets b JOIN categories c ON c.id = b.category_id
WHERE b.family_id = ?1 AND b.year = ?2 - 1 AND c.active = 1
AND NOT EXISTS (SELECT 1 FROM budgets d WHERE d.family_id = b.family_id AND d.category_id = b.category_id
AND d.year = ?2 AND d.month = b.month))sql";

}  // namespace

BudgetYearView set_year_budgets(db::Db& db, const std::string& category_id, std::int32_t year,
                                const std::vector<std::optional<std::int64_t>>& amounts, std::string_view today) {
  if (!is_budget_year(year)) throw invalid_input(kInvalidMonthMessage);
  if (amounts.size() != 12) throw invalid_input("informe os 12 meses");
  for (const auto& amount : amounts) {
    if (amount && (*amount < 0 || *amount > kMaxBudgetAmount)) {
      throw invalid_input("cada mês deve ficar entre R$ 0,00 e R$ 1 bilhão");
    }
  }
  {
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    // check_budget_category throws for a subcategory or an unknown id, as the tests show; its
    // active flag matters below only when a month needs a new row.
    const BudgetCategory category = check_budget_category(db, family, category_id);
    for (std::uint32_t m = 1; m <= 12; ++m) {
      const auto& amount = amounts[m - 1];
      const auto id = find_budget_id(db, family, category_id, year, m);
      // There are three cases per month. An amount with a row updates it, even to the same amount;
      // an amount without a row inserts one; no amount with a row deletes it. No amount and no row
      // does nothing. For example, amounts[2] empty while a March row exists deletes March.
      if (amount && id) {
        db.exec(kUpdateBudget, *amount, *id);
      } else if (amount) {
        // An archived category can still have its existing rows updated or deleted. This throw
        // also undoes months already written earlier in the loop, because tx is never committed.
        if (!category.active) {
          throw invalid_input(
              fmt::format("a categoria {} está arquivada e não recebe orçamento novo", category.name));
        }
        db.exec(kInsertBudget, ids::new_id(), family, category_id, static_cast<std::int64_t>(year),
                static_cast<std::int64_t>(m), *amount);
      } else if (id) {
        db.exec(kDeleteBudget, *id);
      }
    }
    tx.commit();
  }
  // Runs after tx has gone out of scope, so a `today` that does not parse makes the view throw
  // while the change is already committed.
  return build_budget_year(db, year, today);
}

BudgetYearCopy copy_previous_year_budgets(db::Db& db, std::int32_t year, std::string_view today) {
  if (!is_budget_year(year)) throw invalid_input(kInvalidMonthMessage);
  BudgetYearCopy out;
  {
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    struct Row {
      std::string category_id;
      std::int64_t month;
      std::int64_t amount;
    };
    // The rows are collected first, so the inserts run only after the query has finished reading
    // budgets.
    std::vector<Row> rows;
    db.query(
        kRowsToCopy, [&](const db::Row& row) { rows.push_back(Row{row.text(0), row.int64(1), row.int64(2)}); },
        family, static_cast<std::int64_t>(year));
    for (const Row& row : rows) {
      db.exec(kInsertBudget, ids::new_id(), family, row.category_id, static_cast<std::int64_t>(year), row.month,
              row.amount);
    }
    tx.commit();
    // Every row the query returned was inserted, so this is also the number of inserts.
    out.copied = static_cast<std::uint32_t>(rows.size());
  }
  out.year = build_budget_year(db, year, today);
  return out;
}

}  // namespace valmora::services::budgets
