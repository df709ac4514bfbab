#pragma once
// Categorisation rules: an income or expense whose description contains a piece of text belongs
// to a category. The family's rules are listed, created, changed and deleted here; every change
// answers the family's whole rule list. The rules are the first source of the category
// suggestions (suggestions.h), which load them through list_rule_rows.
// Each operation throws AppError with the first failing rule's message; a failed change writes
// nothing (each change is one statement).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/error/app_error.h"
#include "core/src/services/categories/categories.h"

namespace valmora::services::rules {

using categories::CategoryKind;

// Most characters of a rule's piece of text.
inline constexpr std::size_t kMaxPatternChars = 60;

// A rule as typed.
struct RuleInput {
  std::string pattern;
  CategoryKind kind = CategoryKind::expense;
  std::string category_id;  // surrounding white space is ignored
};

// A rule as the interface sees it, with its category's current name and state.
struct CategoryRule {
  std::string id;
  std::string pattern;
  CategoryKind kind = CategoryKind::expense;
  std::string category_id;
  std::string category_name;
  bool category_active = true;
};

// The current family's rules (also those whose category is archived), income rules first, then
// by pattern under SQLite's NOCASE, then by id. NotFound "a família ainda não foi criada".
[[nodiscard]] std::vector<CategoryRule> list_rule_rows(db::Db& db);

// The cleaned pattern of `input` (white space collapsed, case and accents kept), checked in this
// order: not empty ("informe o trecho da descrição"), at most 60 characters, a category given
// ("escolha a categoria"), and the category usable for the kind (the ledger's category check:
// it may stay archived only when it is `current_category`).
[[nodiscard]] std::string check_rule_input(db::Db& db, std::string_view family_id, const RuleInput& input,
                                           std::optional<std::string_view> current_category);

// AppError{InvalidInput} "já existe uma regra para \"{stored pattern}\"" when another rule of the
// kind (other than `leave_out`) has the same pattern after normalize_text.
void check_rule_pattern_free(db::Db& db, CategoryKind kind, std::string_view pattern,
                             std::optional<std::string_view> leave_out);

// The duplicate message for a refusal of the unique pattern index; `error` itself otherwise.
[[nodiscard]] AppError map_rule_unique_error(const AppError& error, std::string_view pattern);

std::vector<CategoryRule> create_rule(db::Db& db, const RuleInput& input);
// NotFound "regra não encontrada" before any check of the input.
std::vector<CategoryRule> update_rule(db::Db& db, const std::string& id, const RuleInput& input);
// NotFound "regra não encontrada" when the family has no such rule.
std::vector<CategoryRule> delete_rule(db::Db& db, const std::string& id);

}  // namespace valmora::services::rules
