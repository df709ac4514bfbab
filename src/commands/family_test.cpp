// The family, member, password and session commands driven end to end through the command layer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/src/db/test_support.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

using ::testing::MatchesRegex;

// These are the texts of the owner-check refusal and the session-gate refusal that the tests below
// expect.
constexpr auto kOwnerOnly = "só o dono da família pode fazer isso";
constexpr auto kSignInFirst = "entre com o seu usuário antes";

ApiError invalid(std::string_view message) { return ApiError{"INVALID_INPUT", std::string(message)}; }
ApiError missing(std::string_view message) { return ApiError{"NOT_FOUND", std::string(message)}; }

// Each test starts from an empty migrated database with no family.
class FamilyCommands : public ::testing::Test {
 protected:
  // Sets up "Casa" in family use with the owner Ana; answers Ana's user id.
  std::string setup_family_use() {
    // Family use is chosen because personal use refuses extra members. The owner is the first
    // member listed.
    const auto family =
        app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
    return family["members"][0]["userId"].get<std::string>();
  }
  std::string add_member(const std::string& name) {
    const auto family = app_.invoke("add_family_member", {{"name", name}});
    // add_family_member answers the whole family, and the new member is the last one listed.
    return family["members"].back()["userId"].get<std::string>();
  }

  Invoker app_{db::open_migrated_temp_db()};
};

TEST_F(FamilyCommands, EmptyDatabaseThenSetup) {
  // Before setup, get_family answers null, while commands that need the family answer NOT_FOUND.
  EXPECT_TRUE(app_.invoke("get_family").is_null());
  EXPECT_EQ(app_.invoke_error("rename_family", {{"name", "Casa"}}), missing("a família ainda não foi criada"));
  EXPECT_EQ(app_.invoke_error("auth_status"), missing("a família ainda não foi criada"));

  const auto family = app_.invoke("setup_family",
                                  {{"familyName", "  Família  Silva "}, {"ownerName", "Ana"}, {"usageMode", "personal"}});
  EXPECT_EQ(family["name"], "Família Silva");
  EXPECT_EQ(app_.invoke("get_preferences")["usageMode"], "personal");

  // The answer as the interface reads it: keys in byte order.
  const auto id = family["id"].get<std::string>();
  const auto ana = family["members"][0]["userId"].get<std::string>();
  // An empty argument text is accepted by a command that reads no arguments.
  const auto reply = app_.invoke_text("get_family", "");
  EXPECT_TRUE(reply.ok);
  // The keys come out in byte order: currency, id, members, name. The listing order in the
  // Describe specialisation differs.
  EXPECT_EQ(reply.json, R"({"currency":"BRL","id":")" + id + R"(","members":[{"name":"Ana","role":"owner","userId":")" +
                            ana + R"("}],"name":"Família Silva"})");

  EXPECT_EQ(app_.invoke_error("setup_family", {{"familyName", "Outra"}, {"ownerName", "Bia"}}),
            invalid("a família já foi criada"));
  EXPECT_EQ(app_.invoke_error("setup_family", {{"familyName", "   "}, {"ownerName", "Bia"}}),
            invalid("informe o nome da família"));
  EXPECT_EQ(app_.invoke_error("setup_family", {{"familyName", "Casa"}, {"ownerName", "Bia"}, {"usageMode", "solo"}}),
            invalid("argumentos inválidos: valor desconhecido `solo`, esperado `personal` ou `family`"));
  EXPECT_EQ(app_.invoke_error("setup_family", {{"familyName", "Casa"}}),
            invalid("argumentos inválidos: falta o campo `ownerName`"));
}

TEST_F(FamilyCommands, SetupWithoutUsageModeThenRenames) {
  const auto family = app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", nullptr}});
  EXPECT_TRUE(app_.invoke("get_preferences")["usageMode"].is_null());
  // " Casa  Nova" is trimmed and collapsed to "Casa Nova". The case of "ANA" below is kept as
  // given.
  EXPECT_EQ(app_.invoke("rename_family", {{"name", " Casa  Nova"}})["name"], "Casa Nova");
  const auto ana = family["members"][0]["userId"].get<std::string>();
  EXPECT_EQ(app_.invoke("rename_family_member", {{"userId", ana}, {"name", "ANA"}})["members"][0]["name"], "ANA");
  EXPECT_EQ(app_.invoke_error("rename_family_member", {{"userId", "ninguém"}, {"name", "Bia"}}),
            missing("membro não encontrado"));
}

TEST_F(FamilyCommands, Members) {
  app_.invoke("setup_family", {{"familyName", "Ana"}, {"ownerName", "Ana"}, {"usageMode", "personal"}});
  // In personal use no member can be added until set_usage_mode switches to family.
  EXPECT_EQ(app_.invoke_error("add_family_member", {{"name", "Bia"}}),
            invalid("no uso pessoal não há outros membros: em Configurações, troque o uso do app para familiar"));
  app_.invoke("set_usage_mode", {{"mode", "family"}});

  // The duplicate check ignores case: "ANA" clashes with the owner "Ana".
  EXPECT_EQ(app_.invoke_error("add_family_member", {{"name", "ANA"}}), invalid("já existe um membro chamado ANA"));
  const auto bia = add_member("Bia");
  const auto caio = add_member("Caio");
  // Switching back to personal use is refused while other members exist.
  EXPECT_EQ(app_.invoke_error("set_usage_mode", {{"mode", "personal"}}),
            invalid("para usar sozinho, a família precisa ter só você: remova os outros membros antes (os "
                    "lançamentos deles continuam)"));

  // Bia is responsible for an asset: she stays.
  app_.db().exec(
      "INSERT INTO assets (id, family_id, name, type, current_value, responsible_user_id) "
      "VALUES ('a1', (SELECT id FROM families), 'Carro', 'vehicle', 100, ?1)",
      bia);
  EXPECT_EQ(app_.invoke_error("remove_family_member", {{"userId", bia}}),
            invalid("este membro já tem registros em seu nome e não pode ser removido"));
  const auto family = app_.invoke("get_family");
  ASSERT_EQ(family["members"].size(), 3u);
  EXPECT_EQ(family["members"][1]["name"], "Bia");
  EXPECT_EQ(family["members"][1]["role"], "member");

  // Caio has no records, so he is removed, and two members remain.
  EXPECT_EQ(app_.invoke("remove_family_member", {{"userId", caio}})["members"].size(), 2u);
  const auto ana = family["members"][0]["userId"].get<std::string>();
  // Even with no records of concern, the owner can never be removed.
  EXPECT_EQ(app_.invoke_error("remove_family_member", {{"userId", ana}}),
            invalid("quem criou a família não pode ser removido"));
}

TEST_F(FamilyCommands, PasswordsAndSignIn) {
  const auto ana = setup_family_use();
  const auto bia = add_member("Bia");

  // The first password is set without a current password, and from then on loginRequired is true.
  auto status = app_.invoke("set_own_password", {{"newPassword", "senha-da-ana"}});
  EXPECT_TRUE(status["loginRequired"].get<bool>());
  const auto stored = app_.db().query_one("SELECT password_hash FROM users WHERE id = ?1",
                                          [](const db::Row& r) { return r.text(0); }, ana);
  // The stored value must be 32 lowercase hex characters, a '$' sign, then 64 lowercase hex
  // characters.
  EXPECT_THAT(*stored, MatchesRegex("^[0-9a-f]{32}\\$[0-9a-f]{64}$"));

  // Logging out keeps loginRequired but clears current. auth_status then answers the same record.
  status = app_.invoke("logout");
  EXPECT_TRUE(status["loginRequired"].get<bool>());
  EXPECT_TRUE(status["current"].is_null());
  EXPECT_EQ(app_.invoke("auth_status"), status);

  // A wrong password, a member with no password, and an unknown id each give their own refusal.
  EXPECT_EQ(app_.invoke_error("login", {{"userId", ana}, {"password", "errada"}}), invalid("senha errada"));
  EXPECT_EQ(app_.invoke_error("login", {{"userId", bia}, {"password", "qualquer"}}),
            invalid("este membro ainda não tem senha: peça ao dono para criar uma em Configurações → Segurança"));
  EXPECT_EQ(app_.invoke_error("login", {{"userId", "ninguém"}, {"password", "qualquer"}}),
            missing("membro não encontrado"));

  status = app_.invoke("login", {{"userId", ana}, {"password", "senha-da-ana"}});
  EXPECT_EQ(status["current"]["userId"], ana);
  EXPECT_EQ(status["current"]["role"], "owner");
  // Only Ana has signed in, so only her lastLoginAt is filled. Members are listed owner first.
  EXPECT_FALSE(status["members"][0]["lastLoginAt"].is_null());
  EXPECT_TRUE(status["members"][1]["lastLoginAt"].is_null());

  // The owner's password cannot be reset through this command, only changed with set_own_password.
  EXPECT_EQ(app_.invoke_error("reset_member_password", {{"userId", ana}, {"temporary", "temp1"}}),
            invalid("a senha do dono é trocada em \"Minha senha\""));
  app_.invoke("reset_member_password", {{"userId", bia}, {"temporary", "temp1"}});
  app_.invoke("logout");
  status = app_.invoke("login", {{"userId", bia}, {"password", "temp1"}});
  // A temporary password signs Bia in with mustChangePassword set. Setting her own password with
  // the temporary one as current clears it.
  EXPECT_TRUE(status["current"]["mustChangePassword"].get<bool>());
  status = app_.invoke("set_own_password", {{"current", "temp1"}, {"newPassword", "nova-da-bia"}});
  EXPECT_FALSE(status["current"]["mustChangePassword"].get<bool>());

  // The record as the interface reads it.
  const auto reply = app_.invoke_text("auth_status", "{}");
  EXPECT_THAT(reply.json, MatchesRegex(R"(\{"current":\{"hasPassword":true,"mustChangePassword":false,"name":"Bia",)"
                                       R"("role":"member","userId":"[^"]+"\},"loginRequired":true,"members":\[.*\]\})"));
}

TEST_F(FamilyCommands, OwnerOnlyCommandsRefuseAMemberFirst) {
  const auto ana = setup_family_use();
  const auto bia = add_member("Bia");
  // The order matters. Bia needs a password before sign-in can succeed. The owner password turns
  // on required sign-in. Logging out Ana lets Bia become the current user.
  app_.invoke("reset_member_password", {{"userId", bia}, {"temporary", "temp1"}});
  app_.invoke("set_own_password", {{"newPassword", "senha-da-ana"}});
  app_.invoke("logout");
  app_.invoke("login", {{"userId", bia}, {"password", "temp1"}});

  // Each would also fail a rule of its own; the owner check answers first.
  const std::pair<std::string_view, json> calls[] = {
      {"rename_family", {{"name", ""}}},
      {"add_family_member", {{"name", "ana"}}},
      {"rename_family_member", {{"userId", "ninguém"}, {"name", ""}}},
      {"remove_family_member", {{"userId", ana}}},
      {"remove_own_password", {{"current", "errada"}}},
      {"reset_member_password", {{"userId", ana}, {"temporary", "1"}}},
      {"set_backup_copy_dir", {{"dir", "/não/existe"}}},
      {"set_usage_mode", {{"mode", "personal"}}},
  };
  for (const auto& [name, args] : calls) EXPECT_EQ(app_.invoke_error(name, args), invalid(kOwnerOnly)) << name;
  // Unreadable arguments are reported before the owner check.
  EXPECT_EQ(app_.invoke_error("rename_family", json::object()), invalid("argumentos inválidos: falta o campo `name`"));
  // What any member may do.
  EXPECT_NO_THROW(app_.invoke("set_theme", {{"theme", "dark"}}));
  EXPECT_NO_THROW(app_.invoke("get_family"));
}

TEST_F(FamilyCommands, SessionGateWhileNobodySignedIn) {
  const auto ana = setup_family_use();
  // Without an owner password nothing is gated.
  app_.invoke("logout");
  // Only shows that the sign-in refusal is absent while the owner has no password. The call may
  // still fail for other reasons.
  EXPECT_NE(app_.call("list_accounts").error, std::optional<ApiError>(invalid(kSignInFirst)));

  app_.invoke("set_own_password", {{"newPassword", "senha-da-ana"}});
  app_.invoke("logout");
  // Empty arguments would fail reading for several of these commands, yet the gate answers first,
  // so the gate runs before the arguments are read. setup_family is gated as well.
  for (const std::string_view name : {"list_accounts", "set_theme", "get_money_split", "add_family_member",
                                      "set_own_password", "remove_own_password", "setup_family"}) {
    EXPECT_EQ(app_.invoke_error(name, json::object()), invalid(kSignInFirst)) << name;
  }
  // These stay open with nobody signed in: auth_status, get_family, get_preferences and login
  // itself. The wrong-password reply proves login actually ran.
  EXPECT_TRUE(app_.invoke("auth_status")["loginRequired"].get<bool>());
  EXPECT_EQ(app_.invoke("get_family")["name"], "Casa");
  EXPECT_TRUE(app_.invoke("get_preferences")["pinEnabled"].get<bool>());
  EXPECT_EQ(app_.invoke_error("login", {{"userId", ana}, {"password", "x"}}), invalid("senha errada"));
  // An unknown name is still unknown.
  EXPECT_EQ(app_.invoke_error("list_acounts").code, "UNKNOWN_COMMAND");

  app_.invoke("login", {{"userId", ana}, {"password", "senha-da-ana"}});
  // Once Ana signs in the gate lifts, and get_money_split answers an empty object.
  EXPECT_EQ(app_.invoke("get_money_split"), json::object());
}

}  // namespace
}  // namespace valmora::commands
