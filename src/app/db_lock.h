#pragma once
// The database lock: the one connection of the application behind one mutex, with the mark
// left by a holder that failed abnormally. Every command road that needs the database takes it
// through lock_database; commands therefore run one at a time.
//
//   auto locked = app::lock_database(state.db);
//   if (!locked) return answer_error(locked.error());
//   services::do_work(locked.db());          // the guard releases the lock at the end of scope
//
// An AppError thrown by the work is an ordinary failure: it leaves the lock usable. Any other
// exception is abnormal: whoever catches it while holding the guard calls abandon() (or runs the
// work through DbGuard::run, which does so), and every later lock_database answers
// DB_UNAVAILABLE "o acesso ao banco foi interrompido por um erro anterior" until the restart.
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include "core/src/db/db.h"
#include "src/commands/api_error.h"

namespace valmora::app {

inline constexpr std::string_view kDbNotInitialized = "o banco de dados não foi inicializado";
inline constexpr std::string_view kDbAccessInterrupted = "o acesso ao banco foi interrompido por um erro anterior";

class DbLock;

// Holds the lock; gives the connection while alive. Movable, not copyable.
class DbGuard {
 public:
  DbGuard(DbGuard&&) noexcept = default;
  DbGuard& operator=(DbGuard&&) noexcept = default;
  DbGuard(const DbGuard&) = delete;
  DbGuard& operator=(const DbGuard&) = delete;

  db::Db& db() const { return *db_; }
  // Marks the lock abandoned (an abnormal failure happened while holding it).
  void abandon() const;
  // Calls fn(db). An AppError passes through untouched; any other exception marks the lock
  // abandoned and is rethrown.
  template <class F>
  decltype(auto) run(F&& fn) const {
    try {
      return std::forward<F>(fn)(*db_);
    } catch (const AppError&) {
      throw;
    } catch (...) {
      abandon();
      throw;
    }
  }

 private:
  friend class DbLock;
  DbGuard(DbLock* owner, db::Db* db, std::unique_lock<std::mutex> lock)
      : owner_(owner), db_(db), lock_(std::move(lock)) {}
  DbLock* owner_;
  db::Db* db_;
  std::unique_lock<std::mutex> lock_;
};

// The outcome of lock_database: the guard, or the DB_UNAVAILABLE error.
class LockResult {
 public:
  explicit LockResult(DbGuard guard) : guard_(std::move(guard)) {}
  explicit LockResult(commands::ApiError error) : error_(std::move(error)) {}
  explicit operator bool() const { return guard_.has_value(); }
  DbGuard& guard() { return *guard_; }
  db::Db& db() { return guard_->db(); }
  const commands::ApiError& error() const { return error_; }

 private:
  std::optional<DbGuard> guard_;
  commands::ApiError error_;
};

class DbLock {
 public:
  DbLock() = default;  // no database: start-up could not open one
  explicit DbLock(db::Db db) : db_(std::move(db)) {}
  DbLock(const DbLock&) = delete;
  DbLock& operator=(const DbLock&) = delete;

  // Start-up: puts the opened database behind the lock (replacing any earlier one).
  void install(db::Db db);
  // Whether a database is behind the lock (fixed after start-up).
  [[nodiscard]] bool has_database() const { return db_.has_value(); }
  [[nodiscard]] bool abandoned() const { return abandoned_.load(); }
  void mark_abandoned() { abandoned_.store(true); }

  // lock_database: no database -> DB_UNAVAILABLE "o banco de dados não foi inicializado"; else
  // waits for the lock; marked abandoned -> releases it at once and answers DB_UNAVAILABLE
  // "o acesso ao banco foi interrompido por um erro anterior"; else the guard.
  [[nodiscard]] LockResult lock();

 private:
  std::mutex mutex_;
  std::optional<db::Db> db_;
  std::atomic<bool> abandoned_{false};
};

// The same as lock.lock(), under the name the rest of the program uses.
[[nodiscard]] inline LockResult lock_database(DbLock& lock) { return lock.lock(); }

}  // namespace valmora::app
