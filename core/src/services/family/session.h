#pragma once
// Who is using the program now. The single `app_session` row names the signed-in member (or
// nobody); the change-history triggers and the authorship of entries read it. Login is required
// while some owner has a password. The owner check `require_owner` is declared with the family
// scope (core/src/services/common/family_scope.h) and implemented here.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/family/family.h"

namespace valmora::services::family {

struct SessionUser {
  std::string user_id;
  std::string name;
  MemberRole role = MemberRole::member;
  bool must_change_password = false;
  bool has_password = false;
};

struct MemberLogin {
  std::string user_id;
  std::string name;
  MemberRole role = MemberRole::member;
  bool has_password = false;
  std::optional<std::string> last_login_at;
};

struct AuthStatus {
  bool login_required = false;
  std::optional<SessionUser> current;
  std::vector<MemberLogin> members;  // ordered as the family's members
};

// The session user's id, or nothing when nobody is signed in.
[[nodiscard]] std::optional<std::string> session_user_id(db::Db& db);
// That user as a member of the current family, or nothing when not a member of it.
// AppError{NotFound} "a família ainda não foi criada" when no family exists.
[[nodiscard]] std::optional<SessionUser> session_user(db::Db& db, const std::string& user_id);
// The role of the session user in the current family; nothing when nobody is signed in or the
// session user is not a member.
[[nodiscard]] std::optional<MemberRole> current_user_role(db::Db& db);
// True when some owner (of any family row) has a password: login is required.
[[nodiscard]] bool owner_password_set(db::Db& db);

// Writes the session row (nothing = nobody) and renews its start stamp.
void set_session_user(db::Db& db, const std::optional<std::string>& user_id);
// At start-up and at logout: no family leaves the row as it is; an owner with a password empties
// it; otherwise the first owner becomes the session user.
void start_session(db::Db& db);

// The text of the refusal for commands that need someone signed in.
inline constexpr std::string_view kSignInFirst = "entre com o seu usuário antes";

// True while the program is locked: a family exists, some owner has a password and nobody who
// is a member of the current family is signed in.
[[nodiscard]] bool sign_in_needed(db::Db& db);
// The session gate of the command layer: false when `command` must not run now, that is while
// sign_in_needed holds and the command is not one of auth_status, login, logout, get_family and
// get_preferences (what the interface calls before anyone signs in).
[[nodiscard]] bool session_allows(db::Db& db, std::string_view command);
// Throws AppError{InvalidInput} "entre com o seu usuário antes" when session_allows is false.
void check_session_gate(db::Db& db, std::string_view command);
// Throws the same refusal while sign_in_needed holds; for system commands that read or change data.
void require_signed_in(db::Db& db);

// The status the interface reads to decide on its sign-in screen.
// AppError{NotFound} "a família ainda não foi criada" when no family exists.
[[nodiscard]] AuthStatus load_auth_status(db::Db& db);

// Signs a member in: AppError{NotFound} "membro não encontrado" for an unknown user;
// AppError{InvalidInput} "este membro ainda não tem senha: peça ao dono para criar uma em
// Configurações → Segurança" without a password; "senha errada" for a wrong one. On a connection
// that refuses writes it writes the session row alone (db::SessionWhileWritesRefused) and leaves
// the stamp of the last sign-in as it was.
AuthStatus login(db::Db& db, const std::string& user_id, std::string_view password);
// Starts the session afresh (nobody while an owner has a password, else the first owner), also
// on a connection that refuses writes (db::SessionWhileWritesRefused).
AuthStatus logout(db::Db& db);
// Sets the session user's own password and clears its must-change flag. Needs someone signed in
// ("entre com o seu usuário antes"); a user with a password must give it as `current` ("a senha
// atual não confere"); a member without one may set it only while no owner has a password ("peça
// ao dono para criar a sua senha").
AuthStatus set_own_password(db::Db& db, const std::optional<std::string>& current, std::string_view new_password);
// Owner-only. Removes the session user's password after checking `current`; without a password
// it answers the unchanged status.
AuthStatus remove_own_password(db::Db& db, std::string_view current);
// Owner-only. Gives a member a temporary password that must be changed at the next sign-in.
// "membro não encontrado" for a user outside the family; an owner's is refused with
// "a senha do dono é trocada em \"Minha senha\"".
AuthStatus reset_member_password(db::Db& db, const std::string& user_id, std::string_view temporary);

}  // namespace valmora::services::family
