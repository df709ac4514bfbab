#pragma once
// Category suggestions for an entry's description: first from the family's categorisation
// rules, then from the categories the family gave to entries with the same description during
// the last twelve months.
//
// The rule matcher and the category history are plain values owned by the caller, built with
// one query each and then answered from memory, so a caller with many descriptions (the import
// of a bank statement) builds them once:
//
//   const auto suggester = CategorySuggester::load(db);          // two queries
//   for (const auto& line : lines) {
//     const auto found = suggester.suggest(line.description, line.kind);  // no query
//   }
//
// Rules compare texts through normalize_text; the history through normalize_description
// (digits, "#" and "*" dropped as well), so "UBER *TRIP 1234" and "Uber Trip 987" share a key.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/categories/categories.h"

namespace valmora::services::rules {

using categories::CategoryKind;

// The rules whose category is active, each pattern after normalize_text, longest pattern
// first; patterns of equal length keep the order of list_rule_rows.
struct RuleMatcher {
  struct Entry {
    std::string pattern;
    CategoryKind kind = CategoryKind::expense;
    std::string category_id;
  };
  std::vector<Entry> entries;
};

// For each {normalize_description of a description, is income}: the category chosen from the
// confirmed entries of the last twelve months.
struct CategoryHistory {
  // The key text with the kind in front ("i:" or "e:"), so that one hash lookup answers.
  std::unordered_map<std::string, std::string> categories;
};

// Reads the family's rules once. NotFound "a família ainda não foi criada".
[[nodiscard]] RuleMatcher load_rule_matcher(db::Db& db);
// The category of the first rule of `kind` whose pattern occurs in the normalised description
// (a plain substring test, not bound to words), or none. Reads no database.
[[nodiscard]] std::optional<std::string> match_category_rule(const RuleMatcher& matcher, std::string_view description,
                                                             CategoryKind kind);

// Reads the family's confirmed incomes and expenses in an active category dated from the local
// date twelve months back (the database's own month arithmetic) on, grouped in the database.
// Per key the category with most entries wins; equal counts go to the later latest date, then
// to the smaller category id. NotFound "a família ainda não foi criada".
[[nodiscard]] CategoryHistory build_category_history(db::Db& db);
// The category of the description's key, or none (also for a description with an empty key).
[[nodiscard]] std::optional<std::string> lookup_history_category(const CategoryHistory& history,
                                                                 std::string_view description, bool income);

enum class SuggestionSource { rule, history };

// A suggested category id and where it came from.
struct SuggestedCategory {
  std::string category_id;
  SuggestionSource source = SuggestionSource::rule;
};

// The matcher and the history together, for a caller with many descriptions.
struct CategorySuggester {
  RuleMatcher rules;
  CategoryHistory history;

  // Both loaded now (two queries). NotFound "a família ainda não foi criada".
  [[nodiscard]] static CategorySuggester load(db::Db& db);
  // The matching rule's category, else the history's, else none. Reads no database.
  [[nodiscard]] std::optional<SuggestedCategory> suggest(std::string_view description, CategoryKind kind) const;
};

// The answer of suggest_category.
struct CategorySuggestion {
  std::string category_id;
  std::string name;
  SuggestionSource source = SuggestionSource::rule;
};

// "rule" / "history".
[[nodiscard]] std::string_view source_text(SuggestionSource source);

// One suggestion for a new entry: none for a blank description (nothing is read then); the
// rules first, and the history only when no rule matched; none when the suggested category's
// row is gone. NotFound "a família ainda não foi criada" for a description that is not blank.
[[nodiscard]] std::optional<CategorySuggestion> suggest_category(db::Db& db, std::string_view description,
                                                                 bool income);

// True when the word holds an ASCII letter or a character from U+00AA on with the Unicode
// Alphabetic property.
[[nodiscard]] bool has_letter(std::string_view word);

// The piece of text for a new rule: the first two words of the description that hold a letter,
// copied as typed and joined by one blank ("12/03 PIX Maria Silva" → "PIX Maria"); the empty
// text when no word holds a letter.
[[nodiscard]] std::string suggest_rule_pattern(std::string_view description);

// How many recorded updates of entries moved an entry whose description has the same
// normalize_description key into `category_id` from another category or from none. 0 for a
// description with an empty key, without reading the database.
[[nodiscard]] std::int64_t recategorization_count(db::Db& db, std::string_view description,
                                                  std::string_view category_id);

}  // namespace valmora::services::rules
