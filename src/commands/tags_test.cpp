// The tag commands and the report by tag driven end to end through the command layer.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/src/db/speed_script.h"
#include "core/src/db/test_support.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

// Errors compared as "CODE message", so that a failing check prints both.
std::string invalid(std::string_view message) { return "INVALID_INPUT " + std::string(message); }
// Builds the expected "NOT_FOUND message" text, the same shape fails() produces.
std::string missing(std::string_view message) { return "NOT_FOUND " + std::string(message); }
// invoke_error throws when the call succeeds, so a check written with fails() also proves that the
// call failed.
std::string fails(Invoker& app, std::string_view command, json args = json::object()) {
  const ApiError e = app.invoke_error(command, std::move(args));
  return e.code + " " + e.message;
}

// Each test gets its own migrated temporary database holding the family "Casa" and two accounts,
// a1 (checking) and a2 (savings), which the entries below use.
class TagCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // setup_family must come first: without a family every tag command answers NOT_FOUND, as the
    // last test shows.
    family_id_ = app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}})["id"].get<std::string>();
    // Accounts are written with SQL instead of commands; ?1 is bound once and used for both rows.
    app_.db().exec(
        "INSERT INTO accounts (id, family_id, name, type, initial_balance_date) "
        "VALUES ('a1', ?1, 'Conta', 'checking', '2000-01-01'), ('a2', ?1, 'Poupança', 'savings', '2000-01-01')",
        family_id_);
  }

  // create_tag answers the whole list, so the new tag's id is found by exact name; the name passed
  // must already be in its cleaned form or the lookup fails the test.
  std::string tag(const std::string& name) {
    for (const auto& t : app_.invoke("create_tag", {{"name", name}})) {
      if (t["name"] == name) return t["id"].get<std::string>();
    }
    ADD_FAILURE() << "tag ausente: " << name;
    return {};
  }

  // An entry written straight into the ledger's tables, with its tags.
  std::string entry(const std::string& type, std::int64_t amount, const std::string& date,
                    const std::vector<std::string>& tags, const std::string& status = "confirmed") {
    // Ids run t1, t2, ... per fixture, so they never repeat within one test.
    const std::string id = "t" + std::to_string(++entries_);
    // A transfer needs a destination account, so it always moves from a1 to a2.
    if (type == "transfer") {
      app_.db().exec(
          "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, "
          "destination_account_id, status) VALUES (?1, ?2, 'transfer', 'Mov', ?3, ?4, 'a1', 'a2', ?5)",
          id, family_id_, amount, date, status);
    } else {
      app_.db().exec(
          "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, status) "
          "VALUES (?1, ?2, ?3, 'Mov', ?4, ?5, 'a1', ?6)",
          id, family_id_, type, amount, date, status);
    }
    // Links are inserted directly, bypassing the services, so an entry of any status or type can
    // carry tags.
    for (const auto& t : tags) {
      app_.db().exec("INSERT INTO transaction_tags (transaction_id, tag_id) VALUES (?1, ?2)", id, t);
    }
    return id;
  }

  json report(const std::string& from, const std::string& to) {
    return app_.invoke("report_by_tag", {{"period", {{"from", from}, {"to", to}}}});
  }

  // Declared before family_id_, so the database exists before SetUp runs.
  Invoker app_{db::open_migrated_temp_db()};
  std::string family_id_;
  int entries_ = 0;
};

TEST_F(TagCommands, NamesAreCleanedAndUniqueIgnoringCaseAndAccents) {
  const auto list = app_.invoke("create_tag", {{"name", "  Férias   2025 "}});
  ASSERT_EQ(list.size(), 1u);
  const auto id = list[0]["id"].get<std::string>();
  // Compared as exact text: the name is trimmed, its inner run of spaces collapsed to one, and
  // usage starts at 0.
  EXPECT_EQ(app_.invoke_text("list_tags", "{}").json, R"([{"id":")" + id + R"(","name":"Férias 2025","usage":0}])");
  // Duplicates are matched ignoring case, accents and the kind of whitespace, and the message
  // names the tag as stored.
  EXPECT_EQ(fails(app_, "create_tag", {{"name", "ferias 2025"}}), invalid("já existe a tag Férias 2025"));
  EXPECT_EQ(fails(app_, "create_tag", {{"name", "FÉRIAS\t2025"}}), invalid("já existe a tag Férias 2025"));

  // Renaming to its own name, in other case or without accents, passes.
  EXPECT_EQ(app_.invoke("rename_tag", {{"id", id}, {"name", "FERIAS 2025"}})[0]["name"], "FERIAS 2025");
  // Puts the stored name back to its accented form.
  app_.invoke("rename_tag", {{"id", id}, {"name", "Férias 2025"}});

  // "ç" takes two bytes in UTF-8, so 60 of them is 120 bytes; since it is accepted and 61 is
  // refused, the limit counts characters, not bytes.
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += "ç";
  tag(sixty);
  EXPECT_EQ(fails(app_, "create_tag", {{"name", sixty + "a"}}),
            invalid("o nome da tag pode ter no máximo 60 caracteres"));
  EXPECT_EQ(fails(app_, "create_tag", {{"name", "  "}}), invalid("informe o nome da tag"));
  // A missing field is refused by the argument reader, with its own message, before the handler
  // sees the call.
  EXPECT_EQ(fails(app_, "create_tag", json::object()), invalid("argumentos inválidos: falta o campo `name`"));

  // The name is checked before the tag is looked up.
  tag("Casa");
  // The id "nada" does not exist, yet the duplicate-name error wins, proving the name check runs
  // first.
  EXPECT_EQ(fails(app_, "rename_tag", {{"id", "nada"}, {"name", "casa"}}), invalid("já existe a tag Casa"));
  EXPECT_EQ(fails(app_, "rename_tag", {{"id", "nada"}, {"name", "Nova"}}), missing("tag não encontrada"));
  EXPECT_EQ(fails(app_, "delete_tag", {{"id", "nada"}}), missing("tag não encontrada"));

  // Another family's tag is not found.
  app_.db().exec("INSERT INTO families (id, name, created_at) VALUES ('f2', 'Outra', '2999-01-01T00:00:00.000Z')");
  app_.db().exec("INSERT INTO tags (id, family_id, name) VALUES ('g2', 'f2', 'Alheia')");
  EXPECT_EQ(fails(app_, "rename_tag", {{"id", "g2"}, {"name", "Minha"}}), missing("tag não encontrada"));
  EXPECT_EQ(fails(app_, "delete_tag", {{"id", "g2"}}), missing("tag não encontrada"));
  // Férias 2025, the sixty-ç tag and Casa; the other family's tag is not listed.
  EXPECT_EQ(app_.invoke("list_tags").size(), 3u);
}

TEST_F(TagCommands, UsageAndDelete) {
  const auto viagem = tag("Viagem");
  const auto obra = tag("obra");
  // Of the three Viagem entries only the confirmed and the pending one count, so its usage is 2.
  entry("expense", 100, "2025-01-01", {viagem, obra});
  entry("expense", 100, "2025-01-02", {viagem}, "pending");
  entry("expense", 100, "2025-01-03", {viagem}, "cancelled");
  const auto list = app_.invoke("list_tags");
  // The list sorts ignoring case: "obra" comes before "Viagem".
  EXPECT_EQ(list[0]["name"], "obra");
  EXPECT_EQ(list[0]["usage"], 1);
  EXPECT_EQ(list[1]["name"], "Viagem");
  EXPECT_EQ(list[1]["usage"], 2);

  // A tag in use is deleted with its links; the entries stay.
  const auto after = app_.invoke("delete_tag", {{"id", viagem}});
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0]["name"], "obra");
  // All three entries survive; of the four links only obra's one remains.
  EXPECT_EQ(app_.db().query_int("SELECT COUNT(*) FROM transactions"), 3);
  EXPECT_EQ(app_.db().query_int("SELECT COUNT(*) FROM transaction_tags"), 1);
}

TEST_F(TagCommands, ReportByTag) {
  const auto viagem = tag("Viagem");
  const auto zebra = tag("Zebra");
  const auto abacate = tag("abacate");
  const auto nada = tag("Nada");
  // An entry with two tags counts fully for both.
  entry("expense", 5000, "2025-03-01", {viagem, zebra});
  entry("income", 700, "2025-03-31", {viagem});
  entry("expense", 1000, "2025-03-15", {abacate});
  entry("expense", 4000, "2025-03-15", {zebra});
  // Outside the period, pending, cancelled and transfers do not count.
  entry("expense", 9000, "2025-02-28", {nada, viagem});
  entry("expense", 9000, "2025-04-01", {nada});
  entry("expense", 9000, "2025-03-10", {nada, abacate}, "pending");
  entry("expense", 9000, "2025-03-10", {nada}, "cancelled");
  entry("transfer", 9000, "2025-03-10", {nada});

  // The spaces around both dates are trimmed before they are checked.
  const auto rows = report(" 2025-03-01", "2025-03-31 ");
  // Rows are ordered by expense descending, 9000, 5000, 1000; a tag with no counted entry gets no
  // row at all.
  const json expected = json::array({
      {{"id", zebra}, {"name", "Zebra"}, {"income", 0}, {"expense", 9000}, {"count", 2}},
      {{"id", viagem}, {"name", "Viagem"}, {"income", 700}, {"expense", 5000}, {"count", 2}},
      {{"id", abacate}, {"name", "abacate"}, {"income", 0}, {"expense", 1000}, {"count", 1}},
  });
  EXPECT_EQ(rows, expected);

  // One day; equal expenses sort by lower-cased name ("abacate" before "Zebra").
  entry("expense", 1000, "2025-03-20", {zebra});
  // A one-day period includes entries on that day, so both ends of the range are inclusive.
  const auto day = report("2025-03-20", "2025-03-20");
  ASSERT_EQ(day.size(), 1u);
  EXPECT_EQ(day[0]["count"], 1);
  entry("expense", 1000, "2025-05-05", {zebra});
  entry("expense", 1000, "2025-05-05", {abacate});
  // Both tags spend 1000, so the tie falls to the lower-cased name.
  const auto tie = report("2025-05-05", "2025-05-05");
  ASSERT_EQ(tie.size(), 2u);
  EXPECT_EQ(tie[0]["name"], "abacate");
  EXPECT_EQ(tie[1]["name"], "Zebra");
  // A period with no entries answers an empty array, not an error.
  EXPECT_EQ(report("2030-01-01", "2030-12-31"), json::array());
}

TEST_F(TagCommands, ReportRefusals) {
  struct Case {
    json period;
    std::string error;
  };
  // Refused in order: month 13, a date not in ISO form, a year before the accepted range, a start
  // after the end, and a missing "to".
  const Case cases[] = {
      {{{"from", "2025-13-01"}, {"to", "2025-12-31"}}, invalid("a data inicial é inválida")},
      {{{"from", "2025-01-01"}, {"to", "31/12/2025"}}, invalid("a data final é inválida")},
      {{{"from", "2025-01-01"}, {"to", "1899-12-31"}}, invalid("a data final é inválida")},
      {{{"from", "2025-02-01"}, {"to", "2025-01-31"}}, invalid("a data inicial é depois da final")},
      {{{"from", "2025-01-01"}}, invalid("argumentos inválidos: falta o campo `to`")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fails(app_, "report_by_tag", {{"period", c.period}}), c.error) << c.period.dump();
  }
  // Written as raw text because a json object would keep only one "from"; invoke_text hands the
  // text to the reader unparsed, so the repeat is seen.
  const auto twice = R"({"period": {"from": "2025-01-01", "from": "2025-01-02", "to": "2025-01-31"}})";
  EXPECT_EQ(app_.invoke_text("report_by_tag", twice).json,
            R"({"code":"INVALID_INPUT","message":"argumentos inválidos: campo repetido `from`"})");

  // Two expenses whose sum leaves the 64-bit range.
  const auto big = tag("Grande");
  // Each amount is 9e18; together they make 1.8e19, above the 64-bit limit of about 9.22e18, so
  // the report refuses instead of wrapping.
  entry("expense", 9000000000000000000, "2025-01-10", {big});
  entry("expense", 9000000000000000000, "2025-01-11", {big});
  EXPECT_EQ(fails(app_, "report_by_tag", {{"period", {{"from", "2025-01-01"}, {"to", "2025-01-31"}}}}),
            invalid("soma monetária excedeu o limite"));
}

// The usage counts and the report, with and without the speed structures, equal the plain joins
// of every link with its entry, on entries of every status and type over several months, with
// up to three tags each, beside another family's tagged entries.
TEST_F(TagCommands, CountsAndReportEqualThePlainJoins) {
  std::vector<std::string> tags;
  for (const char* name : {"Viagem", "obra", "Escola", "Saúde", "Nunca"}) tags.push_back(tag(name));
  const char* statuses[] = {"confirmed", "pending", "cancelled"};
  const char* types[] = {"expense", "income", "transfer", "expense"};
  // 240 entries over January to June (month 1 + i % 6, day 1 + 5i % 28; i = 0 gives 2025-01-01);
  // the type cycles every entry with expense twice, the status every four entries.
  for (int i = 0; i < 240; ++i) {
    std::vector<std::string> mine;
    for (std::size_t k = 0; k < 4; ++k) {
      // Tag k is chosen when (7i + 3k) mod (k + 2) is 0; for i = 0, k = 0 and k = 1 pass while k =
      // 2 (6 mod 4 = 2) and k = 3 (9 mod 5 = 4) do not. "Nunca", index 4, is never chosen.
      if ((i * 7 + static_cast<int>(k) * 3) % (k + 2) == 0) mine.push_back(tags[k]);
    }
    const std::string date = fmt::format("2025-{:02}-{:02}", 1 + i % 6, 1 + (i * 5) % 28);
    entry(types[i % 4], 100 + i * 37, date, mine, statuses[(i / 4) % 3]);
  }
  app_.db().exec("INSERT INTO families (id, name, created_at) VALUES ('f2', 'Outra', '2999-01-01T00:00:00.000Z')");
  app_.db().exec("INSERT INTO tags (id, family_id, name) VALUES ('g2', 'f2', 'Alheia')");
  app_.db().exec("INSERT INTO accounts (id, family_id, name, type, initial_balance_date) "
                 "VALUES ('b1', 'f2', 'Deles', 'checking', '2000-01-01')");
  // One tagged entry of each status for the other family, none of which may reach this family's
  // counts or report.
  for (const char* status : statuses) {
    const std::string id = std::string("x-") + status;
    app_.db().exec("INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, status) "
                   "VALUES (?1, 'f2', 'expense', 'Deles', 500, '2025-03-03', 'b1', ?2)",
                   id, status);
    app_.db().exec("INSERT INTO transaction_tags (transaction_id, tag_id) VALUES (?1, 'g2')", id);
  }

  // Expected usage from a plain join: every link whose entry is not cancelled, ordered by name
  // ignoring case, then by id.
  json usage = json::array();
  app_.db().query(
      "SELECT g.id, g.name, (SELECT COUNT(*) FROM transaction_tags x JOIN transactions t ON t.id = x.transaction_id "
      "WHERE x.tag_id = g.id AND t.status <> 'cancelled') FROM tags g WHERE g.family_id = ?1 "
      "ORDER BY g.name COLLATE NOCASE, g.id",
      [&](const db::Row& r) { usage.push_back({{"id", r.text(0)}, {"name", r.text(1)}, {"usage", r.int64(2)}}); },
      family_id_);
  // Expected report: confirmed income and expense in the inclusive range, summed per tag, ordered
  // by expense descending, then by lower-cased name.
  const auto plain_report = [&](const std::string& from, const std::string& to) {
    json rows = json::array();
    app_.db().query(
        "SELECT g.id, g.name, SUM(CASE WHEN t.type = 'income' THEN t.amount ELSE 0 END), "
        "SUM(CASE WHEN t.type = 'expense' THEN t.amount ELSE 0 END), COUNT(*) "
        "FROM tags g JOIN transaction_tags x ON x.tag_id = g.id JOIN transactions t ON t.id = x.transaction_id "
        "WHERE g.family_id = ?1 AND t.status = 'confirmed' AND t.type IN ('income', 'expense') "
        "AND t.date BETWEEN ?2 AND ?3 GROUP BY g.id ORDER BY 4 DESC, lower(g.name)",
        [&](const db::Row& r) {
          rows.push_back({{"id", r.text(0)},
                          {"name", r.text(1)},
                          {"income", r.int64(2)},
                          {"expense", r.int64(3)},
                          {"count", r.int64(4)}});
        },
        family_id_, from, to);
    return rows;
  };
  // The half year, one month, one day and a year with no entries.
  const std::pair<std::string, std::string> periods[] = {
      {"2025-01-01", "2025-06-30"}, {"2025-03-01", "2025-03-31"}, {"2025-02-14", "2025-02-14"}, {"2026-01-01", "2026-12-31"}};
  // The first pass runs on the bare schema; the second applies the speed script once and keeps it,
  // so both must give the same answers.
  for (const bool speed : {false, true}) {
    if (speed) db::apply_speed_script(app_.db());
    EXPECT_EQ(app_.invoke("list_tags"), usage) << speed;
    for (const auto& [from, to] : periods) EXPECT_EQ(report(from, to), plain_report(from, to)) << from << speed;
  }
  // By case-insensitive order the five are Escola, Nunca, obra, Saúde, Viagem, so the never-chosen
  // Nunca sits at index 1 with usage 0.
  ASSERT_EQ(usage.size(), 5u);
  EXPECT_EQ(usage[1]["name"], "Nunca");
  EXPECT_EQ(usage[1]["usage"], 0);
  // Guards against both sides agreeing only because they are empty.
  EXPECT_GT(report("2025-01-01", "2025-06-30").size(), 2u);
}

// With no family yet, listing, creating and the report all answer NOT_FOUND.
TEST(TagCommandsWithoutFamily, RefuseUntilTheFamilyExists) {
  Invoker app{db::open_migrated_temp_db()};
  const auto no_family = missing("a família ainda não foi criada");
  EXPECT_EQ(fails(app, "list_tags"), no_family);
  EXPECT_EQ(fails(app, "create_tag", {{"name", "Casa"}}), no_family);
  EXPECT_EQ(fails(app, "report_by_tag", {{"period", {{"from", "2025-01-01"}, {"to", "2025-01-31"}}}}), no_family);
}

}  // namespace
}  // namespace valmora::commands
