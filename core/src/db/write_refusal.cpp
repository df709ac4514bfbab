#include "core/src/db/write_refusal.h"

#include <sqlite3.h>

#include <map>
#include <mutex>

namespace valmora::db {
namespace {

std::mutex& refusals_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<const sqlite3*, std::string>& refusals() {
  static std::map<const sqlite3*, std::string> by_connection;
  return by_connection;
}

}  // namespace

void refuse_writes(Db& db, std::string reason) {
  db.exec_script("PRAGMA query_only = ON");
  const std::lock_guard hold(refusals_mutex());
  refusals()[db.handle()] = std::move(reason);
}

std::optional<std::string> write_refusal(const Db& db) { return write_refusal_of(db.handle()); }

std::optional<std::string> write_refusal_of(const sqlite3* handle) {
  const std::lock_guard hold(refusals_mutex());
  const auto found = refusals().find(handle);
  if (found == refusals().end()) return std::nullopt;
  return found->second;
}

void forget_write_refusal(const sqlite3* handle) noexcept {
  const std::lock_guard hold(refusals_mutex());
  refusals().erase(handle);
}

WriteRefusalLifted::WriteRefusalLifted(Db& db) : db_(db) {
  if (!write_refusal(db_)) return;
  db_.exec_script("PRAGMA query_only = OFF");
  lifted_ = true;
}

WriteRefusalLifted::~WriteRefusalLifted() {
  if (lifted_) sqlite3_exec(db_.handle(), "PRAGMA query_only = ON", nullptr, nullptr, nullptr);
}

}  // namespace valmora::db
