/*
 * Reads category rows into Category values and holds the checks that category writes share.
 * get_category and list_category_rows both decode rows through read_category_row, so the columns
 * of kGetCategory and kListCategories must follow its indices 0 to 7. check_parent_category builds
 * on get_category. check_category_name_free reads a whole sibling group and compares the names in
 * C++. Every check throws AppError on the first rule that fails and writes nothing.
 */
#include "core/src/services/categories/categories.h"

#include <fmt/format.h>

#include "core/src/services/common/family_scope.h"
#include "core/src/text/text.h"

namespace valmora::services::categories {
namespace {

constexpr auto kGetCategory = R"sql(
SELECT id, name, kind, parent_id, color, active, budget_rollover, tax_deductible
FROM categories WHERE family_id = ?1 AND id = ?2)sql";

constexpr auto kListCategories = R"sql(
SELECT id, name, kind, parent_id, color, active, budget_rollover, tax_deductible
FROM categories WHERE family_id = ?1
ORDER BY kind, name COLLATE NOCASE, id)sql";

// `parent_id IS ?3` is used rather than `=` so that a NULL bound for a main category matches rows
// whose parent_id is NULL; `= NULL` would match no row.
constexpr auto kGroupNames = R"sql(
SELECT id, name, active FROM categories
WHERE family_id = ?1 AND kind = ?2 AND parent_id IS ?3)sql";

// SQLite's extended result code of a unique-constraint failure.
constexpr int kSqliteConstraintUnique = 2067;

}  // namespace

std::string_view kind_text(CategoryKind kind) { return kind == CategoryKind::income ? "income" : "expense"; }

std::string_view kind_word(CategoryKind kind) { return kind == CategoryKind::income ? "receita" : "despesa"; }

std::string_view tax_deduction_text(TaxDeduction group) {
  return group == TaxDeduction::health ? "health" : "education";
}

// Any text other than exactly "income" falls back to expense, so a stored "Income" reads as
// expense.
CategoryKind read_kind(std::string_view stored) {
  return stored == "income" ? CategoryKind::income : CategoryKind::expense;
}

// Returns a copy of the matching palette entry; a difference in case, such as "Red", finds
// nothing.
std::optional<std::string> parse_category_color(std::string_view text) {
  for (const auto name : kCategoryColors) {
    if (name == text) return std::string(name);
  }
  return std::nullopt;
}

std::optional<TaxDeduction> parse_tax_deduction(std::string_view text) {
  if (text == "health") return TaxDeduction::health;
  if (text == "education") return TaxDeduction::education;
  return std::nullopt;
}

Category read_category_row(const db::Row& row) {
  Category c;
  c.id = row.text(0);
  c.name = row.text(1);
  c.kind = read_kind(row.text(2));
  c.parent_id = row.opt_text(3);
  if (const auto color = row.opt_text(4)) c.color = parse_category_color(*color);
  // A NULL column, or any value other than 1 such as 2, reads as false.
  c.active = !row.is_null(5) && row.int64(5) == 1;
  c.budget_rollover = !row.is_null(6) && row.int64(6) == 1;
  if (const auto group = row.opt_text(7)) c.tax_deductible = parse_tax_deduction(*group);
  return c;
}

Category get_category(db::Db& db, std::string_view family_id, std::string_view id) {
  auto found = db.query_one(kGetCategory, read_category_row, family_id, id);
  // query_one yields nothing both for an unknown id and for an id of another family, so both give
  // the same NotFound.
  if (!found) throw not_found("categoria não encontrada");
  return std::move(*found);
}

std::vector<Category> list_category_rows(db::Db& db) {
  const std::string family = current_family_id(db);
  std::vector<Category> out;
  db.query(kListCategories, [&](const db::Row& row) { out.push_back(read_category_row(row)); }, family);
  return out;
}

std::optional<std::string> check_category_color(const std::optional<std::string>& color) {
  if (!color) return std::nullopt;
  const std::string trimmed = text::trim(*color);
  if (trimmed.empty()) return std::nullopt;
  auto name = parse_category_color(trimmed);
  if (!name) throw invalid_input("cor inválida");
  return name;
}

Category check_parent_category(db::Db& db, std::string_view family_id, std::string_view parent_id,
                               CategoryKind kind) {
  std::optional<Category> parent;
  try {
    parent = get_category(db, family_id, parent_id);
  } catch (const AppError& e) {
    // Only the NotFound from get_category is reworded to name the main category; a database error
    // passes through unchanged.
    if (e.kind() == ErrorKind::NotFound) throw not_found("categoria principal não encontrada");
    throw;
  }
  // A parent that has a parent_id is itself a subcategory, and accepting it would make a third
  // level.
  if (parent->parent_id) {
    throw invalid_input(fmt::format("{} já é uma subcategoria; as subcategorias têm um nível só", parent->name));
  }
  if (parent->kind != kind) {
    throw invalid_input(
        fmt::format("a subcategoria precisa ser do mesmo tipo de {} ({})", parent->name, kind_word(parent->kind)));
  }
  if (!parent->active) throw invalid_input(fmt::format("{} está arquivada; reative-a antes", parent->name));
  return std::move(*parent);
}

void check_category_name_free(db::Db& db, std::string_view family_id, CategoryKind kind, const Category* parent,
                              std::string_view name, std::optional<std::string_view> skip_id) {
  struct Sibling {
    std::string id;
    std::string name;
    bool active;
  };
  std::vector<Sibling> group;
  // Binds NULL for a main category, so kGroupNames finds the other main categories of the same
  // kind.
  const std::optional<std::string> parent_id = parent ? std::optional<std::string>(parent->id) : std::nullopt;
  db.query(
      kGroupNames,
      [&](const db::Row& row) { group.push_back({row.text(0), row.text(1), !row.is_null(2) && row.int64(2) == 1}); },
      family_id, kind_text(kind), parent_id);
  // The names are compared here rather than in SQL because the comparison lower-cases beyond
  // ASCII, which SQLite's NOCASE does not. skip_id leaves out the row being renamed, so it can
  // keep its name or change only its case.
  for (const auto& sibling : group) {
    if (skip_id && sibling.id == *skip_id) continue;
    if (!text::same_name_ignoring_case(sibling.name, name)) continue;
    std::string message =
        parent ? fmt::format("{} já tem uma subcategoria chamada {}", parent->name, sibling.name)
               : fmt::format("já existe uma categoria de {} chamada {}", kind_word(kind), sibling.name);
    if (!sibling.active) message += " (arquivada); reative-a em vez de criar outra";
    throw invalid_input(message);
  }
}

// Only that extended code maps to the name message; any other failure, including another kind of
// constraint failure, is returned as it came.
AppError map_category_unique_error(const AppError& error) {
  if (error.kind() == ErrorKind::DbError && error.sqlite_code() == kSqliteConstraintUnique) {
    return invalid_input("já existe uma categoria com esse nome neste grupo");
  }
  return error;
}

}  // namespace valmora::services::categories
