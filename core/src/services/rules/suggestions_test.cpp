// The suggestion values an import keeps for its whole run, and the letter test of rule patterns.
#include "core/src/services/rules/suggestions.h"

#include <gtest/gtest.h>

#include <string>

#include "core/src/db/test_support.h"
#include "core/src/services/categories/editing.h"
#include "core/src/services/family/family.h"
#include "core/src/services/rules/rules.h"

namespace valmora::services::rules {
namespace {

// Answers the empty id when no category has the name; the list from the last create holds all
// three categories.
std::string category_id(const std::vector<categories::Category>& list, std::string_view name) {
  for (const auto& c : list) {
    if (c.name == name) return c.id;
  }
  return {};
}

TEST(CategorySuggester, AnswersManyLinesFromMemory) {
  db::Db db = db::open_migrated_temp_db();
  const auto family = family::setup_family(db, "Casa", "Ana", std::nullopt);
  categories::create_category(db, {"Transporte", CategoryKind::expense, std::nullopt, std::nullopt});
  categories::create_category(db, {"Salário", CategoryKind::income, std::nullopt, std::nullopt});
  const auto list = categories::create_category(db, {"Mercado", CategoryKind::expense, std::nullopt, std::nullopt});
  const auto transporte = category_id(list, "Transporte");
  const auto mercado = category_id(list, "Mercado");
  const auto salario = category_id(list, "Salário");
  // Lower-case patterns still match upper-case bank lines, because both sides go through
  // normalize_text.
  create_rule(db, {"uber", CategoryKind::expense, transporte});
  create_rule(db, {"empresa", CategoryKind::income, salario});
  db.exec("INSERT INTO accounts (id, family_id, name, type, initial_balance_date) "
          "VALUES ('a1', ?1, 'Conta', 'checking', '2000-01-01')",
          family.id);
  // Dated today in local time so that it falls inside the twelve-month window the history reads.
  db.exec("INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, category_id) "
          "VALUES ('t1', ?1, 'expense', 'SUPERMERCADO BOM 12', 100, date('now', 'localtime'), 'a1', ?2)",
          family.id, mercado);

  // Loaded before the deletions, so the answers below can only come from memory.
  const auto suggester = CategorySuggester::load(db);
  // What the import reads once is kept: later changes to the database are not seen.
  db.exec("DELETE FROM category_rules");
  db.exec("DELETE FROM transactions");

  // The digits change on every line: the rule test ignores them as a substring, and the history
  // key drops them, so "Supermercado Bom 7" shares a key with "SUPERMERCADO BOM 12".
  for (int i = 0; i < 5000; ++i) {
    const auto line = std::to_string(i);
    const auto by_rule = suggester.suggest("UBER *TRIP " + line, CategoryKind::expense);
    ASSERT_TRUE(by_rule);
    EXPECT_EQ(by_rule->category_id, transporte);
    EXPECT_EQ(by_rule->source, SuggestionSource::rule);
    const auto by_history = suggester.suggest("Supermercado Bom " + line, CategoryKind::expense);
    ASSERT_TRUE(by_history);
    EXPECT_EQ(by_history->category_id, mercado);
    EXPECT_EQ(by_history->source, SuggestionSource::history);
  }
  // The kind separates the answers: the income rule does not answer an expense line, there is no
  // income history for the market, and a blank line matches neither source.
  EXPECT_EQ(suggester.suggest("PIX EMPRESA X", CategoryKind::income)->category_id, salario);
  EXPECT_FALSE(suggester.suggest("PIX EMPRESA X", CategoryKind::expense));
  EXPECT_FALSE(suggester.suggest("Supermercado Bom", CategoryKind::income));
  EXPECT_FALSE(suggester.suggest("  ", CategoryKind::expense));
}

TEST(SuggestRulePattern, HasLetter) {
  struct Case {
    std::string_view word;
    bool letter;
  };
  // "R$", "ª" and "1º" hold an alphabetic character, while "²³", "€10", "-" and the empty word
  // have none.
  constexpr Case cases[] = {{"abc", true},  {"12/03", false}, {"R$", true},     {"#9*", false}, {"ª", true},
                            {"1º", true},   {"²³", false},    {"€10", false},   {"ñ", true},    {"日本", true},
                            {"", false},    {"-", false},     {"x1", true},     {"Ä", true}};
  for (const auto& c : cases) EXPECT_EQ(has_letter(c.word), c.letter) << c.word;
}

}  // namespace
}  // namespace valmora::services::rules
