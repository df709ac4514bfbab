/*
 * Writes one month's budget rows for the current family, then answers the rebuilt month view.
 * set_budget checks its arguments before opening a transaction, reads the category scoped to the
 * family, and either updates the month's existing row or inserts a new one. copy_previous_budgets
 * reads the month before's eligible rows and inserts them in one transaction, while remove_budget
 * is a single delete. Each write is committed or final before build_budget_month runs, so an error
 * while building the view leaves the change written.
 */
#include "core/src/services/budgets/month_commands.h"

#include <fmt/format.h>

#include <vector>

#include "core/src/error/app_error.h"
#include "core/src/ids/uuid.h"
#include "core/src/services/common/family_scope.h"

namespace valmora::services::budgets {
namespace {

constexpr auto kFindBudget = R"sql(
SELECT id FROM budgets WHERE family_id = ?1 AND category_id = ?2 AND year = ?3 AND month = ?4)sql";

constexpr auto kReadCategory = R"sql(
SELECT name, kind, parent_id, active FROM categories WHERE id = ?1 AND family_id = ?2)sql";

constexpr auto kUpdateBudget = R"sql(
UPDATE budgets SET amount = ?1, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?2)sql";

constexpr auto kInsertBudget = R"sql(
INSERT INTO budgets (id, family_id, category_id, year, month, amount) VALUES (?1, ?2, ?3, ?4, ?5, ?6))sql";

constexpr auto kDeleteBudget = R"sql(
DELETE FROM budgets WHERE family_id = ?1 AND category_id = ?2 AND year = ?3 AND month = ?4)sql";

// Rows of the source month (?2, ?3) whose category is active and that have no row yet in the
// target month (?4, ?5). An existing target row, even one of 0, is never overwritten.
constexpr auto kRowsToCopy = R"sql(
SELECT b.category_id, b.amount
FROM budgets b JOIN categories c ON c.id = b.category_id
WHERE b.family_id = ?1 AND b.year = ?2 AND b.month = ?3
AND c.active = 1
AND NOT EXISTS (SELECT 1 FROM budgets d
WHERE d.family_id = b.family_id AND d.category_id = b.category_id
AND d.year = ?4 AND d.month = ?5))sql";

// Only the category fields that set_budget's checks need; has_parent is true for a subcategory.
struct StoredCategory {
  std::string name;
  std::string kind;
  bool has_parent = false;
  bool active = true;
};

}  // namespace

std::optional<std::string> find_budget_id(db::Db& db, const std::string& family_id, const std::string& category_id,
                                          std::int32_t year, std::uint32_t month) {
  // Year and month are widened to int64 for binding.
  return db.query_one(
      kFindBudget, [](const db::Row& row) { return row.text(0); }, family_id, category_id,
      static_cast<std::int64_t>(year), static_cast<std::int64_t>(month));
}

BudgetMonthView set_budget(db::Db& db, std::int32_t year, std::uint32_t month, const std::string& category_id,
                           std::int64_t amount) {
  // Argument checks run before any database read, so a bad month is reported even when the amount
  // is also bad.
  if (!is_budget_month(year, month)) throw invalid_input(kInvalidMonthMessage);
  if (amount < 0) throw invalid_input("o valor orçado não pode ser negativo");
  if (amount > kMaxBudgetAmount) throw invalid_input("o valor orçado pode ser no máximo R$ 1 bilhão");
  {
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    // The category is read with the family id, so another family's category is reported as not
    // found.
    const auto category = db.query_one(
        kReadCategory,
        [](const db::Row& row) {
          return StoredCategory{row.text(0), row.text(1), !row.is_null(2), row.int64(3) == 1};
        },
        category_id, family);
    if (!category) throw not_found("categoria não encontrada");
    if (category->kind != "expense") {
      throw invalid_input(fmt::format("{} não é uma categoria de despesa", category->name));
    }
    if (category->has_parent) {
      throw invalid_input(fmt::format(
          "{} é uma subcategoria; o orçamento é da categoria principal e já inclui o gasto dela", category->name));
    }
    // An existing row is updated even when the category is archived; only a new row is refused for
    // an archived category.
    if (const auto id = find_budget_id(db, family, category_id, year, month)) {
      db.exec(kUpdateBudget, amount, *id);
    } else if (!category->active) {
      throw invalid_input(
          fmt::format("a categoria {} está arquivada e não recebe orçamento novo", category->name));
    } else {
      db.exec(kInsertBudget, ids::new_id(), family, category_id, static_cast<std::int64_t>(year),
              static_cast<std::int64_t>(month), amount);
    }
    // Committed before the view is built, so any error from build_budget_month comes after the
    // write.
    tx.commit();
  }
  return build_budget_month(db, year, month);
}

BudgetMonthView remove_budget(db::Db& db, std::int32_t year, std::uint32_t month, const std::string& category_id) {
  if (!is_budget_month(year, month)) throw invalid_input(kInvalidMonthMessage);
  const std::string family = current_family_id(db);
  // A single DELETE whose changed-row count decides success. An unknown category, another family's
  // category and a month without a row all give the same not-found.
  if (db.exec(kDeleteBudget, family, category_id, static_cast<std::int64_t>(year),
              static_cast<std::int64_t>(month)) == 0) {
    throw not_found("esta categoria não tem orçamento neste mês");
  }
  return build_budget_month(db, year, month);
}

BudgetMonthCopy copy_previous_budgets(db::Db& db, std::int32_t year, std::uint32_t month) {
  if (!is_budget_month(year, month)) throw invalid_input(kInvalidMonthMessage);
  // Example: (2025, 1) copies from (2024, 12), and (2025, 3) copies from (2025, 2).
  const std::int32_t source_year = month == 1 ? year - 1 : year;
  const std::uint32_t source_month = month == 1 ? 12 : month - 1;
  BudgetMonthCopy out;
  {
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    struct Row {
      std::string category_id;
      std::int64_t amount;
    };
    std::vector<Row> rows;
    // All source rows are gathered before the first insert, so no insert runs while the query is
    // still being read.
    db.query(
        kRowsToCopy, [&](const db::Row& row) { rows.push_back(Row{row.text(0), row.int64(1)}); }, family,
        static_cast<std::int64_t>(source_year), static_cast<std::int64_t>(source_month),
        static_cast<std::int64_t>(year), static_cast<std::int64_t>(month));
    for (const Row& row : rows) {
      db.exec(kInsertBudget, ids::new_id(), family, row.category_id, static_cast<std::int64_t>(year),
              static_cast<std::int64_t>(month), row.amount);
    }
    tx.commit();
    // Counts only inserted rows; rows the query skipped are not included.
    out.copied = static_cast<std::uint32_t>(rows.size());
  }
  out.month = build_budget_month(db, year, month);
  return out;
}

}  // namespace valmora::services::budgets
