#pragma once
// The one SQLite connection of the application and a thin typed layer over it.
// Every value goes into SQL through a placeholder (?1, ?2, ...); SQL text is always constant.
// Failures of the library throw AppError(DbError) with SQLite's own message and its extended code.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/src/error/app_error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace valmora::db {

using Blob = std::vector<std::uint8_t>;
struct Null {};
inline constexpr Null null{};

// One result row of a stepped statement; valid until the statement steps again.
class Row {
 public:
  explicit Row(sqlite3_stmt* stmt) : stmt_(stmt) {}
  bool is_null(int col) const;
  std::int64_t int64(int col) const;                  // NULL reads 0
  double real(int col) const;
  std::string text(int col) const;                    // NULL reads ""
  std::string_view text_view(int col) const;          // the same, valid until the row moves on
  Blob blob(int col) const;
  std::optional<std::int64_t> opt_int64(int col) const;
  std::optional<std::string> opt_text(int col) const;
  bool boolean(int col) const { return int64(col) != 0; }
  int column_count() const;

 private:
  sqlite3_stmt* stmt_;
};

class Db;
class StatementCache;

// A prepared statement (RAII). Bind with 1-based indexes or all at once. A statement whose text
// was prepared before on the same connection and is idle comes from the connection's cache, and
// goes back there, reset and unbound, when it ends.
class Stmt {
 public:
  Stmt(Db& db, std::string_view sql);
  ~Stmt();
  Stmt(Stmt&& other) noexcept;
  Stmt& operator=(Stmt&&) = delete;
  Stmt(const Stmt&) = delete;

  void bind(int index, std::int64_t value);
  void bind(int index, int value) { bind(index, static_cast<std::int64_t>(value)); }
  void bind(int index, bool value) { bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
  void bind(int index, double value);
  void bind(int index, std::string_view value);
  void bind(int index, const std::string& value) { bind(index, std::string_view(value)); }
  void bind(int index, const char* value) { bind(index, std::string_view(value)); }
  void bind(int index, const Blob& value);
  void bind(int index, Null);
  template <class T>
  void bind(int index, const std::optional<T>& value) {
    if (value) bind(index, *value); else bind(index, null);
  }
  template <class... A>
  Stmt& bind_all(const A&... args) {
    int i = 0;
    (bind(++i, args), ...);
    return *this;
  }

  // Advances; true when a row is available through row().
  bool step();
  Row row() const { return Row(stmt_); }
  // Runs to completion; answers the rows changed (sqlite3_changes).
  int run();
  void reset();

 private:
  Db* db_;
  sqlite3_stmt* stmt_;
  const std::string* key_ = nullptr;  // its text in the connection's cache; none: finalized at the end
};

class Db {
 public:
  // Opens (creating when missing) read-write with URI names and no internal mutex, then sets,
  // in this order: foreign_keys ON, busy timeout 5000 ms, journal_mode WAL, synchronous FULL.
  static Db open(const std::filesystem::path& path);
  ~Db();
  Db(Db&& other) noexcept;
  Db& operator=(Db&& other) noexcept;
  Db(const Db&) = delete;

  sqlite3* handle() const { return db_; }
  const std::filesystem::path& path() const { return path_; }

  // Runs one statement with its values bound in order; answers the rows changed.
  template <class... A>
  int exec(std::string_view sql, const A&... args) {
    Stmt s(*this, sql);
    s.bind_all(args...);
    return s.run();
  }
  // exec() for a write that no kept reading depends on (a table none of them reads, such as the
  // net worth's monthly snapshot): the rows it changes are left out of total_changes(), so what
  // was kept before it stays valid through it.
  template <class... A>
  int exec_uncounted(std::string_view sql, const A&... args) {
    const std::int64_t before = all_changes();
    const int changed = exec(sql, args...);
    uncounted_changes_ += all_changes() - before;
    return changed;
  }
  // Runs a batch of statements without values (migrations, pragmas).
  void exec_script(std::string_view sql);

  // Calls `each(Row)` for every row.
  template <class F, class... A>
  void query(std::string_view sql, F&& each, const A&... args) {
    Stmt s(*this, sql);
    s.bind_all(args...);
    while (s.step()) each(s.row());
  }
  // The first row mapped by `map(Row)`, or nothing.
  template <class F, class... A>
  auto query_one(std::string_view sql, F&& map, const A&... args)
      -> std::optional<std::decay_t<decltype(map(std::declval<Row>()))>> {
    Stmt s(*this, sql);
    s.bind_all(args...);
    if (!s.step()) return std::nullopt;
    return map(s.row());
  }
  // The first column of the first row as a number (NULL or no row: nothing).
  template <class... A>
  std::optional<std::int64_t> query_int(std::string_view sql, const A&... args) {
    Stmt s(*this, sql);
    s.bind_all(args...);
    if (!s.step() || s.row().is_null(0)) return std::nullopt;
    return s.row().int64(0);
  }

  bool in_transaction() const;
  std::int64_t changes() const;
  // Every change of the data through this connection and by others, as far as the library
  // counts them: the rows changed through it since it was opened (sqlite3_total_changes, less
  // those of exec_uncounted) and PRAGMA data_version (commits of other connections); with
  // generation(), a reader can tell that nothing it read may have changed since.
  std::int64_t total_changes() const;
  std::int64_t data_version();
  // A number of this process that no other connection has had, and that changes again whenever
  // pages are copied over the database past the statements (a restore's page copy), which
  // neither count above sees.
  std::uint64_t generation() const { return generation_; }
  void note_pages_replaced();
  // The rowid of the last row inserted through this connection (audit_log ids and the like).
  std::int64_t last_insert_rowid() const;

  // Throws the AppError(DbError) for the connection's last failure.
  [[noreturn]] void fail() const;

  // Idle prepared statements kept for reuse (for tests and measurements).
  std::size_t cached_statements() const;

 private:
  friend class Stmt;
  Db(sqlite3* db, std::filesystem::path path);
  void close() noexcept;
  std::int64_t all_changes() const;
  sqlite3* db_ = nullptr;
  std::filesystem::path path_;
  std::unique_ptr<StatementCache> cache_;
  std::uint64_t generation_ = 0;
  std::int64_t uncounted_changes_ = 0;
};

// "BEGIN IMMEDIATE" on construction (the write lock at once, so another writer is waited for); commit() runs
// "COMMIT"; when COMMIT fails, "ROLLBACK" runs and its error is thrown. No commit(): "ROLLBACK" (failure ignored).
class Transaction {
 public:
  explicit Transaction(Db& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Db& db_;
  bool open_ = true;
};

// "BEGIN" on construction: every read until the end of the scope sees the file as it was at the
// first of them, and no writer of another connection is held up meanwhile. "ROLLBACK" at the end.
class ReadTransaction {
 public:
  explicit ReadTransaction(Db& db);
  ~ReadTransaction();
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  Db& db_;
};

// "SAVEPOINT {name}" on construction, inside a transaction the caller holds. release() runs
// "RELEASE {name}", keeping what was written since. Leaving the scope without release() runs
// "ROLLBACK TO {name}" then "RELEASE {name}": what was written since the savepoint is undone and
// the surrounding transaction goes on. `name` is the code's own constant, never outside text.
class Savepoint {
 public:
  Savepoint(Db& db, std::string_view name);
  ~Savepoint();
  Savepoint(const Savepoint&) = delete;
  Savepoint& operator=(const Savepoint&) = delete;
  void release();
  // Undoes what was written since the savepoint, now; the savepoint ends.
  void rollback();

 private:
  Db& db_;
  std::string name_;
  bool open_ = true;
};

}  // namespace valmora::db
