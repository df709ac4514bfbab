#pragma once
// A connection that refuses writes: once its data folder has moved, what it wrote would stay
// behind in the old folder and be lost at the next start.
//
//   db::refuse_writes(db, "reabra o Valmora para continuar usando a nova pasta");
//   db.exec("INSERT ...");                       // AppError{InvalidInput} with that text
//   { const db::CopyWhileWritesRefused copying(db); db.exec("VACUUM INTO ?1", file); }  // still works
#include <optional>
#include <string>

#include "core/src/db/db.h"

namespace valmora::db {

// From now on every statement of `db` that would change the database fails with
// AppError{InvalidInput} `reason`; reading goes on. Lasts as long as the connection.
void refuse_writes(Db& db, std::string reason);

// The reason given to refuse_writes for `db`, or nothing while it accepts writes.
[[nodiscard]] std::optional<std::string> write_refusal(const Db& db);

// The reason for the connection `handle`, or nothing; and its forgetting when it closes.
[[nodiscard]] std::optional<std::string> write_refusal_of(const sqlite3* handle);
void forget_write_refusal(const sqlite3* handle) noexcept;

// While alive, lets the connection make a copy of the database (VACUUM INTO) although it refuses
// writes: a copy changes nothing in the data. Does nothing on a connection that accepts writes.
class CopyWhileWritesRefused {
 public:
  explicit CopyWhileWritesRefused(Db& db);
  ~CopyWhileWritesRefused();
  CopyWhileWritesRefused(const CopyWhileWritesRefused&) = delete;
  CopyWhileWritesRefused& operator=(const CopyWhileWritesRefused&) = delete;

 private:
  Db& db_;
  bool lifted_ = false;
};

}  // namespace valmora::db
