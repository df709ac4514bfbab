/*
 * Tests for the family services and for the session and settings calls they touch, each run on a
 * fresh temporary database built by the fixture. Most tests call setup_family first, because every
 * other service needs an existing family. They then drive the services through their public calls
 * and read the state back with load_family, member_names or direct SQL counts. Errors are checked
 * by kind and by exact Portuguese message through expect_error, so any change to a message text
 * must be matched here.
 */
#include "core/src/services/family/family.h"

#include <gtest/gtest.h>

#include "core/src/db/test_support.h"
#include "core/src/error/app_error.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/family/session.h"
#include "core/src/services/settings/settings.h"
#include "core/src/testing/test_helpers.h"

namespace valmora::services::family {
namespace {

using testing::expect_error;

// The members' names in the order the service returned them, so that both order and content are
// compared in one vector equality.
std::vector<std::string> member_names(const Family& f) {
  std::vector<std::string> names;
  for (const auto& m : f.members) names.push_back(m.name);
  return names;
}

// Each test gets its own fixture object, so the temporary database never carries rows from one
// test into the next.
class FamilyTest : public ::testing::Test {
 protected:
  // Must stay declared before db_: members are initialised in declaration order, and db_ binds to
  // temp_.db, which must already exist.
  db::TempDb temp_ = db::make_temp_db();
  db::Db& db_ = temp_.db;
};

// With no family, every owner-only service fails with the same NotFound before it looks at its
// arguments. That is why the unknown user id "x" still yields the family message and not "membro
// não encontrado".
TEST_F(FamilyTest, EmptyDatabaseHasNoFamily) {
  EXPECT_FALSE(read_family(db_).has_value());
  EXPECT_FALSE(find_current_family_id(db_).has_value());
  constexpr auto kNoFamily = "a família ainda não foi criada";
  expect_error([&] { (void)current_family_id(db_); }, ErrorKind::NotFound, kNoFamily);
  expect_error([&] { (void)load_family(db_); }, ErrorKind::NotFound, kNoFamily);
  expect_error([&] { rename_family(db_, "Casa"); }, ErrorKind::NotFound, kNoFamily);
  expect_error([&] { add_family_member(db_, "Bia"); }, ErrorKind::NotFound, kNoFamily);
  expect_error([&] { rename_family_member(db_, "x", "Bia"); }, ErrorKind::NotFound, kNoFamily);
  expect_error([&] { remove_family_member(db_, "x"); }, ErrorKind::NotFound, kNoFamily);
}

// Setup trims and collapses inner whitespace, so "  Família  Silva " is stored as "Família Silva".
// It also gives the family the currency BRL and signs the owner in.
TEST_F(FamilyTest, SetupStoresCleanNamesOwnerAndUsageMode) {
  const auto f = setup_family(db_, "  Família  Silva ", "Ana", UsageMode::personal);
  EXPECT_EQ(f.name, "Família Silva");
  EXPECT_EQ(f.currency, "BRL");
  ASSERT_EQ(f.members.size(), 1u);
  EXPECT_EQ(f.members[0].name, "Ana");
  EXPECT_EQ(f.members[0].role, MemberRole::owner);
  EXPECT_EQ(current_family_id(db_), f.id);
  EXPECT_EQ(load_usage_mode(db_), UsageMode::personal);
  EXPECT_EQ(session_user_id(db_), f.members[0].user_id);  // the owner is signed in

  expect_error([&] { setup_family(db_, "Outra", "Bia", std::nullopt); }, ErrorKind::InvalidInput,
               "a família já foi criada");
  // The names are checked before the existing family is looked at.
  expect_error([&] { setup_family(db_, " \t ", "Bia", std::nullopt); }, ErrorKind::InvalidInput,
               "informe o nome da família");
  expect_error([&] { setup_family(db_, "Outra", "  ", std::nullopt); }, ErrorKind::InvalidInput,
               "informe o nome de quem está configurando");
  // Proves that none of the three refused setups above wrote a user: only Ana's row exists.
  EXPECT_EQ(db_.query_int("SELECT COUNT(*) FROM users"), 1);
}

TEST_F(FamilyTest, SetupWithoutUsageModeStoresNone) {
  setup_family(db_, "Casa", "Ana", std::nullopt);
  EXPECT_FALSE(settings::get_setting(db_, settings::kUsageMode).has_value());
  EXPECT_FALSE(load_usage_mode(db_).has_value());
}

// The cases share one database and run in order, so each stored text overwrites the one before it.
// The first case reads before anything is stored. Reading is exact, so "Family" is not taken as
// family.
TEST_F(FamilyTest, UsageModeReading) {
  struct Case {
    std::optional<std::string> stored;
    std::optional<UsageMode> mode;
  };
  const Case cases[] = {{std::nullopt, std::nullopt},
                        {"personal", UsageMode::personal},
                        {"family", UsageMode::family},
                        {"Family", std::nullopt},
                        {"", std::nullopt}};
  for (const auto& c : cases) {
    if (c.stored) settings::put_setting(db_, settings::kUsageMode, *c.stored);
    EXPECT_EQ(load_usage_mode(db_), c.mode) << c.stored.value_or("(none)");
  }
}

// Names are trimmed before they are stored, and the clash check ignores case only for ASCII
// letters. Error messages quote the name as it was given.
TEST_F(FamilyTest, MembersAreAddedWithUniqueNamesIgnoringAsciiCase) {
  setup_family(db_, "Casa", "Ana", std::nullopt);
  auto f = add_family_member(db_, "  Bia ");  // no usage mode chosen: allowed
  EXPECT_EQ(member_names(f), (std::vector<std::string>{"Ana", "Bia"}));
  EXPECT_EQ(f.members[1].role, MemberRole::member);

  expect_error([&] { add_family_member(db_, "ANA"); }, ErrorKind::InvalidInput, "já existe um membro chamado ANA");
  expect_error([&] { add_family_member(db_, "bia"); }, ErrorKind::InvalidInput, "já existe um membro chamado bia");
  expect_error([&] { add_family_member(db_, ""); }, ErrorKind::InvalidInput, "informe o nome do membro");

  add_family_member(db_, "Élio");
  // "élio" is accepted next to "Élio" because É and é differ outside A to Z.
  f = add_family_member(db_, "élio");  // NOCASE folds only A to Z
  EXPECT_EQ(member_names(f), (std::vector<std::string>{"Ana", "Bia", "Élio", "élio"}));
}

// The usage mode is read at each call, so switching the stored setting to family lets the same add
// succeed without another setup.
TEST_F(FamilyTest, PersonalUseRefusesMembers) {
  setup_family(db_, "Ana", "Ana", UsageMode::personal);
  expect_error([&] { add_family_member(db_, "Bia"); }, ErrorKind::InvalidInput,
               "no uso pessoal não há outros membros: em Configurações, troque o uso do app para familiar");
  EXPECT_EQ(db_.query_int("SELECT COUNT(*) FROM users"), 1);
  settings::put_setting(db_, settings::kUsageMode, "family");
  EXPECT_EQ(add_family_member(db_, "Bia").members.size(), 2u);
}

TEST_F(FamilyTest, RenameFamilyAndMembers) {
  const auto owner = setup_family(db_, "Casa", "Ana", std::nullopt).members[0].user_id;
  auto f = add_family_member(db_, "Bia");
  const auto bia = f.members[1].user_id;

  EXPECT_EQ(rename_family(db_, " Casa   Nova ").name, "Casa Nova");
  expect_error([&] { rename_family(db_, ""); }, ErrorKind::InvalidInput, "informe o nome da família");

  // Passes because the member being renamed is left out of the clash check, so its own name in
  // another case is free.
  f = rename_family_member(db_, bia, "BIA");  // its own name in other case
  EXPECT_EQ(f.members[1].name, "BIA");
  f = rename_family_member(db_, owner, "Ana Maria");  // the owner too
  EXPECT_EQ(f.members[0].name, "Ana Maria");
  // "ana maria" clashes with the owner's new name "Ana Maria" under ASCII case folding.
  expect_error([&] { rename_family_member(db_, bia, "ana maria"); }, ErrorKind::InvalidInput,
               "já existe um membro chamado ana maria");
  expect_error([&] { rename_family_member(db_, "desconhecido", "Caio"); }, ErrorKind::NotFound,
               "membro não encontrado");
}

TEST_F(FamilyTest, RemoveMember) {
  const auto owner = setup_family(db_, "Casa", "Ana", std::nullopt).members[0].user_id;
  add_family_member(db_, "Bia");
  auto f = add_family_member(db_, "Caio");
  const auto bia = f.members[1].user_id;
  const auto caio = f.members[2].user_id;

  expect_error([&] { remove_family_member(db_, owner); }, ErrorKind::InvalidInput,
               "quem criou a família não pode ser removido");
  expect_error([&] { remove_family_member(db_, "desconhecido"); }, ErrorKind::NotFound, "membro não encontrado");

  // Bia owns an account: the database refuses and the membership stays.
  db_.exec(
      "INSERT INTO accounts (id, family_id, name, type, owner_user_id, initial_balance_date) "
      "VALUES ('acc', ?1, 'Conta', 'checking', ?2, '2025-01-01')",
      f.id, bia);
  // The refusal comes from the account row that names Bia as owner, and the membership list below
  // still shows all three members.
  expect_error([&] { remove_family_member(db_, bia); }, ErrorKind::InvalidInput,
               "este membro já tem registros em seu nome e não pode ser removido");
  EXPECT_EQ(member_names(load_family(db_)), (std::vector<std::string>{"Ana", "Bia", "Caio"}));

  // Caio is signed in and named in the history only: the removal clears those references.
  set_session_user(db_, caio);
  settings::put_setting(db_, settings::kTheme, "dark");  // a history row by Caio
  // Caio is both the session user and the author of an audit row. The removal must clear both
  // references, which is checked by the session becoming empty and by the audit count of 0.
  f = remove_family_member(db_, caio);
  EXPECT_EQ(member_names(f), (std::vector<std::string>{"Ana", "Bia"}));
  EXPECT_FALSE(session_user_id(db_).has_value());
  EXPECT_EQ(db_.query_int("SELECT COUNT(*) FROM audit_log WHERE user_id = ?1", caio), 0);
}

TEST_F(FamilyTest, MembersComeOwnerFirstThenByJoining) {
  setup_family(db_, "Casa", "Zoe", std::nullopt);
  add_family_member(db_, "Bia");
  add_family_member(db_, "Ana");
  const auto fid = current_family_id(db_);
  // Two members of the same millisecond: ordered by user id.
  db_.exec("INSERT INTO users (id, name) VALUES ('u-b', 'Dora'), ('u-a', 'Edu')");
  db_.exec(
      "INSERT INTO family_members (id, family_id, user_id, role, created_at) VALUES "
      "('m1', ?1, 'u-b', 'member', '2999-01-01T00:00:00.000Z'), ('m2', ?1, 'u-a', 'member', "
      "'2999-01-01T00:00:00.000Z')",
      fid);
  EXPECT_EQ(member_names(load_family(db_)), (std::vector<std::string>{"Zoe", "Bia", "Ana", "Edu", "Dora"}));
}

// For check_responsible_member, absent or blank input means no responsible member, and an id with
// surrounding spaces is trimmed and returned. A user who belongs only to another family is
// refused.
TEST_F(FamilyTest, ResponsibleMemberCheck) {
  const auto f = setup_family(db_, "Casa", "Ana", std::nullopt);
  const auto ana = f.members[0].user_id;
  EXPECT_FALSE(check_responsible_member(db_, f.id, std::nullopt).has_value());
  EXPECT_FALSE(check_responsible_member(db_, f.id, std::string(" \t")).has_value());
  EXPECT_EQ(check_responsible_member(db_, f.id, " " + ana + " "), ana);

  // A second family f2, with its own owner u2, is built by direct SQL, since setup_family refuses
  // a second family.
  db_.exec("INSERT INTO families (id, name, created_at) VALUES ('f2', 'Outra', '2999-01-01T00:00:00.000Z')");
  db_.exec("INSERT INTO users (id, name) VALUES ('u2', 'Estranho')");
  db_.exec("INSERT INTO family_members (id, family_id, user_id, role) VALUES ('m2', 'f2', 'u2', 'owner')");
  expect_error([&] { (void)check_responsible_member(db_, f.id, std::string("u2")); }, ErrorKind::InvalidInput,
               "o responsável precisa ser um membro da família");
}

}  // namespace
}  // namespace valmora::services::family
