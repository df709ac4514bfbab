#include "core/src/backup/source_check.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/src/db/migrations.h"
#include "core/src/db/speed_script.h"
#include "core/src/error/app_error.h"
#include "core/src/services/goals/goals.h"
#include "core/src/services/rules/rules.h"
#include "core/src/services/transactions/types.h"
#include "core/src/text/json_depth.h"
#include "core/src/text/text.h"

namespace valmora::backup {
namespace {

constexpr auto kSchemaRows = R"sql(SELECT type, name, tbl_name, sql FROM sqlite_master)sql";
constexpr auto kTableNames = R"sql(SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name)sql";
constexpr auto kColumnNames = R"sql(SELECT name FROM pragma_table_xinfo(?1) ORDER BY cid)sql";
constexpr auto kHasSavedFilters =
    R"sql(SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'saved_filters')sql";
constexpr auto kSavedFilterTexts = R"sql(SELECT CAST(filter AS TEXT) FROM saved_filters)sql";
constexpr auto kForeignKeyCheck = R"sql(PRAGMA foreign_key_check)sql";

constexpr std::string_view kNotAValmoraDatabase = "o arquivo não é um banco do Valmora";
constexpr std::string_view kUnreadableFilter = "o backup está danificado: há um filtro salvo que não pode ser lido";
constexpr std::string_view kBrokenReferences =
    "o backup está danificado: há registros sem a referência que deveriam ter";

// One entry of a schema: what it is, its name, its table, and its definition with the blanks
// collapsed and the quotes of names taken off (SQLite writes a renamed table's name in quotes,
// and versions of the library differ in where they put blanks; neither changes the definition).
struct SchemaEntry {
  std::string type;
  std::string name;
  std::string table;
  std::string definition;
  auto operator<=>(const SchemaEntry&) const = default;
};

std::string comparable_definition(std::string_view sql) {
  std::string out;
  bool blank = false;
  for (const char c : sql) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      blank = true;
      continue;
    }
    if (c == '"') continue;
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::vector<SchemaEntry> schema_of(db::Db& db) {
  std::vector<SchemaEntry> entries;
  db.query(kSchemaRows, [&](const db::Row& r) {
    entries.push_back({r.text(0), r.text(1), r.text(2), comparable_definition(r.text_view(3))});
  });
  return entries;
}

// The schema the program's migrations 1..`version` make, in a database of memory.
std::vector<SchemaEntry> schema_of_version(std::int64_t version) {
  std::vector<db::Migration> upto;
  for (const auto& migration : db::all_migrations()) {
    if (migration.version <= version) upto.push_back(migration);
  }
  db::Db reference = db::Db::open(":memory:");
  db::run_migrations(reference, upto);
  return schema_of(reference);
}

[[noreturn]] void refuse_schema() { throw integrity_error(kSchemaNotTheProgramsOwn); }

// Names, institutions, brands, providers, the short notes of a project, rule texts: cleaned by
// the name checks, at most 60 characters.
constexpr std::int64_t kName = static_cast<std::int64_t>(text::kMaxNameChars);
// The descriptions of entries, of recurring rules and of card credits (written from the entry's
// or from a card's name and a month).
constexpr std::int64_t kDescription = static_cast<std::int64_t>(services::transactions::kMaxDescriptionChars);
constexpr std::int64_t kNotes = static_cast<std::int64_t>(services::transactions::kMaxNotesChars);
constexpr std::int64_t kGoalDescription = static_cast<std::int64_t>(services::goals::kMaxGoalDescriptionChars);
constexpr std::int64_t kRulePattern = static_cast<std::int64_t>(services::rules::kMaxPatternChars);
// The largest receipt the program stores (10 MiB), and the longest file name it takes it from.
constexpr std::int64_t kReceiptBytes = 10485760;
constexpr std::int64_t kFileName = 255;
// Texts that have no bound of their own (the notes of a settlement, a saved filter, a setting's
// value, a line of the change history, an answer of the online services): at most what one
// request of the interface can carry, 16 MiB.
constexpr std::int64_t kFreeTextBytes = static_cast<std::int64_t>(text::kMaxFreeTextBytes);
// Every other column holds identifiers, dates, stamps, codes and the names of states, none of
// them near 256 characters.
constexpr StoredBound kOtherColumns{Measure::characters, 256};

const std::map<std::pair<std::string_view, std::string_view>, StoredBound>& column_bounds() {
  using enum Measure;
  static const std::map<std::pair<std::string_view, std::string_view>, StoredBound> bounds = {
      {{"users", "name"}, {characters, kName}},
      {{"families", "name"}, {characters, kName}},
      {{"accounts", "name"}, {characters, kName}},
      {{"accounts", "institution"}, {characters, kName}},
      {{"accounts", "benefit_provider"}, {characters, kName}},
      {{"credit_cards", "name"}, {characters, kName}},
      {{"credit_cards", "institution"}, {characters, kName}},
      {{"credit_cards", "brand"}, {characters, kName}},
      {{"categories", "name"}, {characters, kName}},
      {{"tags", "name"}, {characters, kName}},
      {{"goals", "name"}, {characters, kName}},
      {{"goals", "description"}, {characters, kGoalDescription}},
      {{"assets", "name"}, {characters, kName}},
      {{"liabilities", "name"}, {characters, kName}},
      {{"investments", "name"}, {characters, kName}},
      {{"investments", "institution"}, {characters, kName}},
      {{"projects", "name"}, {characters, kName}},
      {{"projects", "notes"}, {characters, kName}},
      {{"saved_filters", "name"}, {characters, kName}},
      {{"seasonal_items", "description"}, {characters, kName}},
      {{"category_rules", "pattern"}, {characters, kRulePattern}},
      {{"transactions", "description"}, {characters, kDescription}},
      {{"transactions", "notes"}, {characters, kNotes}},
      {{"recurring_transactions", "description"}, {characters, kDescription}},
      {{"card_credits", "description"}, {characters, kDescription}},
      {{"attachments", "file_name"}, {characters, kFileName}},
      {{"attachments", "content"}, {bytes, kReceiptBytes}},
      {{"settlements", "notes"}, {bytes, kFreeTextBytes}},
      {{"saved_filters", "filter"}, {bytes, kFreeTextBytes}},
      {{"settings", "value"}, {bytes, kFreeTextBytes}},
      {{"audit_log", "payload"}, {bytes, kFreeTextBytes}},
      {{"online_cache", "payload"}, {bytes, kFreeTextBytes}},
      {{"card_credits", "changes"}, {bytes, kFreeTextBytes}},
  };
  return bounds;
}

// A name of the program's own schema inside a statement (never a name read from the file).
std::string sql_name(std::string_view name) { return "\"" + std::string(name) + "\""; }

// The condition that finds a value of `column` of `table` beyond its bound.
std::string beyond_bound(std::string_view table, std::string_view column) {
  const StoredBound bound = stored_bound(table, column);
  // length() counts the bytes of a blob, and the characters of a text up to a first NUL: a text
  // is held to at most four bytes a character too.
  const std::string bytes = "length(CAST(" + sql_name(column) + " AS BLOB))";
  if (bound.measure == Measure::bytes) return bytes + " > " + std::to_string(bound.limit);
  return "length(" + sql_name(column) + ") > " + std::to_string(bound.limit) + " OR " + bytes + " > " +
         std::to_string(4 * bound.limit);
}

void check_sizes(db::Db& copy) {
  std::vector<std::string> tables;
  copy.query(kTableNames, [&](const db::Row& r) { tables.push_back(r.text(0)); });
  for (const auto& table : tables) {
    std::vector<std::string> columns;
    copy.query(kColumnNames, [&](const db::Row& r) { columns.push_back(r.text(0)); }, table);
    if (columns.empty()) continue;
    std::string sql = "SELECT EXISTS (SELECT 1 FROM " + sql_name(table) + " WHERE ";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) sql += " OR ";
      sql += beyond_bound(table, columns[i]);
    }
    // A receipt's size is the size of its content.
    if (table == "attachments") sql += " OR size <> length(content)";
    sql += ")";
    if (copy.query_int(sql).value_or(0) != 0) throw integrity_error(kBeyondWhatTheProgramWrites);
  }
}

// Saved filters nested deeper than what is kept could not be read back.
void check_saved_filters(db::Db& copy) {
  if (copy.query_int(kHasSavedFilters).value_or(0) == 0) return;
  bool too_deep = false;
  copy.query(kSavedFilterTexts, [&](const db::Row& r) {
    too_deep = too_deep || text::json_text_deeper_than(r.text_view(0), text::kMaxKeptJsonDepth);
  });
  if (too_deep) throw integrity_error(kUnreadableFilter);
}

}  // namespace

StoredBound stored_bound(std::string_view table, std::string_view column) {
  const auto& bounds = column_bounds();
  const auto found = bounds.find({table, column});
  return found != bounds.end() ? found->second : kOtherColumns;
}

void check_and_tidy_schema(db::Db& copy, std::int64_t version) {
  auto expected = schema_of_version(version);
  std::sort(expected.begin(), expected.end());
  std::vector<SchemaEntry> found;
  bool speed = false;
  for (auto& entry : schema_of(copy)) {
    if (db::is_speed_structure(entry.type, entry.name)) {
      speed = true;
    } else {
      found.push_back(std::move(entry));
    }
  }
  std::sort(found.begin(), found.end());
  if (found != expected) {
    // Without one of its tables a file is not a database of the program at all.
    for (const auto& entry : expected) {
      const bool kept = std::any_of(found.begin(), found.end(), [&](const SchemaEntry& f) {
        return f.type == entry.type && f.name == entry.name;
      });
      if (entry.type == "table" && !kept) throw integrity_error(kNotAValmoraDatabase);
    }
    refuse_schema();
  }
  if (!speed) return;
  db::drop_speed_structures(copy);
  auto left = schema_of(copy);
  std::sort(left.begin(), left.end());
  if (left != expected) refuse_schema();
}

void check_source_content(db::Db& copy) {
  check_sizes(copy);
  check_saved_filters(copy);
  if (copy.query_one(kForeignKeyCheck, [](const db::Row&) { return true; })) throw integrity_error(kBrokenReferences);
}

}  // namespace valmora::backup
