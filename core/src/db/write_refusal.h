#pragma once
// A connection that refuses writes: once its data folder has moved, what it wrote would stay
// behind in the old folder and be lost at the next start.
//
//   db::refuse_writes(db, "reabra o Valmora para continuar usando a nova pasta");
//   db.exec("INSERT ...");                       // AppError{InvalidInput} with that text
//   { const db::CopyWhileWritesRefused copying(db); db.exec("VACUUM INTO ?1", file); }  // still works
//   { const db::SessionWhileWritesRefused session(db); /* sign out */ }                 // still works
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

// While alive, lets a connection that refuses writes write again; does nothing on a connection
// that accepts writes. Only through the two named kinds below.
class WriteRefusalLifted {
 public:
  WriteRefusalLifted(const WriteRefusalLifted&) = delete;
  WriteRefusalLifted& operator=(const WriteRefusalLifted&) = delete;

 protected:
  explicit WriteRefusalLifted(Db& db);
  ~WriteRefusalLifted();

 private:
  Db& db_;
  bool lifted_ = false;
};

// A copy of the database (VACUUM INTO): it changes nothing in the data.
class CopyWhileWritesRefused : public WriteRefusalLifted {
 public:
  explicit CopyWhileWritesRefused(Db& db) : WriteRefusalLifted(db) {}
};

// The session row (who is using the program now): it belongs to this run of the program alone and
// is made anew at every start, so locking the app and signing out still work, and nothing of the
// family's data stays behind.
class SessionWhileWritesRefused : public WriteRefusalLifted {
 public:
  explicit SessionWhileWritesRefused(Db& db) : WriteRefusalLifted(db) {}
};

}  // namespace valmora::db
