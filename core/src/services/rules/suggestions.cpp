/*
 * Suggests categories for entry descriptions from two in-memory sources. load_rule_matcher turns
 * the active rules into normalised patterns sorted longest first. build_category_history folds a
 * year of confirmed entries into one winning category per kind-prefixed description key.
 * CategorySuggester holds both for repeated use, while suggest_category rebuilds them for a single
 * call and then reads the category's name. The file also derives a default rule pattern from a
 * description and counts the audit-log updates that moved similar entries into a category.
 */
#include "core/src/services/rules/suggestions.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <map>

#include "core/src/services/common/family_scope.h"
#include "core/src/services/rules/rules.h"
#include "core/src/text/text.h"

namespace valmora::services::rules {
namespace {

// Grouped in the database: one row per distinct (description, type, category) of the window.
constexpr auto kHistoryGroups = R"sql(
SELECT t.description, t.type = 'income', t.category_id, MAX(t.date), COUNT(*)
FROM transactions t JOIN categories c ON c.id = t.category_id
WHERE t.family_id = ?1 AND t.status = 'confirmed' AND t.type IN ('income', 'expense') AND c.active = 1
  AND t.date >= date('now', 'localtime', '-12 months')
GROUP BY t.description, t.type, t.category_id)sql";

// Looked up by id alone, after a suggestion has already picked the category.
constexpr auto kCategoryName = R"sql(SELECT name FROM categories WHERE id = ?1)sql";

// The change-history rows of entry updates that moved an entry into the category.
constexpr auto kMovedInto = R"sql(
SELECT json_extract(payload, '$.new.description') FROM audit_log
WHERE entity = 'transactions' AND action = 'update'
  AND json_extract(payload, '$.new.category_id') = ?1
  AND json_extract(payload, '$.old.category_id') IS NOT ?1)sql";

// The prefix keeps the same text apart per kind: "uber trip" as income is stored under "i:uber
// trip".
std::string history_key(std::string_view key_text, bool income) {
  std::string key = income ? "i:" : "e:";
  key += key_text;
  return key;
}

// The words of a text split at Unicode white space.
std::vector<std::string_view> words_of(const std::string& collapsed) {
  // Splits at each ' ' byte; find gives npos for the last word, so substr takes the rest and the
  // loop ends, and an empty text yields no words.
  std::vector<std::string_view> out;
  std::string_view rest = collapsed;
  while (!rest.empty()) {
    const auto blank = rest.find(' ');
    out.push_back(rest.substr(0, blank));
    if (blank == std::string_view::npos) break;
    rest.remove_prefix(blank + 1);
  }
  return out;
}

}  // namespace

RuleMatcher load_rule_matcher(db::Db& db) {
  RuleMatcher matcher;
  for (auto& rule : list_rule_rows(db)) {
    // list_rule_rows keeps rules of archived categories, and they are dropped here so they never
    // suggest.
    if (!rule.category_active) continue;
    matcher.entries.push_back({text::normalize_text(rule.pattern), rule.kind, std::move(rule.category_id)});
  }
  // Longest first makes the more specific pattern win: with expense rules "uber" and "uber eats",
  // "UBER EATS 12" goes to the "uber eats" category; stable_sort keeps list order for equal
  // lengths.
  std::stable_sort(matcher.entries.begin(), matcher.entries.end(), [](const auto& a, const auto& b) {
    return text::count_chars(a.pattern) > text::count_chars(b.pattern);
  });
  return matcher;
}

std::optional<std::string> match_category_rule(const RuleMatcher& matcher, std::string_view description,
                                               CategoryKind kind) {
  const std::string normalized = text::normalize_text(description);
  for (const auto& entry : matcher.entries) {
    if (entry.kind != kind) continue;
    // A plain substring test on normalised text; the first hit in longest-first order decides.
    if (normalized.find(entry.pattern) != std::string::npos) return entry.category_id;
  }
  return std::nullopt;
}

CategoryHistory build_category_history(db::Db& db) {
  const std::string family = current_family_id(db);
  // count sums the grouped rows' counts; latest keeps the greatest MAX(date) seen, compared as
  // text.
  struct Tally {
    std::int64_t count = 0;
    std::string latest;
  };
  // Per key, per category; the ordered inner map makes the last tie-break the smaller id.
  std::unordered_map<std::string, std::map<std::string, Tally>> tallies;
  db.query(
      kHistoryGroups,
      [&](const db::Row& row) {
        // SQL groups by raw description, so raw texts with one key, such as "UBER *TRIP 1234" and
        // "Uber Trip 987", are merged here; a description made only of dropped characters has an
        // empty key and is skipped.
        const std::string key_text = text::normalize_description(row.text(0));
        if (key_text.empty()) return;
        // operator[] creates a zeroed tally the first time a key and category appear.
        Tally& tally = tallies[history_key(key_text, row.int64(1) != 0)][row.text(2)];
        tally.count += row.int64(4);
        std::string latest = row.text(3);
        if (latest > tally.latest) tally.latest = std::move(latest);
      },
      family);

  CategoryHistory history;
  history.categories.reserve(tallies.size());
  for (auto& [key, by_category] : tallies) {
    // Only strictly greater counts or dates replace the best, and the map iterates ids in
    // ascending order, so on a full tie between "a" and "b" the category "a" is kept.
    const std::pair<const std::string, Tally>* best = nullptr;
    for (const auto& candidate : by_category) {
      if (best == nullptr || candidate.second.count > best->second.count ||
          (candidate.second.count == best->second.count && candidate.second.latest > best->second.latest)) {
        best = &candidate;
      }
    }
    // Each inner map got at least one tally when it was created, so best is never null here.
    history.categories.emplace(key, best->first);
  }
  return history;
}

std::optional<std::string> lookup_history_category(const CategoryHistory& history, std::string_view description,
                                                   bool income) {
  const std::string key_text = text::normalize_description(description);
  if (key_text.empty()) return std::nullopt;
  const auto found = history.categories.find(history_key(key_text, income));
  if (found == history.categories.end()) return std::nullopt;
  return found->second;
}

// Two queries run now; the values are copies, so later database changes are not seen.
CategorySuggester CategorySuggester::load(db::Db& db) {
  CategorySuggester out;
  out.rules = load_rule_matcher(db);
  out.history = build_category_history(db);
  return out;
}

std::optional<SuggestedCategory> CategorySuggester::suggest(std::string_view description, CategoryKind kind) const {
  if (auto id = match_category_rule(rules, description, kind)) {
    return SuggestedCategory{std::move(*id), SuggestionSource::rule};
  }
  if (auto id = lookup_history_category(history, description, kind == CategoryKind::income)) {
    return SuggestedCategory{std::move(*id), SuggestionSource::history};
  }
  return std::nullopt;
}

std::string_view source_text(SuggestionSource source) {
  return source == SuggestionSource::rule ? "rule" : "history";
}

std::optional<CategorySuggestion> suggest_category(db::Db& db, std::string_view description, bool income) {
  // Checked before any read, so a blank description needs no family.
  if (text::is_blank(description)) return std::nullopt;
  const CategoryKind kind = income ? CategoryKind::income : CategoryKind::expense;
  std::optional<SuggestedCategory> found;
  // The history query runs only when no rule matched.
  if (auto id = match_category_rule(load_rule_matcher(db), description, kind)) {
    found = SuggestedCategory{std::move(*id), SuggestionSource::rule};
  } else if (auto from_history = lookup_history_category(build_category_history(db), description, income)) {
    found = SuggestedCategory{std::move(*from_history), SuggestionSource::history};
  }
  if (!found) return std::nullopt;
  // The row may be gone between reads; the suggestion is then dropped instead of answered without
  // a name.
  auto name = db.query_one(kCategoryName, [](const db::Row& row) { return row.text(0); }, found->category_id);
  if (!name) return std::nullopt;
  return CategorySuggestion{std::move(found->category_id), std::move(*name), found->source};
}

bool has_letter(std::string_view word) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(word.data());
  const auto length = static_cast<std::int32_t>(word.size());
  std::int32_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    // U8_NEXT advances i past one code point and yields a negative c for ill-formed bytes, which
    // passes neither test.
    U8_NEXT(bytes, i, length, c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    // Below U+00AA only ASCII letters count; from there ICU's Alphabetic property decides, so "ª"
    // and "º" count and "²" does not.
    if (c >= 0xAA && u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  }
  return false;
}

std::string suggest_rule_pattern(std::string_view description) {
  const std::string collapsed = text::collapse_whitespace(description);
  std::string out;
  int taken = 0;
  // Words without a letter are skipped, not counted: "R$ 50 PAGTO LUZ" gives "R$ PAGTO", because
  // "R$" holds a letter and "50" does not.
  for (const auto word : words_of(collapsed)) {
    if (!has_letter(word)) continue;
    if (taken > 0) out += ' ';
    out += word;
    if (++taken == 2) break;
  }
  return out;
}

std::int64_t recategorization_count(db::Db& db, std::string_view description, std::string_view category_id) {
  const std::string key = text::normalize_description(description);
  // An empty key would match every description that also has an empty key, so it answers 0 without
  // querying.
  if (key.empty()) return 0;
  std::int64_t count = 0;
  db.query(
      kMovedInto,
      [&](const db::Row& row) {
        // The payload may lack a new description, giving NULL; the comparison uses keys, so
        // descriptions differing only in digits count together.
        if (!row.is_null(0) && text::normalize_description(row.text(0)) == key) ++count;
      },
      category_id);
  return count;
}

}  // namespace valmora::services::rules
