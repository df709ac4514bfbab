/*
 * Puts the database behind the mutex and hands out guards that keep it locked until they are
 * destroyed.
 */
#include "src/app/db_lock.h"

namespace valmora::app {

void DbGuard::abandon() const { owner_->mark_abandoned(); }

void DbLock::install(db::Db db) {
  std::lock_guard<std::mutex> hold(mutex_);
  db_.emplace(std::move(db));
}

LockResult DbLock::lock() {
  if (!db_) return LockResult(commands::db_unavailable_error(kDbNotInitialized));
  std::unique_lock<std::mutex> hold(mutex_);
  // Checked only after taking the mutex, so an abandon made by the previous holder before it
  // released is always seen.
  if (abandoned_.load()) {
    hold.unlock();
    return LockResult(commands::db_unavailable_error(kDbAccessInterrupted));
  }
  return LockResult(DbGuard(this, &*db_, std::move(hold)));
}

}  // namespace valmora::app
