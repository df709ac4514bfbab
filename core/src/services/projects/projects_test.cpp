// Projects: validation, totals, the detail by category and month, assignment and deletion.
#include "core/src/services/projects/projects.h"

#include <gtest/gtest.h>

#include "core/src/services/accounts/ledger_test_fixture.h"

namespace valmora::services::projects {
namespace {

using testing::kFamily;
using testing::message_of;

// Builds on LedgerFixture, which supplies db and helpers such as account, category, raw_entry and
// count; each test starts with one account, "Banco".
class Projects : public testing::LedgerFixture {
 protected:
  std::string acc;
  void SetUp() override {
    LedgerFixture::SetUp();
    acc = account("Banco", 0, "2020-01-01");
  }

  // The budget stays none unless given, and every other optional field stays empty.
  ProjectInput input(std::string_view name, std::optional<std::int64_t> budget = std::nullopt) {
    ProjectInput in;
    in.name = name;
    in.budget = budget;
    return in;
  }
  // Finds a project by exact name in any family; an unknown name gives an empty id.
  std::string id_of(std::string_view name) {
    return db.query_one("SELECT id FROM projects WHERE name = ?1", [](const db::Row& r) { return r.text(0); }, name)
        .value_or("");
  }
  // Creates the entry on the fixture account with raw_entry, then points it at the named project
  // by a direct UPDATE, bypassing assign_project and its active check.
  std::string entry(std::string_view project, std::string_view type, std::int64_t amount, std::string_view date,
                    std::string_view status = "confirmed", std::optional<std::string> destination = std::nullopt) {
    const std::string id = raw_entry(type, amount, date, acc, destination, status);
    db.exec("UPDATE transactions SET project_id = ?2 WHERE id = ?1", id, id_of(project));
    return id;
  }
  // Goes through load_project for kFamily, so each call recomputes the totals.
  ProjectSummary summary(std::string_view name) { return load_project(db, kFamily, id_of(name)); }
};

// Each case changes a valid "Festa" in one or two fields, and the expected message shows which
// check fires first; the "Obra" case also carries a bad budget but fails on the taken name, since
// "obra" exists and names compare ignoring case.
TEST_F(Projects, ValidationInOrder) {
  (void)create_project(db, input("obra"));
  struct Case {
    ProjectInput in;
    std::string message;
  };
  auto with = [&](auto change) {
    ProjectInput in = input("Festa");
    change(in);
    return in;
  };
  const Case cases[] = {
      {with([](ProjectInput& p) { p.name = " \n "; }), "informe o nome do projeto"},
      {with([](ProjectInput& p) { p.name = std::string(61, 'x'); }), "o nome do projeto pode ter no máximo 60 caracteres"},
      {with([](ProjectInput& p) { p.name = "Obra"; p.budget = -1; }), "já existe um projeto ativo chamado Obra"},
      {with([](ProjectInput& p) { p.budget = -1; }), "o orçamento vai de R$ 0,01 a R$ 1 bilhão"},
      {with([](ProjectInput& p) { p.budget = 100000000001; }), "o orçamento vai de R$ 0,01 a R$ 1 bilhão"},
      {with([](ProjectInput& p) { p.start_date = "2024-13-01"; }), "a data de início é inválida"},
      {with([](ProjectInput& p) { p.end_date = "amanhã"; }), "a data de fim é inválida"},
      {with([](ProjectInput& p) { p.start_date = "2024-05-02"; p.end_date = "2024-05-01"; }),
       "o fim do projeto é antes do início"},
      {with([](ProjectInput& p) { p.color = "#ff0000"; }), "cor inválida"},
      {with([](ProjectInput& p) { p.notes = std::string(61, 'n'); }), "as observações podem ter no máximo 60 caracteres"},
  };
  // No refused case stores anything: only the first "obra" remains.
  for (const auto& c : cases) EXPECT_EQ(message_of([&] { (void)create_project(db, c.in); }), c.message);
  EXPECT_EQ(count("SELECT COUNT(*) FROM projects"), 1);

  // Budget 0 means none; the name, dates and colour are trimmed, runs of whitespace inside the
  // name and notes collapse to one space (the newline too), and equal start and end dates pass.
  ProjectInput ok = input("  Festa  junina ", 0);
  ok.start_date = " 2024-06-01 ";
  ok.end_date = "2024-06-01";
  ok.color = "  teal ";
  ok.notes = "linha um\nlinha   dois";
  (void)create_project(db, ok);
  const ProjectSummary p = summary("Festa junina");
  EXPECT_FALSE(p.budget.has_value());
  EXPECT_FALSE(p.remaining.has_value());
  EXPECT_FALSE(p.used_bp.has_value());
  EXPECT_EQ(p.start_date, "2024-06-01");
  EXPECT_EQ(p.color, "teal");
  EXPECT_EQ(p.notes, "linha um linha dois");
  EXPECT_EQ(p.count, 0);
  (void)update_project(db, p.id, input("FESTA JUNINA", 100000000000));
  EXPECT_EQ(summary("FESTA JUNINA").budget, 100000000000);
  EXPECT_FALSE(summary("FESTA JUNINA").start_date.has_value());
  // An unknown id fails on lookup before any validation.
  EXPECT_EQ(message_of([&] { (void)update_project(db, "nada", input("x")); }), "projeto não encontrado");
}

// An archived name does not block creating a new project of that name, but the old one cannot be
// reactivated while the new one is active.
TEST_F(Projects, ArchivedNamesAndReactivation) {
  (void)create_project(db, input("obra"));
  (void)set_project_active(db, id_of("obra"), false);
  (void)create_project(db, input("Obra"));
  EXPECT_EQ(message_of([&] { (void)set_project_active(db, id_of("obra"), true); }),
            "já existe um projeto ativo chamado obra");
  // Already active, so the name check is skipped; the answer lists active projects first.
  const auto list = set_project_active(db, id_of("Obra"), true);  // already active: no check
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "Obra");
  EXPECT_FALSE(list[1].active);
}

// A budget of 3 centavos makes the rounding visible: spent 1 gives remaining 2 and 3333 basis
// points.
TEST_F(Projects, TotalsUseWholeEntryAmounts) {
  (void)create_project(db, input("Reforma", 3));
  EXPECT_EQ(summary("Reforma").remaining, 3);
  EXPECT_EQ(summary("Reforma").used_bp, 0);
  entry("Reforma", "expense", 1, "2024-03-01");
  ProjectSummary p = summary("Reforma");
  EXPECT_EQ(p.spent, 1);
  EXPECT_EQ(p.remaining, 2);
  EXPECT_EQ(p.used_bp, 3333);

  // Only confirmed expenses are spent, pending expenses planned and confirmed income received; the
  // pending income and the transfer touch no total. The count leaves out only the cancelled entry:
  // 1, 50, 70, 80 and 20 make 5 entries.
  entry("Reforma", "expense", 50, "2024-03-02", "pending");
  entry("Reforma", "income", 70, "2024-03-02", "pending");
  entry("Reforma", "transfer", 80, "2024-03-02", "confirmed", account("Outra", 0, "2020-01-01"));
  entry("Reforma", "expense", 90, "2024-03-02", "cancelled");
  entry("Reforma", "income", 20, "2024-03-03");
  p = summary("Reforma");
  EXPECT_EQ(p.spent, 1);
  EXPECT_EQ(p.planned, 50);
  EXPECT_EQ(p.received, 20);
  EXPECT_EQ(p.count, 5);

  // Overspending: spent 6 against budget 3 gives remaining −3 and 20000 basis points, with no cap.
  entry("Reforma", "expense", 5, "2024-03-04");
  p = summary("Reforma");
  EXPECT_EQ(p.remaining, -3);
  EXPECT_EQ(p.used_bp, 20000);
}

TEST_F(Projects, DetailByOwnCategoryAndMonth) {
  (void)create_project(db, input("Casa"));
  const std::string home = category("Casa", "expense");
  const std::string paint = category("Tinta", "expense", home);
  const std::string tools = category("Ferramentas", "expense");
  // The 10000 entry is split 6000 to Tinta, a child of Casa, and 4000 to Ferramentas; the parts
  // replace the entry in the category breakdown.
  const std::string split = entry("Casa", "expense", 10000, "2024-03-05");
  db.exec("INSERT INTO transaction_splits (id, transaction_id, category_id, amount, position) VALUES "
          "('s1', ?1, ?2, 6000, 1), ('s2', ?1, ?3, 4000, 2)",
          split, paint, tools);
  // This entry has no category, so it shows as "Sem categoria".
  const std::string plain = entry("Casa", "expense", 300, "2024-04-01");
  // The pending and cancelled 999s stay out of both breakdowns.
  entry("Casa", "expense", 999, "2024-04-02", "pending");
  entry("Casa", "expense", 999, "2024-04-02", "cancelled");

  const ProjectDetail d = get_project(db, id_of("Casa"));
  ASSERT_EQ(d.by_category.size(), 3u);
  EXPECT_EQ(d.by_category[0].label, "Tinta");  // not rolled up to Casa
  EXPECT_EQ(d.by_category[0].amount, 6000);
  EXPECT_EQ(d.by_category[1].label, "Ferramentas");
  EXPECT_EQ(d.by_category[2].label, "Sem categoria");
  EXPECT_EQ(d.by_category[2].amount, 300);
  ASSERT_EQ(d.by_month.size(), 2u);
  EXPECT_EQ(d.by_month[0].label, "2024-03");
  // March holds the whole split entry, since the month breakdown ignores splits.
  EXPECT_EQ(d.by_month[0].amount, 10000);
  EXPECT_EQ(d.by_month[1].amount, 300);
  ASSERT_EQ(d.transactions.size(), 3u);  // the cancelled one is left out; newest first
  EXPECT_EQ(d.transactions[1].id, plain);
  EXPECT_EQ(d.transactions[2].id, split);
  EXPECT_EQ(message_of([&] { (void)get_project(db, "nada"); }), "projeto não encontrado");
}

// Sets up an entry of the family, a cancelled transfer, and "tx-2" of a second family, to show
// what each listed id counts.
TEST_F(Projects, AssignCountsOneUpdatePerListedId) {
  (void)create_project(db, input("Viagem"));
  (void)create_project(db, input("Antigo"));
  (void)set_project_active(db, id_of("Antigo"), false);
  const std::string a = raw_entry("expense", 100, "2024-03-01", acc);
  const std::string b = raw_entry("transfer", 100, "2024-03-01", acc, account("Outra", 0, "2020-01-01"), "cancelled");
  db.exec("INSERT INTO families (id, name, created_at) VALUES ('fam-2', 'Outra', '2099-01-01T00:00:00.000Z')");
  db.exec("INSERT INTO accounts (id, family_id, name, type, initial_balance, initial_balance_date) VALUES ('acc-2', 'fam-2', 'Alheia', 'checking', 0, '2020-01-01')");
  db.exec("INSERT INTO transactions (id, family_id, type, description, amount, date, account_id) "
          "VALUES ('tx-2', 'fam-2', 'expense', 'x', 1, '2024-03-01', 'acc-2')");

  const std::optional<std::string> trip = id_of("Viagem");
  EXPECT_EQ(assign_project(db, {}, trip), 0);
  // Only a counts: "tx-2" belongs to fam-2 and "nada" matches no row.
  EXPECT_EQ(assign_project(db, {a, "tx-2", "nada"}, trip), 1);
  // The cancelled transfer is still assigned, and listing it twice counts two updates.
  EXPECT_EQ(assign_project(db, {b, b}, trip), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE project_id IS NOT NULL"), 2);
  // Neither refusal changes anything: Viagem still has its two entries.
  EXPECT_EQ(message_of([&] { (void)assign_project(db, {a}, id_of("Antigo")); }), "o projeto Antigo está arquivado");
  EXPECT_EQ(message_of([&] { (void)assign_project(db, {a}, std::string("nada")); }), "projeto não encontrado");
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE project_id = (SELECT id FROM projects WHERE name = 'Viagem')"),
            2);
  // No project clears a's project, leaving b as the only assigned entry.
  EXPECT_EQ(assign_project(db, {a}, std::nullopt), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE project_id IS NOT NULL"), 1);
}

TEST_F(Projects, DeleteOnlyUnusedProjects) {
  (void)create_project(db, input("Cancelado"));
  (void)create_project(db, input("Regra"));
  (void)create_project(db, input("Livre"));
  // A cancelled entry and, below, an inactive recurring rule each block deletion.
  entry("Cancelado", "expense", 100, "2024-03-01", "cancelled");
  db.exec("INSERT INTO recurring_transactions (id, family_id, type, description, amount, frequency, start_date, "
          "account_id, active, project_id) VALUES ('r1', ?1, 'expense', 'Aluguel', 100, 'monthly', '2024-01-01', ?2, 0, ?3)",
          kFamily, acc, id_of("Regra"));
  EXPECT_EQ(message_of([&] { (void)delete_project(db, id_of("Cancelado")); }),
            "Cancelado tem lançamentos; arquive-o para escondê-lo sem perder o histórico");
  EXPECT_EQ(message_of([&] { (void)delete_project(db, id_of("Regra")); }),
            "Regra tem lançamentos; arquive-o para escondê-lo sem perder o histórico");
  // The unused project is deleted and the answer lists the two that remain.
  EXPECT_EQ(delete_project(db, id_of("Livre")).size(), 2u);
  EXPECT_EQ(message_of([&] { (void)delete_project(db, "nada"); }), "projeto não encontrado");
}

}  // namespace
}  // namespace valmora::services::projects
