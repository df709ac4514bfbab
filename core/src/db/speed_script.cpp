#include "core/src/db/speed_script.h"

namespace valmora::db {
namespace {

// Covering indexes: the per-account sums of the balances read (account, status, type, amount)
// from the index alone, and the period sums of the summary read (family, status, date, type,
// amount), instead of every entry row.
//
// transactions_search: a trigram index of description and notes, whose rows are the entries'
// rowids (the entries keep their rowids through VACUUM and VACUUM INTO, as the table has
// indexes). It only proposes candidates to the text search, which still applies its own
// LIKE to each of them; its triggers keep it current and fire on the two texts only.
constexpr auto kSpeedScript = R"sql(
CREATE INDEX IF NOT EXISTS idx_tx_account_sums ON transactions (account_id, status, type, amount);
CREATE INDEX IF NOT EXISTS idx_tx_destination_sums ON transactions (destination_account_id, status, type, amount);
CREATE INDEX IF NOT EXISTS idx_tx_family_status_date ON transactions (family_id, status, date, type, amount);

CREATE VIRTUAL TABLE IF NOT EXISTS transactions_search USING fts5(
  description, notes, content = 'transactions', content_rowid = 'rowid', tokenize = 'trigram');

CREATE TRIGGER IF NOT EXISTS trg_tx_search_ins AFTER INSERT ON transactions
BEGIN
  INSERT INTO transactions_search (rowid, description, notes) VALUES (NEW.rowid, NEW.description, NEW.notes);
END;

CREATE TRIGGER IF NOT EXISTS trg_tx_search_del AFTER DELETE ON transactions
BEGIN
  INSERT INTO transactions_search (transactions_search, rowid, description, notes)
  VALUES ('delete', OLD.rowid, OLD.description, OLD.notes);
END;

CREATE TRIGGER IF NOT EXISTS trg_tx_search_upd AFTER UPDATE OF description, notes ON transactions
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

constexpr auto kSearchParts = R"sql(
SELECT COUNT(*) FROM sqlite_master
WHERE (type = 'table' AND name = 'transactions_search')
   OR (type = 'trigger' AND tbl_name = 'transactions'
       AND name IN ('trg_tx_search_ins', 'trg_tx_search_del', 'trg_tx_search_upd')))sql";

constexpr auto kRebuildSearch = R"sql(INSERT INTO transactions_search (transactions_search) VALUES ('rebuild'))sql";

}  // namespace

bool has_entry_search(Db& db) { return db.query_int(kSearchParts).value_or(0) == 4; }

void apply_speed_script(Db& db) {
  db.exec_script(kPageCache);
  Transaction tx(db);
  const bool complete = has_entry_search(db);
  db.exec_script(kSpeedScript);
  // An index made before one of its triggers existed may have missed changes: fill it anew.
  if (!complete) db.exec(kRebuildSearch);
  tx.commit();
}

}  // namespace valmora::db
