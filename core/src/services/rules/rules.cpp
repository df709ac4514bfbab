/*
 * Validates, stores and lists the current family's categorisation rules. Each entry point first
 * resolves the family through current_family_id. Create and update then run check_rule_input and
 * the in-memory duplicate scan of check_rule_pattern_free, do one write through write_rule, and
 * answer the fresh list from list_rule_rows. A duplicate is therefore refused twice: once by the
 * normalised comparison before writing, and once by turning the database's unique-index refusal
 * into the same message.
 */
#include "core/src/services/rules/rules.h"

#include <fmt/format.h>

#include "core/src/ids/uuid.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/transactions/validation.h"
#include "core/src/text/text.h"

namespace valmora::services::rules {
namespace {

// The inner join supplies the category's current name and active flag, so a rule whose category
// row is missing is not listed.
constexpr auto kListRules = R"sql(
SELECT r.id, r.pattern, r.kind, r.category_id, c.name, c.active
FROM category_rules r JOIN categories c ON c.id = r.category_id
WHERE r.family_id = ?1
ORDER BY r.kind DESC, r.pattern COLLATE NOCASE, r.id)sql";

constexpr auto kInsertRule = R"sql(
INSERT INTO category_rules (id, family_id, pattern, kind, category_id) VALUES (?1, ?2, ?3, ?4, ?5))sql";

constexpr auto kRuleCategory = R"sql(SELECT category_id FROM category_rules WHERE id = ?1 AND family_id = ?2)sql";

constexpr auto kUpdateRule = R"sql(
UPDATE category_rules SET pattern = ?1, kind = ?2, category_id = ?3,
                          updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?4 AND family_id = ?5)sql";

constexpr auto kDeleteRule = R"sql(DELETE FROM category_rules WHERE id = ?1 AND family_id = ?2)sql";

// SQLite's extended result code of a unique-constraint failure.
constexpr int kSqliteConstraintUnique = 2067;

// Maps the rule kind onto the ledger's entry type so that check_category_kind applies the same
// category rules as for entries; any kind other than income counts as expense.
transactions::TransactionType entry_type(CategoryKind kind) {
  return kind == CategoryKind::income ? transactions::TransactionType::Income
                                      : transactions::TransactionType::Expense;
}

// Runs a write that the unique pattern index may refuse, reporting that refusal in words.
template <class... A>
void write_rule(db::Db& db, std::string_view pattern, std::string_view sql, const A&... args) {
  // Any AppError is caught, but map_rule_unique_error gives back the error itself unless it is the
  // unique-index refusal, so other failures reach the caller unchanged.
  try {
    db.exec(sql, args...);
  } catch (const AppError& e) {
    throw map_rule_unique_error(e, pattern);
  }
}

}  // namespace

std::vector<CategoryRule> list_rule_rows(db::Db& db) {
  const std::string family = current_family_id(db);
  std::vector<CategoryRule> out;
  db.query(
      kListRules,
      [&](const db::Row& row) {
        // Columns are read in SELECT order; column 5 holds the active flag as an integer, and any
        // non-zero value means active.
        out.push_back(CategoryRule{row.text(0), row.text(1), categories::read_kind(row.text(2)), row.text(3),
                                   row.text(4), row.int64(5) != 0});
      },
      family);
  return out;
}

std::string check_rule_input(db::Db& db, std::string_view family_id, const RuleInput& input,
                             std::optional<std::string_view> current_category) {
  // Collapsing comes before the empty check, so a pattern of only blanks is refused; the collapsed
  // text is both what gets stored and what the character limit counts.
  std::string pattern = text::collapse_whitespace(input.pattern);
  if (pattern.empty()) throw invalid_input("informe o trecho da descrição");
  if (text::count_chars(pattern) > kMaxPatternChars) {
    throw invalid_input(fmt::format("o trecho pode ter no máximo {} caracteres", kMaxPatternChars));
  }
  // Create and update trim the category id again when writing, so the stored id is the one checked
  // here.
  const std::string category = text::trim(input.category_id);
  if (category.empty()) throw invalid_input("escolha a categoria");
  transactions::check_category_kind(db, family_id, category, entry_type(input.kind), current_category);
  return pattern;
}

void check_rule_pattern_free(db::Db& db, CategoryKind kind, std::string_view pattern,
                             std::optional<std::string_view> leave_out) {
  // Normalising happens in C++, so the whole list is scanned instead of asking SQL; "Uber" and a
  // stored "uber" collide because normalize_text folds case.
  const std::string key = text::normalize_text(pattern);
  for (const auto& rule : list_rule_rows(db)) {
    // Rules of the other kind may share a pattern, and leave_out skips the rule being updated so
    // that saving it unchanged is not a duplicate.
    if (rule.kind != kind || (leave_out && rule.id == *leave_out)) continue;
    if (text::normalize_text(rule.pattern) == key) {
      throw invalid_input(fmt::format("já existe uma regra para \"{}\"", rule.pattern));
    }
  }
}

AppError map_rule_unique_error(const AppError& error, std::string_view pattern) {
  // Only this exact extended code is mapped; other database failures, such as other constraint
  // kinds, pass through.
  if (error.kind() == ErrorKind::DbError && error.sqlite_code() == kSqliteConstraintUnique) {
    return invalid_input(fmt::format("já existe uma regra para \"{}\"", pattern));
  }
  return error;
}

std::vector<CategoryRule> create_rule(db::Db& db, const RuleInput& input) {
  const std::string family = current_family_id(db);
  const std::string pattern = check_rule_input(db, family, input, std::nullopt);
  check_rule_pattern_free(db, input.kind, pattern, std::nullopt);
  // Arguments follow ?1 to ?5 of kInsertRule: a fresh UUIDv7 id, the family, the cleaned pattern,
  // the kind as text and the trimmed category.
  write_rule(db, pattern, kInsertRule, ids::new_uuid_v7(), family, pattern, categories::kind_text(input.kind),
             text::trim(input.category_id));
  return list_rule_rows(db);
}

std::vector<CategoryRule> update_rule(db::Db& db, const std::string& id, const RuleInput& input) {
  const std::string family = current_family_id(db);
  // The lookup is scoped by family, so another family's rule reports not found; its stored
  // category lets an archived current category stay allowed.
  const auto current = db.query_one(kRuleCategory, [](const db::Row& row) { return row.text(0); }, id, family);
  if (!current) throw not_found("regra não encontrada");
  const std::string pattern = check_rule_input(db, family, input, *current);
  check_rule_pattern_free(db, input.kind, pattern, id);
  // Argument order follows kUpdateRule, where the new values come first and id and family are ?4
  // and ?5.
  write_rule(db, pattern, kUpdateRule, pattern, categories::kind_text(input.kind), text::trim(input.category_id), id,
             family);
  return list_rule_rows(db);
}

std::vector<CategoryRule> delete_rule(db::Db& db, const std::string& id) {
  const std::string family = current_family_id(db);
  // exec answers the count of affected rows, and zero means this family has no rule with the id.
  if (db.exec(kDeleteRule, id, family) == 0) throw not_found("regra não encontrada");
  return list_rule_rows(db);
}

}  // namespace valmora::services::rules
