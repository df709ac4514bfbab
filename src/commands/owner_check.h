#pragma once
// The two access checks the command layer runs around a handler. Both are the family and
// session services' rules (core/src/services/common/family_scope.h, .../family/session.h); this
// header is where the command layer calls them.
#include <string_view>

#include "core/src/db/db.h"

namespace valmora::commands {

// After the arguments were read, before the work of an owner-only command:
// AppError{InvalidInput} "só o dono da família pode fazer isso" unless the caller may.
void check_owner(db::Db& db);

// After the name matched, before the arguments are read: while the program waits for someone
// to sign in (a family exists, an owner has a password, nobody is signed in) only auth_status,
// login, logout, get_family and get_preferences run; the rest get AppError{InvalidInput}
// "entre com o seu usuário antes".
void check_session_gate(db::Db& db, std::string_view command);

}  // namespace valmora::commands
