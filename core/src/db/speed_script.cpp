#include "core/src/db/speed_script.h"

#include <string>

namespace valmora::db {
namespace {

// Covering indexes: the per-account sums of the balances read (account, status, type, date,
// amount) from the index alone, those limited to a date included, and the period sums of the
// summary read (family, status, date, type, amount), instead of every entry row; the period
// reports read the same index, which also holds each entry's category and id (the key of its
// category parts), alone. The date comes
// after the type in the account indexes, so that the sums with no date limit still find each
// type's entries as one range. The dates a recurring rule has realised are read from a partial
// index of the entries that belong to a rule (the others, most of them, never enter it). The
// change history of one table is read newest first from (entity, id), a page at a time. A tag's
// links are counted from an index of the links by tag.
//
// transactions_search: a trigram index of description and notes, whose rows are the entries'
// rowids (the entries keep their rowids through VACUUM and VACUUM INTO, as the table has
// indexes). It only proposes candidates to the text search, which still applies its own LIKE
// to each of them. It holds the entries up to the rowid in transactions_search_mark; the
// entries above it (those written since the database was opened) are read by the search
// directly, and are added to the index at the next open. Writing each new entry to the index at
// once would cost every insert more than the other structures together, as the index writes
// its pending terms out at every statement. An entry that takes a rowid at or below the mark
// (a freed one) goes in at once; changes of the texts and deletes of indexed entries too.
constexpr auto kSpeedScript = R"sql(
CREATE INDEX IF NOT EXISTS idx_tx_account_sums ON transactions (account_id, status, type, date, amount);
CREATE INDEX IF NOT EXISTS idx_tx_destination_sums ON transactions (destination_account_id, status, type, date, amount);
CREATE INDEX IF NOT EXISTS idx_tx_family_status_date
  ON transactions (family_id, status, date, type, amount, category_id, id);
CREATE INDEX IF NOT EXISTS idx_tx_recurring_dates ON transactions (recurring_id, recurring_date, date)
  WHERE recurring_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_audit_entity_recent ON audit_log (entity, id);
CREATE INDEX IF NOT EXISTS idx_transaction_tags_tag ON transaction_tags (tag_id);

CREATE VIRTUAL TABLE IF NOT EXISTS transactions_search USING fts5(
  description, notes, content = 'transactions', content_rowid = 'rowid', tokenize = 'trigram');

CREATE TABLE IF NOT EXISTS transactions_search_mark (
  id         INTEGER NOT NULL PRIMARY KEY CHECK (id = 1),
  last_rowid INTEGER NOT NULL
);

CREATE TRIGGER IF NOT EXISTS trg_tx_search_ins AFTER INSERT ON transactions
WHEN NEW.rowid <= (SELECT last_rowid FROM transactions_search_mark WHERE id = 1)
BEGIN
  INSERT INTO transactions_search (rowid, description, notes) VALUES (NEW.rowid, NEW.description, NEW.notes);
END;

CREATE TRIGGER IF NOT EXISTS trg_tx_search_del AFTER DELETE ON transactions
WHEN OLD.rowid <= (SELECT last_rowid FROM transactions_search_mark WHERE id = 1)
BEGIN
  INSERT INTO transactions_search (transactions_search, rowid, description, notes)
  VALUES ('delete', OLD.rowid, OLD.description, OLD.notes);
END;

CREATE TRIGGER IF NOT EXISTS trg_tx_search_upd AFTER UPDATE OF description, notes ON transactions
WHEN OLD.rowid <= (SELECT last_rowid FROM transactions_search_mark WHERE id = 1)
BEGIN
  INSERT INTO transactions_search (transactions_search, rowid, description, notes)
  VALUES ('delete', OLD.rowid, OLD.description, OLD.notes);
  INSERT INTO transactions_search (rowid, description, notes) VALUES (NEW.rowid, NEW.description, NEW.notes);
END;
)sql";

// The connection's page cache: 32 MiB instead of SQLite's 2 MiB, so that a batch of thousands of
// changes (a bulk edit, its undo, an import) stays in memory until its commit instead of
// spilling pages to the log one by one, and the pages of the recent years stay cached.
constexpr auto kPageCache = R"sql(PRAGMA cache_size = -32768;)sql";

// The account sum indexes of earlier builds had no date, and their period index no category nor
// id: each is made anew with the column it lacks.
constexpr auto kIndexWithout = R"sql(
SELECT COUNT(*) FROM sqlite_master
WHERE type = 'index' AND name = ?1 AND NOT EXISTS (SELECT 1 FROM pragma_index_info(?1) WHERE name = ?2))sql";
constexpr auto kDropAccountSums = "DROP INDEX idx_tx_account_sums";
constexpr auto kDropDestinationSums = "DROP INDEX idx_tx_destination_sums";
constexpr auto kDropFamilyStatusDate = "DROP INDEX idx_tx_family_status_date";

constexpr auto kSearchParts = R"sql(
SELECT COUNT(*) FROM sqlite_master
WHERE (type = 'table' AND name IN ('transactions_search', 'transactions_search_mark'))
   OR (type = 'trigger' AND tbl_name = 'transactions'
       AND name IN ('trg_tx_search_ins', 'trg_tx_search_del', 'trg_tx_search_upd')))sql";

constexpr auto kMarkExists = R"sql(SELECT COUNT(*) FROM transactions_search_mark WHERE id = 1)sql";

// The whole index anew, and the mark at the last entry.
constexpr auto kRebuildSearch = R"sql(
INSERT INTO transactions_search (transactions_search) VALUES ('rebuild');
INSERT INTO transactions_search_mark (id, last_rowid) VALUES (1, (SELECT COALESCE(MAX(rowid), 0) FROM transactions))
ON CONFLICT (id) DO UPDATE SET last_rowid = excluded.last_rowid;
)sql";

// The entries written since the last open go into the index, and the mark moves past them.
constexpr auto kCatchUpSearch = R"sql(
INSERT INTO transactions_search (rowid, description, notes)
SELECT rowid, description, notes FROM transactions
WHERE rowid > (SELECT last_rowid FROM transactions_search_mark WHERE id = 1);
UPDATE transactions_search_mark
SET last_rowid = MAX(last_rowid, (SELECT COALESCE(MAX(rowid), 0) FROM transactions))
WHERE id = 1;
)sql";

// Every name a speed structure has had, by kind of schema entry. The text-search index keeps its
// content in tables of its own, named after it.
constexpr std::string_view kSpeedIndexes[] = {"idx_tx_account_sums",    "idx_tx_destination_sums",
                                              "idx_tx_family_status_date", "idx_tx_recurring_dates",
                                              "idx_audit_entity_recent", "idx_transaction_tags_tag"};
constexpr std::string_view kSpeedTriggers[] = {"trg_tx_search_ins", "trg_tx_search_del", "trg_tx_search_upd"};
constexpr std::string_view kSearchIndex = "transactions_search";
constexpr std::string_view kSearchTables[] = {"transactions_search_data", "transactions_search_idx",
                                             "transactions_search_docsize", "transactions_search_config",
                                             "transactions_search_content"};
constexpr std::string_view kSearchMark = "transactions_search_mark";
constexpr std::string_view kPlannerStatistics[] = {"sqlite_stat1", "sqlite_stat2", "sqlite_stat3", "sqlite_stat4"};

template <std::size_t N>
bool listed(const std::string_view (&names)[N], std::string_view name) {
  for (const auto known : names) {
    if (known == name) return true;
  }
  return false;
}

bool is_speed_table(std::string_view name) {
  return name == kSearchIndex || name == kSearchMark || listed(kSearchTables, name) ||
         listed(kPlannerStatistics, name);
}

// The text of a statement about one of the names above (never outside text).
std::string statement(std::string_view head, std::string_view name) { return std::string(head) + std::string(name); }

}  // namespace

bool is_speed_structure(std::string_view type, std::string_view name) {
  if (type == "index") {
    if (listed(kSpeedIndexes, name)) return true;
    // The index SQLite makes itself for a key of one of the tables below.
    constexpr std::string_view kAutoIndex = "sqlite_autoindex_";
    if (name.substr(0, kAutoIndex.size()) != kAutoIndex) return false;
    std::string_view table = name.substr(kAutoIndex.size());
    const auto last = table.rfind('_');
    return last != std::string_view::npos && is_speed_table(table.substr(0, last));
  }
  if (type == "trigger") return listed(kSpeedTriggers, name);
  if (type == "table") return is_speed_table(name);
  return false;
}

void drop_speed_structures(Db& db) {
  Transaction tx(db);
  for (const auto name : kSpeedTriggers) db.exec_script(statement("DROP TRIGGER IF EXISTS ", name));
  for (const auto name : kSpeedIndexes) db.exec_script(statement("DROP INDEX IF EXISTS ", name));
  // The text-search index takes its own tables with it; parts left without it go one by one.
  db.exec_script(statement("DROP TABLE IF EXISTS ", kSearchIndex));
  for (const auto name : kSearchTables) db.exec_script(statement("DROP TABLE IF EXISTS ", name));
  db.exec_script(statement("DROP TABLE IF EXISTS ", kSearchMark));
  for (const auto name : kPlannerStatistics) {
    if (db.query_int("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?1", name).value_or(0) != 0) {
      db.exec_script(statement("DROP TABLE ", name));
    }
  }
  tx.commit();
}

bool has_entry_search(Db& db) {
  if (db.query_int(kSearchParts).value_or(0) != 5) return false;
  return db.query_int(kMarkExists).value_or(0) == 1;
}

void apply_speed_script(Db& db) {
  db.exec_script(kPageCache);
  Transaction tx(db);
  const bool complete = has_entry_search(db);
  if (db.query_int(kIndexWithout, "idx_tx_account_sums", "date").value_or(0) != 0) db.exec(kDropAccountSums);
  if (db.query_int(kIndexWithout, "idx_tx_destination_sums", "date").value_or(0) != 0) db.exec(kDropDestinationSums);
  if (db.query_int(kIndexWithout, "idx_tx_family_status_date", "id").value_or(0) != 0) db.exec(kDropFamilyStatusDate);
  db.exec_script(kSpeedScript);
  // An index made before one of its parts existed may have missed changes: it is filled anew.
  db.exec_script(complete ? kCatchUpSearch : kRebuildSearch);
  tx.commit();
}

}  // namespace valmora::db
