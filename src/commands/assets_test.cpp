// The asset commands driven end to end: checks of the input, the list's order and total, the
// records of another family and the owner-only delete.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/src/db/test_support.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

// Builds the error an input check answers; these messages carry no "argumentos inválidos" prefix.
ApiError invalid(std::string_view message) { return ApiError{"INVALID_INPUT", std::string(message)}; }
// The same answer is expected for an unknown id and for an asset of another family.
const ApiError kNotFound{"NOT_FOUND", "bem não encontrado"};

class AssetCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ana, the owner, is the first member, and Bia is added as the second, at index 1.
    const auto family =
        app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
    ana_ = family["members"][0]["userId"].get<std::string>();
    bia_ = app_.invoke("add_family_member", {{"name", "Bia"}})["members"][1]["userId"].get<std::string>();
  }

  // Leaves responsibleUserId out, which the optional field takes as no responsible member.
  static json input(const std::string& name, std::int64_t value = 1000, const char* type = "vehicle") {
    return {{"name", name}, {"type", type}, {"currentValue", value}};
  }

  static json responsible(json in, const std::string& user) {
    in["responsibleUserId"] = user;
    return in;
  }

  // Creates an asset and answers its id: the one the list did not have before.
  std::string create(const json& in) {
    // The list is read before creating because create_asset answers only the refreshed list; the
    // new id is the one missing from the earlier list.
    const json before = app_.invoke("list_assets");
    const json after = app_.invoke("create_asset", {{"input", in}});
    for (const auto& a : after["assets"]) {
      if (find(before, a["id"].get<std::string>()).is_null()) return a["id"].get<std::string>();
    }
    ADD_FAILURE() << "bem ausente";
    return {};
  }

  std::vector<std::string> names(const json& list) {
    std::vector<std::string> out;
    for (const auto& a : list["assets"]) out.push_back(a["name"].get<std::string>());
    return out;
  }

  json find(const json& list, const std::string& id) {
    for (const auto& a : list["assets"]) {
      if (a["id"] == id) return a;
    }
    return nullptr;
  }

  // Answers -1 when the count query yields no value.
  std::int64_t count_assets() { return app_.db().query_int("SELECT count(*) FROM assets").value_or(-1); }
  // Changes who is signed in by rewriting the single session row, id 1.
  void sign_in(const std::string& user) { app_.db().exec("UPDATE app_session SET user_id = ?1 WHERE id = 1", user); }

  // Each test gets a fresh migrated temporary database.
  Invoker app_{db::open_migrated_temp_db()};
  std::string ana_;
  std::string bia_;
};

TEST_F(AssetCommands, CreateChecksTheInput) {
  const std::string sixty = std::string(59, 'a') + "é";
  const struct {
    json input;
    ApiError error;
  } refused[] = {
      {input("   "), invalid("informe o nome do bem")},
      {input(sixty + "b"), invalid("o nome do bem pode ter no máximo 60 caracteres")},
      {input("Carro", -1), invalid("o valor atual não pode ser negativo")},
      {input("Carro", 100000000000001), invalid("o valor atual está fora do limite permitido")},
      {responsible(input("Carro"), "ninguém"),
       invalid("o responsável precisa ser um membro da família")},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(app_.invoke_error("create_asset", {{"input", c.input}}), c.error) << c.input.dump();
  }
  // No refused input wrote a row.
  EXPECT_EQ(count_assets(), 0);

  // Unreadable arguments: a kind outside the three, a missing value, no input at all.
  for (const json& args : {json{{"input", input("Barco", 1, "boat")}}, json{{"input", {{"name", "x"}, {"type", "other"}}}},
                           json::object()}) {
    // These fail in the argument reader before any input check, so only the code and prefix are
    // checked.
    const ApiError e = app_.invoke_error("create_asset", args);
    EXPECT_EQ(e.code, "INVALID_INPUT");
    EXPECT_EQ(e.message.rfind("argumentos inválidos: ", 0), 0u) << e.message;
  }

  create(input(sixty, 0));
  // Inner and outer spaces of the name collapse to "Casa da praia", a blank responsible becomes
  // null, and 100000000000000 is the highest value accepted.
  create(responsible(input("  Casa   da   praia ", 100000000000000, "real_estate"), "  "));
  // The responsible id is trimmed before it is checked against the members.
  const std::string moto = create(responsible(input("Moto", 5, "other"), " " + bia_ + " "));
  const json list = app_.invoke("list_assets");
  // Names are ordered without regard to case, so "aaa…é" comes before "Casa".
  EXPECT_EQ(names(list), (std::vector<std::string>{sixty, "Casa da praia", "Moto"}));
  // The total is 0 + 100000000000000 + 5.
  EXPECT_EQ(list["activeTotal"], 100000000000005);
  EXPECT_EQ(list["assets"][1],
            (json{{"active", true},
                  {"currentValue", 100000000000000},
                  {"id", list["assets"][1]["id"]},
                  {"name", "Casa da praia"},
                  {"responsibleUserId", nullptr},
                  {"type", "real_estate"}}));
  EXPECT_EQ(find(list, moto)["responsibleUserId"], bia_);
  // The array form of the arguments is read in declaration order.
  EXPECT_EQ(app_.invoke("create_asset", json::array({json::array({"Bicicleta", "vehicle", 7, nullptr})}))["activeTotal"],
            100000000000012);
}

TEST_F(AssetCommands, OrderArchiveAndTotal) {
  const std::string carro = create(input("carro", 100));
  create(input("Casa", 20));
  const std::string barco = create(input("Barco", 3));
  json list = app_.invoke("list_assets", {{"ignored", 1}});
  // Ordering ignores case: "Barco", then "carro", then "Casa".
  EXPECT_EQ(names(list), (std::vector<std::string>{"Barco", "carro", "Casa"}));
  // The total is 100 + 20 + 3 = 123.
  EXPECT_EQ(list["activeTotal"], 123);

  // Archived: after the active ones and out of the total; archiving again still answers the list.
  for (int i = 0; i < 2; ++i) {
    list = app_.invoke("archive_asset", {{"id", barco}});
    EXPECT_EQ(names(list), (std::vector<std::string>{"carro", "Casa", "Barco"}));
    EXPECT_EQ(list["activeTotal"], 120);
    EXPECT_FALSE(find(list, barco)["active"]);
  }
  // Still editable, and it stays archived.
  list = app_.invoke("update_asset", {{"id", barco}, {"input", input("Barco a vela", 9, "other")}});
  EXPECT_EQ(find(list, barco), (json{{"active", false},
                                     {"currentValue", 9},
                                     {"id", barco},
                                     {"name", "Barco a vela"},
                                     {"responsibleUserId", nullptr},
                                     {"type", "other"}}));
  // An archived asset's new value of 11 stays out of the total.
  EXPECT_EQ(app_.invoke("update_asset_value", {{"id", barco}, {"currentValue", 11}})["activeTotal"], 120);
  list = app_.invoke("reactivate_asset", {{"id", barco}});
  // Reactivating adds the 11: 120 + 11 = 131.
  EXPECT_EQ(list["activeTotal"], 131);
  EXPECT_EQ(app_.invoke("reactivate_asset", {{"id", barco}}), list);

  // Revaluing checks the value like the input does, and writes nothing on a refusal.
  EXPECT_EQ(app_.invoke_error("update_asset_value", {{"id", carro}, {"currentValue", -1}}),
            invalid("o valor atual não pode ser negativo"));
  EXPECT_EQ(app_.invoke_error("update_asset_value", {{"id", carro}, {"currentValue", 100000000000001}}),
            invalid("o valor atual está fora do limite permitido"));
  EXPECT_EQ(app_.invoke_error("update_asset", {{"id", carro}, {"input", input(" ")}}),
            invalid("informe o nome do bem"));
  EXPECT_EQ(find(app_.invoke("list_assets"), carro)["name"], "carro");
  // Setting carro to 0 takes the total to 131 - 100 = 31, and zero is an accepted value.
  EXPECT_EQ(app_.invoke("update_asset_value", {{"id", carro}, {"currentValue", 0}})["activeTotal"], 31);

  // Two assets may share a name.
  create(input("Casa", 1));
  EXPECT_EQ(names(app_.invoke("list_assets")), (std::vector<std::string>{"Barco a vela", "carro", "Casa", "Casa"}));
}

TEST_F(AssetCommands, UnknownOrForeignIdAndOwnerOnlyDelete) {
  const std::string carro = create(input("Carro"));
  // A second family with an asset of its own, which every command here must treat as not found.
  app_.db().exec("INSERT INTO families (id, name, created_at) VALUES ('fam-2', 'Outra', '2099-01-01T00:00:00.000Z')");
  app_.db().exec("INSERT INTO assets (id, family_id, name, type, current_value) VALUES ('alheio', 'fam-2', 'X', "
                 "'other', 5)");
  for (const char* id : {"nenhum", "alheio"}) {
    EXPECT_EQ(app_.invoke_error("update_asset", {{"id", id}, {"input", input("Novo")}}), kNotFound);
    EXPECT_EQ(app_.invoke_error("update_asset_value", {{"id", id}, {"currentValue", 1}}), kNotFound);
    EXPECT_EQ(app_.invoke_error("archive_asset", {{"id", id}}), kNotFound);
    EXPECT_EQ(app_.invoke_error("reactivate_asset", {{"id", id}}), kNotFound);
    EXPECT_EQ(app_.invoke_error("delete_asset", {{"id", id}}), kNotFound);
  }
  // The foreign asset kept its name, active flag and value after every refused command.
  EXPECT_EQ(app_.db().query_int("SELECT count(*) FROM assets WHERE name = 'X' AND active = 1 AND current_value = 5"),
            1);
  EXPECT_EQ(app_.db().query_int("SELECT count(*) FROM assets WHERE name = 'Novo'"), 0);

  // A member may create, edit and archive, but not delete, even an archived asset.
  sign_in(bia_);
  app_.invoke("archive_asset", {{"id", carro}});
  EXPECT_EQ(app_.invoke_error("delete_asset", {{"id", carro}}), invalid("só o dono da família pode fazer isso"));
  EXPECT_EQ(count_assets(), 2);
  sign_in(ana_);
  // The foreign asset never shows, so deleting carro leaves an empty list with a total of 0.
  EXPECT_EQ(app_.invoke("delete_asset", {{"id", carro}}), (json{{"activeTotal", 0}, {"assets", json::array()}}));
  // The delete leaves one audit row for the asset.
  EXPECT_EQ(app_.db().query_int("SELECT count(*) FROM audit_log WHERE entity_id = ?1 AND action = 'delete'", carro),
            1);
  // After deletion the id is unknown, so a second delete answers NOT_FOUND.
  EXPECT_EQ(app_.invoke_error("delete_asset", {{"id", carro}}), kNotFound);
}

TEST(AssetCommandsWithoutFamily, NotFound) {
  Invoker app{db::open_migrated_temp_db()};
  const ApiError missing{"NOT_FOUND", "a família ainda não foi criada"};
  // Without a family, both reading and creating answer NOT_FOUND.
  EXPECT_EQ(app.invoke_error("list_assets"), missing);
  EXPECT_EQ(app.invoke_error("create_asset", {{"input", {{"name", "Carro"}, {"type", "vehicle"}, {"currentValue", 1}}}}),
            missing);
}

}  // namespace
}  // namespace valmora::commands
