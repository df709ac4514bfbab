#pragma once
// The family's categories: the category record, the way a stored row is read, the list order,
// and the checks that the category operations and the default set share. A category tree has
// two levels: main categories, and subcategories under one main category of the same kind.
//
// Other services read `categories` with statements of their own (the ledger's kind check, the
// budgets' rollover, the reports' names and the tax report's deduction group); the functions
// here are for whoever needs one category or the family's whole list as the interface sees it.
// Every function only reads; each throws AppError with the first failing rule's message.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/error/app_error.h"

namespace valmora::services::categories {

enum class CategoryKind { income, expense };
enum class TaxDeduction { health, education };

// The nine colour names, in palette order. A colour matches only byte for byte.
inline constexpr std::array<std::string_view, 9> kCategoryColors = {
    "slate", "red", "orange", "amber", "green", "teal", "blue", "violet", "pink"};

// The label of a category name in the name messages ("informe o nome da categoria").
inline constexpr std::string_view kCategoryNameLabel = "da categoria";

// One category as the services hand it around and the interface receives it.
struct Category {
  std::string id;
  std::string name;
  CategoryKind kind = CategoryKind::expense;
  std::optional<std::string> parent_id;  // the main category; none for a main category
  std::optional<std::string> color;      // always a palette name when present
  bool active = true;
  bool budget_rollover = false;
  std::optional<TaxDeduction> tax_deductible;
};

// "income" / "expense": the texts of the database and of JSON.
[[nodiscard]] std::string_view kind_text(CategoryKind kind);
// "receita" / "despesa": the words of the messages.
[[nodiscard]] std::string_view kind_word(CategoryKind kind);
// "health" / "education".
[[nodiscard]] std::string_view tax_deduction_text(TaxDeduction group);

// A stored kind: exactly "income" is income, any other text expense.
[[nodiscard]] CategoryKind read_kind(std::string_view stored);
// The palette name equal byte for byte to `text`, or none.
[[nodiscard]] std::optional<std::string> parse_category_color(std::string_view text);
// Exactly "health" or "education", or none.
[[nodiscard]] std::optional<TaxDeduction> parse_tax_deduction(std::string_view text);

// The columns a category is read from, in this order, for statements that read categories.
inline constexpr std::string_view kCategoryColumns =
    "id, name, kind, parent_id, color, active, budget_rollover, tax_deductible";
// A row of those columns as a Category: a colour outside the palette and an unknown deduction
// group read as none; `active` and `budget_rollover` are true only for 1.
[[nodiscard]] Category read_category_row(const db::Row& row);

// The category `id` of `family_id`, archived ones included. AppError{NotFound} "categoria não
// encontrada" when the family has no such category.
[[nodiscard]] Category get_category(db::Db& db, std::string_view family_id, std::string_view id);

// Every category of the current family, archived ones included, as one flat list ordered by
// kind (expense before income), then name under SQLite's NOCASE, then id. AppError{NotFound}
// "a família ainda não foi criada" when no family exists.
[[nodiscard]] std::vector<Category> list_category_rows(db::Db& db);

// The colour to store: none for an absent or blank text; the trimmed text when it is a palette
// name; otherwise AppError{InvalidInput} "cor inválida".
[[nodiscard]] std::optional<std::string> check_category_color(const std::optional<std::string>& color);

// The main category of a new subcategory of `kind`, checked in this order: it exists in the
// family (NotFound "categoria principal não encontrada"), it is itself a main category, it has
// `kind`, it is active.
[[nodiscard]] Category check_parent_category(db::Db& db, std::string_view family_id, std::string_view parent_id,
                                             CategoryKind kind);

// Passes when no category of the group (family, kind, main category) other than `skip_id` has
// `name` ignoring letter case (full Unicode lower-casing, no accent folding), archived ones
// included. Otherwise AppError{InvalidInput} naming the stored name, e.g. "já existe uma
// categoria de despesa chamada Água (arquivada); reative-a em vez de criar outra".
void check_category_name_free(db::Db& db, std::string_view family_id, CategoryKind kind, const Category* parent,
                              std::string_view name, std::optional<std::string_view> skip_id);

// The refusal of the unique name index ("já existe uma categoria com esse nome neste grupo") for a
// unique-constraint failure; `error` itself for anything else. Callers throw the result.
[[nodiscard]] AppError map_category_unique_error(const AppError& error);

}  // namespace valmora::services::categories
