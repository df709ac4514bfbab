/*
 * Runs the fixed read statements for entries and turns their rows into TransactionView values. All
 * statements share one column list and one set of joins, joined into single texts at compile time.
 * Each reader goes through read_views. That function maps each row by column position, then fills
 * in splits and tags with one batched query each, keyed by the views' ids. load_transactions picks
 * between the plain search and the trigram-narrowed search, depending on whether search_phrase
 * yields a phrase. Both searches bind the same 22 parameters in the same order, and the indexed
 * one adds ?23.
 */
#include "core/src/services/transactions/queries.h"

#include <array>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "core/src/db/speed_script.h"
#include "core/src/services/accounts/accounts.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/transactions/validation.h"

namespace valmora::services::transactions {
namespace {

// Kept as macros so that each reader's statement is one literal made at compile time.
#define VALMORA_TRANSACTION_VIEW_COLUMNS                                                             \
  "SELECT t.id, t.type, t.description, t.amount, t.date, t.status,\n"                              \
  "       t.account_id, a.name, t.destination_account_id, d.name,\n"                               \
  "       t.category_id, c.name, t.responsible_user_id, ru.name, t.notes,\n"                       \
  "       cc.id, cc.name,\n"                                                                        \
  "       CASE WHEN cc.id IS NOT NULL THEN\n"                                                       \
  "         (SELECT MAX(i.total_installments) FROM installments i WHERE i.transaction_id = t.id)\n" \
  "       END,\n"                                                                                   \
  "       t.investment_id, inv.name, t.reconciled_at IS NOT NULL, t.project_id, p.name,\n"          \
  "       (SELECT COUNT(*) FROM attachments att WHERE att.transaction_id = t.id),\n"                \
  "       EXISTS (SELECT 1 FROM transaction_shares sh WHERE sh.transaction_id = t.id),\n"           \
  "       t.boleto_code, t.created_by, cb.name, t.created_at, ub.name, t.updated_at\n"

// The names joined to each entry row `t`.
#define VALMORA_TRANSACTION_VIEW_JOINS                                                               \
  "LEFT JOIN accounts a ON a.id = t.account_id\n"                                                   \
  "LEFT JOIN accounts d ON d.id = t.destination_account_id\n"                                       \
  "LEFT JOIN categories c ON c.id = t.category_id\n"                                                \
  "LEFT JOIN users ru ON ru.id = t.responsible_user_id\n"                                           \
  "LEFT JOIN credit_cards cc ON cc.id = t.credit_card_id AND t.type = 'expense'\n"                  \
  "LEFT JOIN investments inv ON inv.id = t.investment_id\n"                                         \
  "LEFT JOIN projects p ON p.id = t.project_id\n"                                                   \
  "LEFT JOIN users cb ON cb.id = t.created_by\n"                                                    \
  "LEFT JOIN users ub ON ub.id = t.updated_by\n"

// The column macro lists columns 0 to 30 in the order read_transaction_row reads them, so adding
// or moving a column means changing both. The card join also requires t.type = 'expense', so the
// card id, card name and installment count come back NULL for any other type.
#define VALMORA_TRANSACTION_VIEW_SELECT \
  VALMORA_TRANSACTION_VIEW_COLUMNS "FROM transactions t\n" VALMORA_TRANSACTION_VIEW_JOINS

// Joins string literals into one at compile time, so that two statements can share a text.
template <const std::string_view&... Parts>
struct Joined {
  // The array size is the sum of the parts' sizes through a fold expression. For parts "ab" and
  // "c" it is 3 chars, with no terminating NUL.
  static constexpr auto chars = [] {
    std::array<char, (Parts.size() + ... + 0)> out{};
    std::size_t at = 0;
    for (const std::string_view part : {Parts...}) {
      for (const char c : part) out[at++] = c;
    }
    return out;
  }();
  // The text is not NUL-terminated, so it must always be passed on with its size, as a
  // string_view.
  static constexpr std::string_view text{chars.data(), chars.size()};
};

// These named views give the macros static storage, which Joined requires because it takes
// references to string_view as template arguments.
constexpr std::string_view kViewColumns = VALMORA_TRANSACTION_VIEW_COLUMNS;
constexpr std::string_view kViewJoins = VALMORA_TRANSACTION_VIEW_JOINS;

// The search: one fixed text of conditions for every filter. Each optional condition is
// written so that an absent value (a NULL parameter, or a false flag) switches it off.
// Parameters: ?1 family, ?2 from, ?3 to, ?4 accountId, ?5 categoryId, ?6 type,
// ?7 responsibleUserId, ?8 search pattern, ?9 includeCancelled, ?10 creditCardId, ?11 tagId,
// ?12 unreconciled, ?13 categoryIds as a JSON array, ?14 amountMin, ?15 amountMax,
// ?16 projectId, ?17 withAttachment, ?18 shared, ?19 uncategorized, ?20 withBoleto,
// ?21 createdBy, ?22 status.
constexpr std::string_view kSearchConditions = R"sql(t.family_id = ?1 AND t.date BETWEEN ?2 AND ?3
  AND (?4 IS NULL OR t.account_id = ?4 OR t.destination_account_id = ?4)
  AND (?5 IS NULL OR t.category_id = ?5
       OR EXISTS (SELECT 1 FROM transaction_splits s5 WHERE s5.transaction_id = t.id AND s5.category_id = ?5))
  AND (?6 IS NULL OR t.type = ?6)
  AND (?7 IS NULL OR t.responsible_user_id = ?7)
  AND (?8 IS NULL OR t.description LIKE ?8 ESCAPE '\' OR t.notes LIKE ?8 ESCAPE '\')
  AND (?9 OR t.status <> 'cancelled')
  AND (?10 IS NULL OR (t.type = 'expense' AND t.credit_card_id = ?10))
  AND (?11 IS NULL OR EXISTS (SELECT 1 FROM transaction_tags tg WHERE tg.transaction_id = t.id AND tg.tag_id = ?11))
  AND (NOT ?12 OR t.reconciled_at IS NULL)
  AND (?13 IS NULL
       OR t.category_id IN (SELECT fc.id FROM categories fc
                            WHERE fc.family_id = ?1
                              AND (fc.id IN (SELECT value FROM json_each(?13))
                                   OR fc.parent_id IN (SELECT value FROM json_each(?13))))
       OR EXISTS (SELECT 1 FROM transaction_splits s13
                  WHERE s13.transaction_id = t.id
                    AND s13.category_id IN (SELECT fc.id FROM categories fc
                                            WHERE fc.family_id = ?1
                                              AND (fc.id IN (SELECT value FROM json_each(?13))
                                                   OR fc.parent_id IN (SELECT value FROM json_each(?13))))))
  AND (?14 IS NULL OR t.amount >= ?14)
  AND (?15 IS NULL OR t.amount <= ?15)
  AND (?16 IS NULL OR t.project_id = ?16)
  AND (NOT ?17 OR EXISTS (SELECT 1 FROM attachments at17 WHERE at17.transaction_id = t.id))
  AND (NOT ?18 OR EXISTS (SELECT 1 FROM transaction_shares sh18 WHERE sh18.transaction_id = t.id))
  AND (NOT ?19 OR (t.type IN ('income', 'expense') AND t.category_id IS NULL
                   AND NOT EXISTS (SELECT 1 FROM transaction_splits s19 WHERE s19.transaction_id = t.id)))
  AND (NOT ?20 OR t.boleto_code IS NOT NULL)
  AND (?21 IS NULL OR t.created_by = ?21)
  AND (?22 IS NULL OR t.status = ?22)
ORDER BY t.date DESC, t.created_at DESC, t.id DESC)sql";

// Every entry of the family in the period goes through the conditions.
constexpr std::string_view kSearchFrom = "FROM transactions t\n";
// The joins text ends with a newline, so "WHERE " starts on its own line.
constexpr std::string_view kWhere = "WHERE ";
constexpr std::string_view kSearch = Joined<kViewColumns, kSearchFrom, kViewJoins, kWhere, kSearchConditions>::text;

// The same search when the text is long enough for the trigram index: only the entries whose
// description or notes hold every three-letter piece of it (?23, a quoted phrase; letters of
// any case), and those written since the index was last brought up to date, go through the
// conditions, the text's own LIKE among them. The index only narrows, so the answer is the one
// of kSearch.
constexpr std::string_view kSearchIndexedFrom = R"sql(FROM (SELECT rowid AS candidate FROM transactions_search WHERE transactions_search MATCH ?23
      UNION ALL
      SELECT rowid FROM transactions
      WHERE rowid > (SELECT last_rowid FROM transactions_search_mark WHERE id = 1)) found
CROSS JOIN transactions t ON t.rowid = found.candidate
)sql";
// The candidates are the rowids that the index matches, plus every entry whose rowid is above the
// recorded mark. Entries written after the index was last updated are therefore still searched.
// Family, date and the LIKE are still checked by the shared conditions.
constexpr std::string_view kSearchIndexed =
    Joined<kViewColumns, kSearchIndexedFrom, kViewJoins, kWhere, kSearchConditions>::text;

// The id is ?1 and the family is ?2, the reverse of the other readers, and load_transaction binds
// them in that order.
constexpr std::string_view kOne = VALMORA_TRANSACTION_VIEW_SELECT R"sql(
WHERE t.id = ?1 AND t.family_id = ?2)sql";

// One set of conditions serves the list, the limited list and the count, so all three pick out the
// same entries.
#define VALMORA_OVERDUE_CONDITIONS                                    \
  "\nWHERE t.family_id = ?1 AND t.status = 'pending' AND t.date <= ?2" \
  "\n  AND t.type IN ('income', 'expense', 'transfer') AND t.credit_card_id IS NULL"

constexpr std::string_view kOverdue = VALMORA_TRANSACTION_VIEW_SELECT VALMORA_OVERDUE_CONDITIONS R"sql(
ORDER BY t.date, t.created_at, t.id)sql";

// ?3 caps the rows. The ordering matches kOverdue, so these are the first rows that kOverdue would
// return.
constexpr std::string_view kOverdueFirst = VALMORA_TRANSACTION_VIEW_SELECT VALMORA_OVERDUE_CONDITIONS R"sql(
ORDER BY t.date, t.created_at, t.id
LIMIT ?3)sql";

// The count needs no joins or columns, only the shared conditions.
constexpr std::string_view kOverdueCount = "SELECT COUNT(*) FROM transactions t" VALMORA_OVERDUE_CONDITIONS;

#undef VALMORA_OVERDUE_CONDITIONS

constexpr std::string_view kProject = VALMORA_TRANSACTION_VIEW_SELECT R"sql(
WHERE t.family_id = ?1 AND t.project_id = ?2 AND t.status <> 'cancelled'
ORDER BY t.date DESC, t.created_at DESC, t.id DESC)sql";

// Rows come ordered by entry and then by position, so each view receives its parts in position
// order.
constexpr auto kSplitsOf = R"sql(
SELECT s.transaction_id, s.category_id, c.name, s.amount
FROM transaction_splits s JOIN categories c ON c.id = s.category_id
WHERE s.transaction_id IN (SELECT value FROM json_each(?1))
ORDER BY s.transaction_id, s.position)sql";

// Tags come ordered by name ignoring case and then by id, the same order that the tag listing
// uses.
constexpr auto kTagsOf = R"sql(
SELECT tt.transaction_id, g.id, g.name
FROM transaction_tags tt JOIN tags g ON g.id = tt.tag_id
WHERE tt.transaction_id IN (SELECT value FROM json_each(?1))
ORDER BY g.name COLLATE NOCASE, g.id)sql";

// The ids are sent as one JSON array and unpacked with json_each, so a single bound parameter
// covers any number of entries.
std::string ids_json(const std::vector<TransactionView>& views) {
  nlohmann::json ids = nlohmann::json::array();
  for (const auto& v : views) ids.push_back(v.id);
  return ids.dump();
}

// The keys are views into each view's id string. They stay valid only while `views` is not
// resized, and callers add only splits and tags in the meantime. With duplicate ids, emplace keeps
// the first.
std::unordered_map<std::string_view, TransactionView*> index_by_id(std::vector<TransactionView>& views) {
  std::unordered_map<std::string_view, TransactionView*> by_id;
  by_id.reserve(views.size());
  for (auto& v : views) by_id.emplace(v.id, &v);
  return by_id;
}

template <class... A>
std::vector<TransactionView> read_views(db::Db& db, std::string_view sql, const A&... args) {
  std::vector<TransactionView> views;
  // Rows are read in full first; the splits and the tags are then attached with one extra
  // statement each.
  db.query(sql, [&](const db::Row& r) { views.push_back(read_transaction_row(r)); }, args...);
  load_splits_of(db, views);
  load_tags_of(db, views);
  return views;
}

// The search text with its blanks collapsed, or nothing when no text condition applies.
std::optional<std::string> search_words(const std::optional<std::string>& search) {
  if (!search) return std::nullopt;
  std::string words = collapse_spaces(*search);
  if (words.empty()) return std::nullopt;
  return words;
}

// The words as a LIKE pattern with "\" as escape: "%", "_" and "\" match themselves.
std::optional<std::string> search_pattern(const std::optional<std::string>& words) {
  if (!words) return std::nullopt;
  std::string pattern = "%";
  for (char c : *words) {
    if (c == '\\' || c == '%' || c == '_') pattern.push_back('\\');
    pattern.push_back(c);
  }
  pattern.push_back('%');
  // The database refuses longer patterns with its own English words.
  constexpr std::size_t kMaxLikePatternBytes = 50000;
  if (pattern.size() > kMaxLikePatternBytes) throw invalid_input("o texto da busca é longo demais");
  return pattern;
}

// The words as one quoted phrase for the trigram index, when they are long enough for it (three
// characters at least) and the database has it. The index folds the case of more letters than
// LIKE does, so it proposes a superset of the entries that the LIKE then keeps or drops.
std::optional<std::string> search_phrase(db::Db& db, const std::optional<std::string>& words) {
  if (!words) return std::nullopt;
  std::size_t characters = 0;
  for (const char c : *words) {
    // Text that contains a NUL byte skips the index, and the plain LIKE search handles it.
    if (c == '\0') return std::nullopt;
    // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). "ção" is 5 bytes but 3
    // characters, so it qualifies.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
  }
  // Fewer than three characters cannot form a trigram, so the plain search is used instead.
  if (characters < 3 || !db::has_entry_search(db)) return std::nullopt;
  std::string phrase = "\"";
  for (const char c : *words) {
    // A double quote inside the phrase is doubled, so ab"c becomes "ab""c".
    if (c == '"') phrase.push_back('"');
    phrase.push_back(c);
  }
  phrase.push_back('"');
  return phrase;
}

}  // namespace

const std::string_view kTransactionViewSelect = VALMORA_TRANSACTION_VIEW_SELECT;

// Columns 20 and 24 are SQL boolean expressions returning 0 or 1. Column 17 is NULL unless the
// entry is an expense on a card.
TransactionView read_transaction_row(const db::Row& r) {
  TransactionView v;
  v.id = r.text(0);
  v.type = parse_transaction_type(r.text(1));
  v.description = r.text(2);
  v.amount = r.int64(3);
  v.date = r.text(4);
  v.status = parse_transaction_status(r.text(5));
  v.account_id = r.opt_text(6);
  v.account_name = r.opt_text(7);
  v.destination_account_id = r.opt_text(8);
  v.destination_account_name = r.opt_text(9);
  v.category_id = r.opt_text(10);
  v.category_name = r.opt_text(11);
  v.responsible_user_id = r.opt_text(12);
  v.responsible_name = r.opt_text(13);
  v.notes = r.opt_text(14);
  v.credit_card_id = r.opt_text(15);
  v.credit_card_name = r.opt_text(16);
  v.installment_count = r.opt_int64(17);
  v.investment_id = r.opt_text(18);
  v.investment_name = r.opt_text(19);
  v.reconciled = r.int64(20) != 0;
  v.project_id = r.opt_text(21);
  v.project_name = r.opt_text(22);
  v.attachment_count = r.int64(23);
  v.shared = r.int64(24) != 0;
  v.boleto_code = r.opt_text(25);
  v.created_by = r.opt_text(26);
  v.created_by_name = r.opt_text(27);
  v.created_at = r.text(28);
  v.updated_by_name = r.opt_text(29);
  v.updated_at = r.text(30);
  return v;
}

// An empty list skips the query altogether. Rows for ids that are not in the map are ignored.
void load_splits_of(db::Db& db, std::vector<TransactionView>& views) {
  if (views.empty()) return;
  auto by_id = index_by_id(views);
  db.query(
      kSplitsOf,
      [&](const db::Row& r) {
        auto it = by_id.find(r.text(0));
        if (it != by_id.end()) it->second->splits.push_back({r.text(1), r.text(2), r.int64(3)});
      },
      ids_json(views));
}

void load_tags_of(db::Db& db, std::vector<TransactionView>& views) {
  if (views.empty()) return;
  auto by_id = index_by_id(views);
  db.query(
      kTagsOf,
      [&](const db::Row& r) {
        auto it = by_id.find(r.text(0));
        if (it != by_id.end()) it->second->tags.push_back({r.text(1), r.text(2)});
      },
      ids_json(views));
}

// The parsed dates are compared as Date values, so an equal start and end gives a one-day range.
std::pair<dates::Date, dates::Date> check_date_range(std::string_view from, std::string_view to) {
  const dates::Date start = accounts::parse_iso_date(from, "data inicial");
  const dates::Date end = accounts::parse_iso_date(to, "data final");
  if (end < start) throw invalid_input("a data inicial é depois da final");
  return {start, end};
}

std::vector<TransactionView> load_transactions(db::Db& db, const TransactionFilter& f) {
  // The range is validated before any database access. The raw strings f.from and f.to are what
  // get bound as ?2 and ?3.
  check_date_range(f.from, f.to);
  const std::string family = current_family_id(db);
  std::optional<std::string> type;
  if (f.type) type = std::string(to_text(*f.type));
  std::optional<std::string> category_ids;
  // An empty list stays nullopt, so it binds as NULL and switches the category-set condition off.
  if (!f.category_ids.empty()) category_ids = nlohmann::json(f.category_ids).dump();
  std::optional<std::string> status;
  if (f.status) status = std::string(to_text(*f.status));
  const auto words = search_words(f.search);
  const auto pattern = search_pattern(words);
  // The indexed call passes the phrase last, as ?23. The preceding 22 arguments must keep the
  // order of the parameter list above kSearchConditions.
  if (const auto phrase = search_phrase(db, words)) {
    return read_views(db, kSearchIndexed, family, f.from, f.to, f.account_id, f.category_id, type,
                      f.responsible_user_id, pattern, f.include_cancelled, f.credit_card_id, f.tag_id, f.unreconciled,
                      category_ids, f.amount_min, f.amount_max, f.project_id, f.with_attachment, f.shared,
                      f.uncategorized, f.with_boleto, f.created_by, status, *phrase);
  }
  return read_views(db, kSearch, family, f.from, f.to, f.account_id, f.category_id, type, f.responsible_user_id,
                    pattern, f.include_cancelled, f.credit_card_id, f.tag_id, f.unreconciled, category_ids,
                    f.amount_min, f.amount_max, f.project_id, f.with_attachment, f.shared, f.uncategorized,
                    f.with_boleto, f.created_by, status);
}

TransactionView load_transaction(db::Db& db, std::string_view id) {
  const std::string family = current_family_id(db);
  auto views = read_views(db, kOne, id, family);
  // The statement also matches the family, so an id from another family also ends up here.
  if (views.empty()) throw not_found("lançamento não encontrado");
  return std::move(views.front());
}

std::vector<TransactionView> load_overdue_pending(db::Db& db, std::string_view today) {
  // The date is parsed and written back out, so the value bound as ?2 is in the normalized text
  // form.
  const std::string day = accounts::parse_iso_date(today, "a data de hoje").to_string();
  const std::string family = current_family_id(db);
  return read_views(db, kOverdue, family, day);
}

OverduePending load_overdue_pending_first(db::Db& db, std::string_view today, std::int64_t limit) {
  const std::string day = accounts::parse_iso_date(today, "a data de hoje").to_string();
  const std::string family = current_family_id(db);
  OverduePending answer;
  // The count is taken first; value_or(0) covers a query that returns no row.
  answer.count = db.query_int(kOverdueCount, family, day).value_or(0);
  // The second query is skipped when the limit is zero or less, or when nothing is overdue.
  if (limit > 0 && answer.count > 0) answer.first = read_views(db, kOverdueFirst, family, day, limit);
  return answer;
}

std::vector<TransactionView> load_project_transactions(db::Db& db, std::string_view project_id) {
  const std::string family = current_family_id(db);
  // Only the project id and the family are bound; an unknown project gives an empty list.
  return read_views(db, kProject, family, project_id);
}

}  // namespace valmora::services::transactions

#undef VALMORA_TRANSACTION_VIEW_SELECT
