// The saved-filter commands driven end to end through the command layer.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/src/db/test_support.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

ApiError invalid(std::string_view message) { return ApiError{"INVALID_INPUT", std::string(message)}; }
ApiError missing(std::string_view message) { return ApiError{"NOT_FOUND", std::string(message)}; }

class SavedFilterCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "personal"}});
  }

  json create(const std::string& name, json filter = json::object(), json period = nullptr) {
    return app_.invoke("create_saved_filter",
                       {{"input", {{"name", name}, {"period", std::move(period)}, {"filter", std::move(filter)}}}});
  }
  ApiError create_error(json input) { return app_.invoke_error("create_saved_filter", {{"input", std::move(input)}}); }

  // "name@position" of every filter of a list answer, in its order.
  static std::vector<std::string> names(const json& list) {
    std::vector<std::string> out;
    for (const auto& f : list) out.push_back(f["name"].get<std::string>() + "@" + std::to_string(f["position"].get<int>()));
    return out;
  }
  std::string id_of(const json& list, const std::string& name) {
    for (const auto& f : list) {
      if (f["name"] == name) return f["id"];
    }
    ADD_FAILURE() << name;
    return {};
  }
  std::string stored_filter(const std::string& name) {
    return *app_.db().query_one("SELECT filter FROM saved_filters WHERE name = ?1",
                                [](const db::Row& r) { return r.text(0); }, name);
  }

  Invoker app_{db::open_migrated_temp_db()};
};

TEST(SavedFilterCommandsWithoutFamily, EveryCommandNeedsTheFamily) {
  Invoker app{db::open_migrated_temp_db()};
  const auto no_family = missing("a família ainda não foi criada");
  EXPECT_EQ(app.invoke_error("list_saved_filters"), no_family);
  // The family is looked up before the input is checked.
  EXPECT_EQ(app.invoke_error("create_saved_filter", {{"input", {{"name", ""}, {"filter", 1}}}}), no_family);
  EXPECT_EQ(app.invoke_error("update_saved_filter", {{"id", "x"}, {"input", {{"name", "A"}, {"filter", json::object()}}}}),
            no_family);
  EXPECT_EQ(app.invoke_error("reorder_saved_filters", {{"ids", json::array()}}), no_family);
  EXPECT_EQ(app.invoke_error("delete_saved_filter", {{"id", "x"}}), no_family);
}

TEST_F(SavedFilterCommands, StoresTheFilterCompactSortedAndWithoutDates) {
  const auto list = app_.invoke_text(
      "create_saved_filter",
      R"({"input":{"name":"  Mercado   do mês ","period":" last_month ","filter":)"
      R"({"to":"2024-01-31","search":"pão","from":"2024-01-01","accountId":"a1","categoryIds":["c2","c1"],)"
      R"("nested":{"z":1,"from":"kept","a":{"to":2,"b":1}}}}})");
  ASSERT_TRUE(list.ok) << list.json;
  constexpr auto kStored =
      R"({"accountId":"a1","categoryIds":["c2","c1"],"nested":{"a":{"b":1,"to":2},"from":"kept","z":1},"search":"pão"})";
  EXPECT_EQ(stored_filter("Mercado do mês"), kStored);
  const auto id = app_.invoke("list_saved_filters")[0]["id"].get<std::string>();
  EXPECT_EQ(list.json, std::string(R"([{"filter":)") + kStored + R"(,"id":")" + id +
                           R"(","name":"Mercado do mês","period":"last_month","position":0}])");
  EXPECT_EQ(app_.invoke_text("list_saved_filters", "{}").json, list.json);

  // A key given twice keeps its later value; the reader's note of the repeat is not stored.
  ASSERT_TRUE(app_.invoke_text("create_saved_filter",
                               R"({"input":{"name":"Dupla","filter":{"search":"a","search":"b","x":{"k":1,"k":2}}}})")
                  .ok);
  EXPECT_EQ(stored_filter("Dupla"), R"({"search":"b","x":{"k":2}})");

  // The array form of the input: name, period, filter.
  const auto from_array = app_.invoke("create_saved_filter", {{"input", json::array({"Lista", nullptr, json::object()})}});
  EXPECT_EQ(stored_filter("Lista"), "{}");
  EXPECT_TRUE(from_array[2]["period"].is_null());

  // A stored text that no longer parses is answered as null.
  app_.db().exec("UPDATE saved_filters SET filter = '[1]' WHERE name = 'Lista'");
  EXPECT_EQ(app_.invoke("list_saved_filters")[2]["filter"], json::array({1}));
}

TEST_F(SavedFilterCommands, ChecksNameThenPeriodThenFilter) {
  struct Case {
    json input;
    ApiError error;
  };
  const Case cases[] = {
      {{{"name", "   "}, {"filter", 5}}, invalid("informe o nome do filtro")},
      {{{"name", std::string(61, 'a')}, {"filter", json::object()}},
       invalid("o nome do filtro pode ter no máximo 60 caracteres")},
      {{{"name", "A"}, {"period", "Last_month"}, {"filter", json::object()}}, invalid("período inválido")},
      {{{"name", "A"}, {"period", "ontem"}, {"filter", 5}}, invalid("período inválido")},
      {{{"name", "A"}, {"filter", nullptr}}, invalid("filtro inválido")},
      {{{"name", "A"}, {"filter", json::array()}}, invalid("filtro inválido")},
      {{{"name", "A"}, {"filter", "search"}}, invalid("filtro inválido")},
      {{{"name", "A"}, {"filter", 3}}, invalid("filtro inválido")},
      {{{"name", "A"}}, invalid("argumentos inválidos: falta o campo `filter`")},
      {{{"filter", json::object()}}, invalid("argumentos inválidos: falta o campo `name`")},
      {{{"name", "A"}, {"period", 7}, {"filter", json::object()}},
       invalid("argumentos inválidos: tipo inválido: inteiro `7`, esperado texto")},
  };
  for (const auto& c : cases) EXPECT_EQ(create_error(c.input), c.error) << c.input.dump();
  EXPECT_TRUE(app_.invoke("list_saved_filters").empty());

  // Sixty characters pass; a blank period and a period of blanks are none.
  create(std::string(60, 'b'), json::object(), "   ");
  create("Sem período", json::object(), "");
  for (const auto& f : app_.invoke("list_saved_filters")) EXPECT_TRUE(f["period"].is_null());
  for (const char* period : {"this_month", "last_month", "last_90_days", "this_year"}) {
    EXPECT_EQ(create(period, json::object(), period).back()["period"], period);
  }
}

TEST_F(SavedFilterCommands, NamesAreUniqueByteForByte) {
  create("Casa");
  EXPECT_EQ(create_error({{"name", " Casa "}, {"filter", json::object()}}), invalid("já existe um filtro chamado Casa"));
  auto list = create("casa");
  EXPECT_EQ(names(list), (std::vector<std::string>{"Casa@0", "casa@1"}));

  // Renaming to its own name is no conflict; taking the other's name is.
  const auto id = id_of(list, "casa");
  list = app_.invoke("update_saved_filter",
                     {{"id", id}, {"input", {{"name", "casa"}, {"period", "this_year"}, {"filter", {{"tagId", "t"}}}}}});
  EXPECT_EQ(list[1]["period"], "this_year");
  EXPECT_EQ(list[1]["filter"], json({{"tagId", "t"}}));
  EXPECT_EQ(list[1]["position"], 1);
  EXPECT_EQ(app_.invoke_error("update_saved_filter", {{"id", id}, {"input", {{"name", "Casa"}, {"filter", json::object()}}}}),
            invalid("já existe um filtro chamado Casa"));
  EXPECT_EQ(app_.invoke_error("update_saved_filter",
                              {{"id", "nenhum"}, {"input", {{"name", "Outro"}, {"filter", json::object()}}}}),
            missing("filtro não encontrado"));
  // The name is checked before the filter is looked up.
  EXPECT_EQ(app_.invoke_error("update_saved_filter", {{"id", "nenhum"}, {"input", {{"name", ""}, {"filter", json::object()}}}}),
            invalid("informe o nome do filtro"));
}

// A filter as deep as a careless or hostile caller likes is refused in words, not by the stack.
TEST_F(SavedFilterCommands, RefusesAFilterNestedBeyondSixtyFourLevels) {
  const auto nested = [](std::size_t levels) {
    // `levels` objects, the outermost being the filter itself.
    std::string text;
    for (std::size_t i = 1; i < levels; ++i) text += R"({"a":)";
    text += "{}";
    text.append(levels - 1, '}');
    return text;
  };
  const auto create_text = [&](const std::string& name, std::size_t levels) {
    return app_.invoke_text("create_saved_filter",
                            fmt::format(R"({{"input":{{"name":"{}","filter":{}}}}})", name, nested(levels)));
  };
  EXPECT_TRUE(create_text("Fundo", 64).ok);
  const auto reply = create_text("Fundo demais", 65);
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.json, R"({"code":"INVALID_INPUT","message":"filtro inválido"})");
  // Far deeper, the request itself is refused before any command runs.
  const auto deeper = create_text("Fundo demais", 50000);
  EXPECT_FALSE(deeper.ok);
  EXPECT_EQ(deeper.json, json("o corpo da requisição aninha listas ou objetos em níveis demais").dump());
  EXPECT_EQ(app_.invoke("list_saved_filters").size(), 1u);

  // A stored text nested deeper than what is kept (a crafted file, its check set aside) is
  // answered as null, never followed: listing it again and again keeps working.
  auto& db = app_.db();
  db.exec_script("PRAGMA ignore_check_constraints = ON");
  db.exec("UPDATE saved_filters SET filter = ?1 WHERE name = 'Fundo'",
          std::string(200000, '[') + std::string(200000, ']'));
  db.exec_script("PRAGMA ignore_check_constraints = OFF");
  for (int i = 0; i < 2; ++i) {
    const json list = app_.invoke("list_saved_filters");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0]["filter"].is_null());
  }
}

// Only the unique name means "this name is taken"; another constraint keeps its own error.
TEST_F(SavedFilterCommands, OtherConstraintFailuresAreNotCalledADuplicateName) {
  app_.db().exec_script(
      "CREATE TEMP TRIGGER refuse_filters BEFORE INSERT ON saved_filters BEGIN SELECT RAISE(ABORT, 'recusado'); END;");
  const ApiError error = create_error({{"name", "Casa"}, {"filter", json::object()}});
  EXPECT_EQ(error.code, "DB_ERROR");
  EXPECT_EQ(error.message.find("já existe"), std::string::npos) << error.message;
}

TEST_F(SavedFilterCommands, HoldsAtMostThirtyAndDeletesWithoutRenumbering) {
  json list;
  for (int i = 0; i < 30; ++i) list = create(fmt::format("F{:02}", i));
  ASSERT_EQ(list.size(), 30u);
  EXPECT_EQ(list[29]["position"], 29);
  EXPECT_EQ(create_error({{"name", "F30"}, {"filter", json::object()}}),
            invalid("dá para guardar até 30 filtros; exclua um antes"));

  // Deleting the last one frees position 29.
  list = app_.invoke("delete_saved_filter", {{"id", id_of(list, "F29")}});
  EXPECT_EQ(create("Novo").back()["position"], 29);

  // Deleting one in the middle leaves a gap; the next filter ties with the last and sorts by name.
  list = app_.invoke("delete_saved_filter", {{"id", id_of(app_.invoke("list_saved_filters"), "F05")}});
  EXPECT_EQ(list.size(), 29u);
  EXPECT_EQ(list[5]["name"], "F06");
  EXPECT_EQ(list[5]["position"], 6);
  list = create("Antes");
  EXPECT_EQ(names(list).back(), "Novo@29");
  EXPECT_EQ(list[28]["name"], "Antes");
  EXPECT_EQ(list[28]["position"], 29);

  EXPECT_EQ(app_.invoke_error("delete_saved_filter", {{"id", "nenhum"}}), missing("filtro não encontrado"));
  // Keys the command does not know are ignored.
  EXPECT_EQ(app_.invoke("delete_saved_filter", {{"id", id_of(list, "Antes")}, {"extra", 1}}).size(), 29u);
}

TEST_F(SavedFilterCommands, ReordersByTheArray) {
  create("Zeta");
  create("alfa");
  auto list = create("Meio");
  const auto zeta = id_of(list, "Zeta"), alfa = id_of(list, "alfa"), meio = id_of(list, "Meio");

  // Another family's filter is not touched.
  auto& db = app_.db();
  db.exec("INSERT INTO families (id, name, created_at) VALUES ('outra', 'Outra', '2999-01-01T00:00:00.000Z')");
  db.exec("INSERT INTO saved_filters (id, family_id, name, filter, position) VALUES ('alheio', 'outra', 'X', '{}', 7)");

  EXPECT_EQ(names(app_.invoke("reorder_saved_filters", {{"ids", json::array()}})),
            (std::vector<std::string>{"Zeta@0", "alfa@1", "Meio@2"}));
  list = app_.invoke("reorder_saved_filters", {{"ids", {meio, "alheio", zeta, "nenhum", meio}}});
  // Meio takes its last index (4), Zeta 2, alfa keeps 1.
  EXPECT_EQ(names(list), (std::vector<std::string>{"alfa@1", "Zeta@2", "Meio@4"}));
  EXPECT_EQ(db.query_int("SELECT position FROM saved_filters WHERE id = 'alheio'"), 7);

  // Equal positions sort by name byte for byte: capitals first.
  list = app_.invoke("reorder_saved_filters", {{"ids", {alfa}}});
  list = app_.invoke("reorder_saved_filters", {{"ids", {zeta}}});
  EXPECT_EQ(names(list), (std::vector<std::string>{"Zeta@0", "alfa@0", "Meio@4"}));
  EXPECT_EQ(app_.invoke_error("reorder_saved_filters", {{"ids", nullptr}}),
            invalid("argumentos inválidos: tipo inválido: nulo, esperado lista"));
}

}  // namespace
}  // namespace valmora::commands
