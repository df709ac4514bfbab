/*
 * Keeps track of who is signed in and decides which commands may run. A single app_session row (id
 * 1) holds the session user. The owners' password state decides whether signing in is needed at
 * all: while no owner has a password, start_session signs the first owner in automatically, and
 * once one has, commands outside kOpenWhileLocked wait for login. login, logout and the password
 * calls write through this row and through users, and each answers a fresh AuthStatus from
 * load_auth_status.
 */
#include "core/src/services/family/session.h"

#include <array>

#include "core/src/db/write_refusal.h"
#include "core/src/error/app_error.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/family/passwords.h"

namespace valmora::services {
namespace {

constexpr auto kSessionUserId = R"sql(SELECT user_id FROM app_session WHERE id = 1)sql";
// Joined with the current family, so a session user who is not a member of it reads as no user.
constexpr auto kSessionUser = R"sql(SELECT u.id, u.name, m.role, u.must_change_password, u.password_hash IS NOT NULL
FROM users u JOIN family_members m ON m.user_id = u.id
WHERE u.id = ?1 AND m.family_id = ?2)sql";
// Looks at the owners of every family in the database, not only the current one.
constexpr auto kOwnerPasswordSet = R"sql(SELECT EXISTS (
  SELECT 1 FROM family_members m JOIN users u ON u.id = m.user_id
  WHERE m.role = 'owner' AND u.password_hash IS NOT NULL))sql";
// An upsert on the fixed id 1, so the table holds at most one session row; a NULL user_id signs
// everyone out.
constexpr auto kSetSessionUser = R"sql(INSERT INTO app_session (id, user_id) VALUES (1, ?1)
ON CONFLICT (id) DO UPDATE SET user_id = excluded.user_id, started_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))sql";
// The earliest owner by created_at. When there is no owner the query gives nothing, and the
// session is then emptied.
constexpr auto kFirstOwner =
    R"sql(SELECT user_id FROM family_members WHERE role = 'owner' ORDER BY created_at LIMIT 1)sql";
// The same order as the family's members: owner first (the comparison is 1 for the owner, which
// sorts first under DESC), then by joining time, then by user id for ties.
constexpr auto kLoginMembers = R"sql(SELECT u.id, u.name, m.role, u.password_hash IS NOT NULL, u.last_login_at
FROM users u JOIN family_members m ON m.user_id = u.id
WHERE m.family_id = ?1
ORDER BY m.role = 'owner' DESC, m.created_at, u.id)sql";
// The join makes a user outside every family read as no row, so login reports that user as not
// found.
constexpr auto kLoginHash =
    R"sql(SELECT u.password_hash FROM users u JOIN family_members m ON m.user_id = u.id WHERE u.id = ?1)sql";
constexpr auto kStampLogin =
    R"sql(UPDATE users SET last_login_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?1)sql";
constexpr auto kUserHash = R"sql(SELECT password_hash FROM users WHERE id = ?1)sql";
constexpr auto kSetOwnPassword = R"sql(UPDATE users SET password_hash = ?2, must_change_password = 0,
  updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?1)sql";
constexpr auto kRemovePassword =
    R"sql(UPDATE users SET password_hash = NULL, must_change_password = 0 WHERE id = ?1)sql";
constexpr auto kResetPassword = R"sql(UPDATE users SET password_hash = ?2, must_change_password = 1,
  updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?1)sql";

// What the interface calls before anyone signs in.
constexpr std::array<std::string_view, 5> kOpenWhileLocked = {"auth_status", "login", "logout", "get_family",
                                                               "get_preferences"};

// The stored hash of a user: outer nothing when there is no row, inner nothing for no password.
std::optional<std::optional<std::string>> read_hash(db::Db& db, std::string_view sql, const std::string& user_id) {
  return db.query_one(sql, [](const db::Row& row) { return row.opt_text(0); }, user_id);
}

}  // namespace

// Decides in steps: an owner passes and a plain member is refused. With no signed-in member, the
// call passes while no family exists or while no owner has a password, and is refused once one
// has.
void require_owner(db::Db& db) {
  const auto role = family::current_user_role(db);
  if (role == family::MemberRole::owner) return;
  if (role == family::MemberRole::member) throw invalid_input("só o dono da família pode fazer isso");
  if (!find_current_family_id(db)) return;
  if (family::owner_password_set(db)) throw invalid_input("só o dono da família pode fazer isso");
}

namespace family {

std::optional<std::string> session_user_id(db::Db& db) {
  // No row and a row with a NULL user both come out as nothing.
  auto id = db.query_one(kSessionUserId, [](const db::Row& row) { return row.opt_text(0); });
  if (!id) return std::nullopt;
  return std::move(*id);
}

std::optional<SessionUser> session_user(db::Db& db, const std::string& user_id) {
  // current_family_id throws NotFound when no family exists, so this call needs a family first.
  const auto family_id = current_family_id(db);
  return db.query_one(
      kSessionUser,
      [](const db::Row& row) {
        // must_change_password counts as set only when it is exactly 1.
        return SessionUser{row.text(0), row.text(1), read_role(row.text(2)), row.int64(3) == 1, row.boolean(4)};
      },
      user_id, family_id);
}

std::optional<MemberRole> current_user_role(db::Db& db) {
  const auto id = session_user_id(db);
  if (!id) return std::nullopt;
  const auto user = session_user(db, *id);
  if (!user) return std::nullopt;
  return user->role;
}

bool owner_password_set(db::Db& db) { return db.query_int(kOwnerPasswordSet).value_or(0) != 0; }

void set_session_user(db::Db& db, const std::optional<std::string>& user_id) { db.exec(kSetSessionUser, user_id); }

// With a family but no owner password, the first owner is signed in without a password. Once an
// owner has a password, the session is emptied and login is needed.
void start_session(db::Db& db) {
  if (!find_current_family_id(db)) return;
  if (owner_password_set(db)) {
    set_session_user(db, std::nullopt);
    return;
  }
  set_session_user(db, db.query_one(kFirstOwner, [](const db::Row& row) { return row.text(0); }));
}

bool sign_in_needed(db::Db& db) {
  if (!find_current_family_id(db)) return false;
  if (!owner_password_set(db)) return false;
  // Sign-in is needed only when a family exists, an owner has a password and the session holds no
  // member of the current family.
  return !current_user_role(db).has_value();
}

bool session_allows(db::Db& db, std::string_view command) {
  // Listed commands pass even while locked; every other command depends on sign_in_needed.
  for (const auto open : kOpenWhileLocked) {
    if (command == open) return true;
  }
  return !sign_in_needed(db);
}

void check_session_gate(db::Db& db, std::string_view command) {
  if (!session_allows(db, command)) throw invalid_input(kSignInFirst);
}

void require_signed_in(db::Db& db) {
  if (sign_in_needed(db)) throw invalid_input(kSignInFirst);
}

AuthStatus load_auth_status(db::Db& db) {
  const auto family_id = current_family_id(db);
  AuthStatus status;
  db.query(
      kLoginMembers,
      [&](const db::Row& row) {
        status.members.push_back(
            {row.text(0), row.text(1), read_role(row.text(2)), row.boolean(3), row.opt_text(4)});
      },
      family_id);
  // A session user id that is not a member of the family leaves current empty instead of failing.
  if (const auto id = session_user_id(db)) status.current = session_user(db, *id);
  status.login_required = owner_password_set(db);
  return status;
}

AuthStatus login(db::Db& db, const std::string& user_id, std::string_view password) {
  // The checks run in order (unknown user, then no password, then wrong password), and each comes
  // before anything is written.
  const auto hash = read_hash(db, kLoginHash, user_id);
  if (!hash) throw not_found("membro não encontrado");
  if (!*hash) {
    throw invalid_input("este membro ainda não tem senha: peça ao dono para criar uma em Configurações → Segurança");
  }
  if (!verify_password(password, **hash)) throw invalid_input("senha errada");
  // Once the data folder has moved, the stamp of the sign-in would stay behind in the old folder:
  // signing in then writes only this run's session row, as signing out does.
  if (!db::write_refusal(db)) db.exec(kStampLogin, user_id);
  {
    // The guard lives only for the session write, so load_auth_status below runs without it.
    const db::SessionWhileWritesRefused session(db);
    set_session_user(db, user_id);
  }
  return load_auth_status(db);
}

AuthStatus logout(db::Db& db) {
  {
    const db::SessionWhileWritesRefused session(db);
    start_session(db);
  }
  return load_auth_status(db);
}

AuthStatus set_own_password(db::Db& db, const std::optional<std::string>& current, std::string_view new_password) {
  const auto user_id = session_user_id(db);
  if (!user_id) throw invalid_input(kSignInFirst);
  const auto hash = read_hash(db, kUserHash, *user_id);
  // With no stored password, the owner may always set one, and anyone may while no owner has a
  // password; otherwise the owner must create it. When a password is stored, an absent current
  // password is checked as empty text.
  if (!hash || !*hash) {
    if (current_user_role(db) != MemberRole::owner && owner_password_set(db)) {
      throw invalid_input("peça ao dono para criar a sua senha");
    }
  } else if (!verify_password(current.value_or(""), **hash)) {
    throw invalid_input("a senha atual não confere");
  }
  check_user_password(new_password);
  // Clears must_change_password, which ends the temporary state set by reset_member_password.
  db.exec(kSetOwnPassword, *user_id, hash_password(new_password));
  return load_auth_status(db);
}

AuthStatus remove_own_password(db::Db& db, std::string_view current) {
  const auto user_id = session_user_id(db);
  if (!user_id) throw invalid_input(kSignInFirst);
  const auto hash = read_hash(db, kUserHash, *user_id);
  // Removing a password that does not exist changes nothing and still answers the status.
  if (!hash || !*hash) return load_auth_status(db);
  if (!verify_password(current, **hash)) throw invalid_input("a senha atual não confere");
  db.exec(kRemovePassword, *user_id);
  return load_auth_status(db);
}

AuthStatus reset_member_password(db::Db& db, const std::string& user_id, std::string_view temporary) {
  // Looked up within the current family, so a user of another family is reported as not found.
  const auto member = session_user(db, user_id);
  if (!member) throw not_found("membro não encontrado");
  if (member->role == MemberRole::owner) throw invalid_input("a senha do dono é trocada em \"Minha senha\"");
  check_user_password(temporary);
  // The temporary password is stored with must_change_password set to 1.
  db.exec(kResetPassword, user_id, hash_password(temporary));
  return load_auth_status(db);
}

}  // namespace family
}  // namespace valmora::services
