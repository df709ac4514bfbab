#include "core/src/db/db.h"

#include <sqlite3.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "core/src/db/write_refusal.h"

namespace valmora::db {

// Prepared statements of one connection kept between uses, by SQL text. Preparing costs far
// more than running for the short statements the services issue one row at a time (an insert
// into the entries compiles its triggers each time), so each text is prepared once and its
// statement reused; a text in use twice at once gets a second statement. Only idle statements
// are held: reset, with no bindings, so they keep no lock nor any value.
class StatementCache {
 public:
  static constexpr std::size_t kMaxTexts = 1024;  // texts built at run time stop being kept past it
  static constexpr std::size_t kMaxIdlePerText = 4;

  ~StatementCache() { clear(); }

  // An idle statement of `sql` (removed from the cache) or null, and the key to return it under
  // (null when the cache is full of other texts).
  std::pair<sqlite3_stmt*, const std::string*> take(std::string_view sql) {
    auto it = idle_.find(sql);
    if (it == idle_.end()) {
      if (idle_.size() >= kMaxTexts) return {nullptr, nullptr};
      it = idle_.emplace(std::string(sql), std::vector<sqlite3_stmt*>{}).first;
    }
    if (it->second.empty()) return {nullptr, &it->first};
    sqlite3_stmt* stmt = it->second.back();
    it->second.pop_back();
    --count_;
    return {stmt, &it->first};
  }

  // Keeps `stmt` (already reset and unbound) for the next use of `key`, or finalizes it.
  void give_back(const std::string& key, sqlite3_stmt* stmt) noexcept {
    const auto it = idle_.find(key);
    if (it == idle_.end() || it->second.size() >= kMaxIdlePerText) {
      sqlite3_finalize(stmt);
      return;
    }
    try {
      it->second.push_back(stmt);
      ++count_;
    } catch (...) {
      sqlite3_finalize(stmt);
    }
  }

  void clear() noexcept {
    for (auto& [key, stmts] : idle_) {
      for (sqlite3_stmt* stmt : stmts) sqlite3_finalize(stmt);
      stmts.clear();
    }
    idle_.clear();
    count_ = 0;
  }

  std::size_t size() const { return count_; }

 private:
  std::map<std::string, std::vector<sqlite3_stmt*>, std::less<>> idle_;
  std::size_t count_ = 0;
};

namespace {

// The error of the connection's last failure, `detail` being the library's text: a write refused
// by refuse_writes is told in the refusal's own words.
AppError error_of(sqlite3* handle, std::string_view detail) {
  const int code = sqlite3_extended_errcode(handle);
  if ((code & 0xff) == SQLITE_READONLY) {
    if (auto reason = write_refusal_of(handle)) return invalid_input(*reason);
  }
  return db_error(detail, code);
}

[[noreturn]] void throw_for(sqlite3* db) {
  if (db == nullptr) throw db_error("out of memory", SQLITE_NOMEM);
  throw db_error(sqlite3_errmsg(db), sqlite3_extended_errcode(db));
}

// True when what follows the first statement is only blanks, semicolons and comments. A second
// statement in a Stmt would be silently skipped by SQLite, so it is refused instead.
bool only_trailing_noise(const char* tail, const char* end) {
  while (tail < end) {
    const char c = *tail;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ';') {
      ++tail;
    } else if (c == '-' && tail + 1 < end && tail[1] == '-') {
      while (tail < end && *tail != '\n') ++tail;
    } else if (c == '/' && tail + 1 < end && tail[1] == '*') {
      tail += 2;
      while (tail + 1 < end && !(tail[0] == '*' && tail[1] == '/')) ++tail;
      tail += 2;
    } else {
      return false;
    }
  }
  return true;
}

// Runs a statement whose failure must not throw (the rollback of a guard that is unwinding).
void exec_quietly(sqlite3* db, const char* sql) noexcept {
  if (db != nullptr) sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

}  // namespace

// ---- Row ----

bool Row::is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

std::int64_t Row::int64(int col) const { return sqlite3_column_int64(stmt_, col); }

double Row::real(int col) const { return sqlite3_column_double(stmt_, col); }

std::string Row::text(int col) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  if (data == nullptr) return {};
  return std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
}

std::string_view Row::text_view(int col) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  if (data == nullptr) return {};
  return {data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))};
}

Blob Row::blob(int col) const {
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, col));
  if (data == nullptr) return {};
  return Blob(data, data + sqlite3_column_bytes(stmt_, col));
}

std::optional<std::int64_t> Row::opt_int64(int col) const {
  if (is_null(col)) return std::nullopt;
  return int64(col);
}

std::optional<std::string> Row::opt_text(int col) const {
  if (is_null(col)) return std::nullopt;
  return text(col);
}

int Row::column_count() const { return sqlite3_column_count(stmt_); }

// ---- Stmt ----

Stmt::Stmt(Db& db, std::string_view sql) : db_(&db), stmt_(nullptr) {
  if (db.cache_ != nullptr) {
    const auto [idle, key] = db.cache_->take(sql);
    key_ = key;
    if (idle != nullptr) {
      stmt_ = idle;
      return;
    }
  }
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    db.fail();
  }
  if (stmt_ == nullptr) {
    // Empty text or only a comment: SQLite prepares nothing. Treat it as a misuse, never as a no-op.
    throw db_error("statement has no SQL", SQLITE_MISUSE);
  }
  if (tail != nullptr && !only_trailing_noise(tail, sql.data() + sql.size())) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    throw db_error("more than one statement in one Stmt (use exec_script)", SQLITE_MISUSE);
  }
}

Stmt::~Stmt() {
  if (stmt_ == nullptr) return;
  if (key_ != nullptr && db_->cache_ != nullptr) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    db_->cache_->give_back(*key_, stmt_);
  } else {
    sqlite3_finalize(stmt_);
  }
}

Stmt::Stmt(Stmt&& other) noexcept : db_(other.db_), stmt_(other.stmt_), key_(other.key_) { other.stmt_ = nullptr; }

void Stmt::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) db_->fail();
}

void Stmt::bind(int index, double value) {
  if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) db_->fail();
}

void Stmt::bind(int index, std::string_view value) {
  // An empty view may have a null data pointer; SQLite would bind NULL for it, so give it a real "".
  const char* data = value.data() != nullptr ? value.data() : "";
  if (sqlite3_bind_text64(stmt_, index, data, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) db_->fail();
}

void Stmt::bind(int index, const Blob& value) {
  static const std::uint8_t kEmpty = 0;
  const void* data = value.empty() ? static_cast<const void*>(&kEmpty) : value.data();
  if (sqlite3_bind_blob64(stmt_, index, data, value.size(), SQLITE_TRANSIENT) != SQLITE_OK) db_->fail();
}

void Stmt::bind(int index, Null) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) db_->fail();
}

bool Stmt::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Keep the message before the reset, then leave the statement ready to run again.
  const AppError error = error_of(db_->handle(), sqlite3_errmsg(db_->handle()));
  sqlite3_reset(stmt_);
  throw error;
}

int Stmt::run() {
  while (step()) {
  }
  return sqlite3_changes(db_->handle());
}

void Stmt::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

// ---- Db ----

Db Db::open(const std::filesystem::path& path) {
  sqlite3* handle = nullptr;
  constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(path.string().c_str(), &handle, kFlags, nullptr);
  if (rc != SQLITE_OK) {
    const AppError error = handle != nullptr ? db_error(sqlite3_errmsg(handle), sqlite3_extended_errcode(handle))
                                             : db_error(sqlite3_errstr(rc), rc);
    sqlite3_close_v2(handle);
    throw error;
  }
  Db db(handle, path);
  sqlite3_extended_result_codes(handle, 1);
  db.exec_script("PRAGMA foreign_keys = ON;");
  if (sqlite3_busy_timeout(handle, 5000) != SQLITE_OK) db.fail();
  db.exec_script("PRAGMA journal_mode = WAL;");
  db.exec_script("PRAGMA synchronous = FULL;");
  return db;
}

namespace {

std::atomic<std::uint64_t> g_generations{0};

}  // namespace

Db::Db(sqlite3* db, std::filesystem::path path)
    : db_(db), path_(std::move(path)), cache_(std::make_unique<StatementCache>()), generation_(++g_generations) {}

Db::~Db() { close(); }

void Db::close() noexcept {
  // Statements first: a connection closed with statements left open would linger as a zombie.
  if (cache_ != nullptr) cache_->clear();
  if (db_ != nullptr) {
    forget_write_refusal(db_);
    sqlite3_close_v2(db_);
  }
  db_ = nullptr;
}

Db::Db(Db&& other) noexcept
    : db_(other.db_),
      path_(std::move(other.path_)),
      cache_(std::move(other.cache_)),
      generation_(other.generation_),
      uncounted_changes_(other.uncounted_changes_) {
  other.db_ = nullptr;
}

Db& Db::operator=(Db&& other) noexcept {
  if (this != &other) {
    close();
    db_ = other.db_;
    path_ = std::move(other.path_);
    cache_ = std::move(other.cache_);
    generation_ = other.generation_;
    uncounted_changes_ = other.uncounted_changes_;
    other.db_ = nullptr;
  }
  return *this;
}

std::size_t Db::cached_statements() const { return cache_ != nullptr ? cache_->size() : 0; }

void Db::exec_script(std::string_view sql) {
  const std::string text(sql);
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    const std::string detail = message != nullptr ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    throw error_of(db_, detail);
  }
}

bool Db::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

std::int64_t Db::changes() const { return sqlite3_changes64(db_); }

std::int64_t Db::all_changes() const { return sqlite3_total_changes64(db_); }

std::int64_t Db::total_changes() const { return all_changes() - uncounted_changes_; }

std::int64_t Db::data_version() { return query_int("PRAGMA data_version").value_or(0); }

void Db::note_pages_replaced() { generation_ = ++g_generations; }

std::int64_t Db::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

void Db::fail() const { throw_for(db_); }

// ---- Transaction ----

Transaction::Transaction(Db& db) : db_(db) { db_.exec_script("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  if (open_) exec_quietly(db_.handle(), "ROLLBACK");
}

void Transaction::commit() {
  if (!open_) return;
  open_ = false;
  try {
    db_.exec_script("COMMIT");
  } catch (...) {
    // COMMIT can fail and leave the transaction open (a busy file, a deferred constraint):
    // undo it so the connection is usable, and report the commit's own error.
    exec_quietly(db_.handle(), "ROLLBACK");
    throw;
  }
}

// ---- ReadTransaction ----

ReadTransaction::ReadTransaction(Db& db) : db_(db) { db_.exec_script("BEGIN"); }

ReadTransaction::~ReadTransaction() { exec_quietly(db_.handle(), "ROLLBACK"); }

// ---- Savepoint ----

// The savepoint's statements go through Stmt, so that one taken per row of a batch is prepared once.
Savepoint::Savepoint(Db& db, std::string_view name) : db_(db), name_(name) { db_.exec("SAVEPOINT " + name_); }

Savepoint::~Savepoint() {
  if (!open_) return;
  const std::string undo = "ROLLBACK TO " + name_ + "; RELEASE " + name_;
  exec_quietly(db_.handle(), undo.c_str());
}

void Savepoint::release() {
  if (!open_) return;
  open_ = false;
  db_.exec("RELEASE " + name_);
}

void Savepoint::rollback() {
  if (!open_) return;
  open_ = false;
  db_.exec("ROLLBACK TO " + name_);
  db_.exec("RELEASE " + name_);
}

}  // namespace valmora::db
