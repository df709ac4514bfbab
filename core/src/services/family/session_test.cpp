/*
 * Tests the session rules against a temporary database: who counts as signed in, when login is
 * required, the owner check, setting, removing and resetting passwords, and the command gate. Each
 * fixture test starts from a family whose owner Ana is signed in and whose member Bia has no
 * password. lock_with_owner_password moves it into the locked state that most refusals need.
 * Errors are matched by kind and by their exact Portuguese text, so a changed message in the
 * service must be changed here too.
 */
#include "core/src/services/family/session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/src/db/test_support.h"
#include "core/src/error/app_error.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/family/passwords.h"
#include "core/src/testing/test_helpers.h"

namespace valmora::services::family {
namespace {

using testing::expect_error;

// The refusal require_owner throws, both for a plain member and for nobody signed in while an
// owner has a password.
constexpr auto kOwnerOnly = "só o dono da família pode fazer isso";

// A family with the owner Ana and the member Bia; Ana is signed in.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Members come in family order, so the owner who created the family is at index 0.
    const auto f = setup_family(db_, "Casa", "Ana", std::nullopt);
    ana_ = f.members[0].user_id;
    // add_family_member answers the whole family; Ana holds index 0, so the new member is at index
    // 1.
    bia_ = add_family_member(db_, "Bia").members[1].user_id;
  }
  // Gives Ana a password and leaves nobody signed in.
  void lock_with_owner_password() {
    // This must run before logout, since set_own_password needs someone signed in. Ana has no
    // password yet, so no current one is given. Logout then sees an owner password and empties the
    // session row.
    set_own_password(db_, std::nullopt, "senha-da-ana");
    logout(db_);
  }

  // temp_ is declared before db_ because members are built in declaration order, and db_ binds to
  // temp_.db.
  db::TempDb temp_ = db::make_temp_db();
  db::Db& db_ = temp_.db;
  std::string ana_;
  std::string bia_;
};

// Without a family, the owner check and start_session pass, nobody is signed in and the gate is
// open. Only load_auth_status refuses.
TEST(SessionWithoutFamily, OwnerCheckAndSessionPassBeforeSetup) {
  auto temp = db::make_temp_db();
  EXPECT_NO_THROW(require_owner(temp.db));
  EXPECT_NO_THROW(start_session(temp.db));
  EXPECT_FALSE(session_user_id(temp.db).has_value());
  EXPECT_FALSE(sign_in_needed(temp.db));
  EXPECT_TRUE(session_allows(temp.db, "list_accounts"));
  expect_error([&] { (void)load_auth_status(temp.db); }, ErrorKind::NotFound, "a família ainda não foi criada");
}

TEST_F(SessionTest, OwnerCheck) {
  // No owner password: the owner and nobody pass, a member is refused.
  EXPECT_NO_THROW(require_owner(db_));
  // set_session_user writes the row without any check, so the tests can place any user or nobody.
  set_session_user(db_, std::nullopt);
  EXPECT_NO_THROW(require_owner(db_));
  set_session_user(db_, bia_);
  expect_error([&] { require_owner(db_); }, ErrorKind::InvalidInput, kOwnerOnly);

  // With an owner password nobody signed in is refused too.
  set_session_user(db_, ana_);
  lock_with_owner_password();
  // Ana is no longer signed in after the lock, so the refusal comes from the empty session.
  expect_error([&] { require_owner(db_); }, ErrorKind::InvalidInput, kOwnerOnly);
  login(db_, ana_, "senha-da-ana");
  EXPECT_NO_THROW(require_owner(db_));
}

TEST_F(SessionTest, LogoutWithAndWithoutOwnerPassword) {
  set_session_user(db_, bia_);
  auto status = logout(db_);  // no owner password: the first owner again
  ASSERT_TRUE(status.current.has_value());
  EXPECT_EQ(status.current->user_id, ana_);
  EXPECT_FALSE(status.login_required);

  // Ana is signed in as the first owner and has no password, so no current one is needed.
  status = set_own_password(db_, std::nullopt, "senha-da-ana");
  EXPECT_TRUE(status.login_required);
  ASSERT_TRUE(status.current.has_value());
  EXPECT_TRUE(status.current->has_password);
  // The stored value has the shape of 32 hex characters, a dollar sign and 64 hex characters,
  // never the password text.
  EXPECT_THAT(*db_.query_one("SELECT password_hash FROM users WHERE id = ?1",
                             [](const db::Row& r) { return r.text(0); }, ana_),
              ::testing::MatchesRegex("^[0-9a-f]{32}\\$[0-9a-f]{64}$"));

  status = logout(db_);
  EXPECT_TRUE(status.login_required);
  EXPECT_FALSE(status.current.has_value());
  // The members keep family order, with Ana first. last_login_at stays empty because only login
  // stamps it.
  ASSERT_EQ(status.members.size(), 2u);
  EXPECT_EQ(status.members[0].user_id, ana_);
  EXPECT_TRUE(status.members[0].has_password);
  EXPECT_FALSE(status.members[1].has_password);
  EXPECT_FALSE(status.members[0].last_login_at.has_value());

  // start_session at the next start leaves nobody signed in as well.
  set_session_user(db_, ana_);
  // With an owner password, start_session empties the row even though Ana was placed there.
  start_session(db_);
  EXPECT_FALSE(session_user_id(db_).has_value());
}

TEST_F(SessionTest, LoginAnswers) {
  lock_with_owner_password();
  // The refusals are checked in order: an unknown user, then a member without a password, then a
  // wrong password.
  expect_error([&] { login(db_, "desconhecido", "x"); }, ErrorKind::NotFound, "membro não encontrado");
  expect_error([&] { login(db_, bia_, "qualquer"); }, ErrorKind::InvalidInput,
               "este membro ainda não tem senha: peça ao dono para criar uma em Configurações → Segurança");
  expect_error([&] { login(db_, ana_, "errada"); }, ErrorKind::InvalidInput, "senha errada");
  // A failed login leaves the session row empty.
  EXPECT_FALSE(session_user_id(db_).has_value());

  const auto status = login(db_, ana_, "senha-da-ana");
  ASSERT_TRUE(status.current.has_value());
  EXPECT_EQ(status.current->user_id, ana_);
  EXPECT_EQ(status.current->role, MemberRole::owner);
  // A successful login stamps the member's last sign-in.
  EXPECT_TRUE(status.members[0].last_login_at.has_value());

  // A damaged stored hash never matches.
  db_.exec("UPDATE users SET password_hash = 'abc$def' WHERE id = ?1", ana_);
  // The stored value 'abc$def' does not have the hash shape, yet it answers "senha errada" like
  // any mismatch.
  expect_error([&] { login(db_, ana_, "senha-da-ana"); }, ErrorKind::InvalidInput, "senha errada");
}

TEST_F(SessionTest, TemporaryPasswordMustBeChanged) {
  set_own_password(db_, std::nullopt, "senha-da-ana");
  // Ana is still signed in as owner, so she may reset Bia's password.
  auto status = reset_member_password(db_, bia_, "temp1");
  EXPECT_TRUE(status.members[1].has_password);
  expect_error([&] { reset_member_password(db_, ana_, "outra1"); }, ErrorKind::InvalidInput,
               "a senha do dono é trocada em \"Minha senha\"");
  expect_error([&] { reset_member_password(db_, "desconhecido", "outra1"); }, ErrorKind::NotFound,
               "membro não encontrado");
  // "abc" has 3 characters, below the 4 to 128 range.
  expect_error([&] { reset_member_password(db_, bia_, "abc"); }, ErrorKind::InvalidInput,
               "a senha precisa ter de 4 a 128 caracteres");

  logout(db_);
  // The temporary password signs Bia in, but with the must-change flag set.
  status = login(db_, bia_, "temp1");
  ASSERT_TRUE(status.current.has_value());
  EXPECT_TRUE(status.current->must_change_password);
  EXPECT_EQ(status.current->role, MemberRole::member);

  // Bia now has a password, so giving no current one counts as a mismatch.
  expect_error([&] { set_own_password(db_, std::nullopt, "nova-da-bia"); }, ErrorKind::InvalidInput,
               "a senha atual não confere");
  expect_error([&] { set_own_password(db_, std::string("errada"), "nova-da-bia"); }, ErrorKind::InvalidInput,
               "a senha atual não confere");
  // The right current password sets the new one and clears the flag.
  status = set_own_password(db_, std::string("temp1"), "nova-da-bia");
  EXPECT_FALSE(status.current->must_change_password);
  logout(db_);
  expect_error([&] { login(db_, bia_, "temp1"); }, ErrorKind::InvalidInput, "senha errada");
  EXPECT_NO_THROW(login(db_, bia_, "nova-da-bia"));
}

TEST_F(SessionTest, OwnPasswordRules) {
  // Nobody signed in.
  set_session_user(db_, std::nullopt);
  // With nobody signed in, this refusal comes before any password rule.
  expect_error([&] { set_own_password(db_, std::nullopt, "abcd"); }, ErrorKind::InvalidInput,
               "entre com o seu usuário antes");
  expect_error([&] { remove_own_password(db_, "abcd"); }, ErrorKind::InvalidInput, "entre com o seu usuário antes");

  // A member may set a first password only while no owner has one.
  set_session_user(db_, bia_);
  // No owner has a password yet, so Bia may set her first one.
  EXPECT_NO_THROW(set_own_password(db_, std::nullopt, "da-bia"));
  // Clears Bia's hash directly, so she is again a member without a password.
  db_.exec("UPDATE users SET password_hash = NULL WHERE id = ?1", bia_);
  set_session_user(db_, ana_);
  // Once the owner has a password, a member's first password must come from the owner.
  set_own_password(db_, std::nullopt, "senha-da-ana");
  set_session_user(db_, bia_);
  expect_error([&] { set_own_password(db_, std::nullopt, "da-bia"); }, ErrorKind::InvalidInput,
               "peça ao dono para criar a sua senha");

  // The owner removes its password with the current one; login is then no longer required.
  set_session_user(db_, ana_);
  expect_error([&] { remove_own_password(db_, "errada"); }, ErrorKind::InvalidInput, "a senha atual não confere");
  // Ana's was the only owner password, so login stops being required.
  auto status = remove_own_password(db_, "senha-da-ana");
  EXPECT_FALSE(status.login_required);
  status = remove_own_password(db_, "");  // no password: unchanged status
  EXPECT_FALSE(status.members[0].has_password);
}

TEST_F(SessionTest, SessionGate) {
  // While no owner has a password, the gate lets every command through.
  EXPECT_FALSE(sign_in_needed(db_));
  EXPECT_TRUE(session_allows(db_, "list_accounts"));
  lock_with_owner_password();
  EXPECT_TRUE(sign_in_needed(db_));
  for (const auto open : {"auth_status", "login", "logout", "get_family", "get_preferences"}) {
    EXPECT_TRUE(session_allows(db_, open)) << open;
  }
  // Matching is exact and case-sensitive: "Login" is refused, and so are commands that change
  // data.
  for (const auto closed : {"list_accounts", "set_theme", "setup_family", "set_own_password", "Login", "api"}) {
    EXPECT_FALSE(session_allows(db_, closed)) << closed;
  }
  expect_error([&] { check_session_gate(db_, "list_accounts"); }, ErrorKind::InvalidInput,
               "entre com o seu usuário antes");
  expect_error([&] { require_signed_in(db_); }, ErrorKind::InvalidInput, "entre com o seu usuário antes");

  // A session user outside the current family counts as nobody.
  db_.exec("INSERT INTO families (id, name, created_at) VALUES ('f2', 'Outra', '2999-01-01T00:00:00.000Z')");
  db_.exec("INSERT INTO users (id, name) VALUES ('u2', 'Estranho')");
  db_.exec("INSERT INTO family_members (id, family_id, user_id, role) VALUES ('m2', 'f2', 'u2', 'member')");
  set_session_user(db_, std::string("u2"));
  // The session row names u2, yet the program stays locked.
  EXPECT_TRUE(sign_in_needed(db_));

  // Ana's login replaces u2 and opens the gate.
  login(db_, ana_, "senha-da-ana");
  EXPECT_FALSE(sign_in_needed(db_));
  EXPECT_NO_THROW(check_session_gate(db_, "list_accounts"));
}

}  // namespace
}  // namespace valmora::services::family
