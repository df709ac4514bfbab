// The answers of the ledger's read commands on the benchmark database, written out so that two
// builds can be compared byte for byte: get_account_balances, transaction_summary over several
// periods and list_transactions for a fixed set of 50 filters that together use every filter
// field. It works on a scratch copy of the database, to which it first adds a few fixed rows
// (a project, receipts, shares, boletos, reconciled entries) so that the filters on them have
// something to find; everything it adds is deterministic. Usage:
//   answers_dump --db PATH --out FILE
// then compare two runs with cmp(1) or sha256sum(1).
//
// After those it adds accounts opened in the middle of the history (one on a month's last day,
// one starting overdrawn), moves entries to them (some dated before their openings), archives
// an account and overdraws another, and writes report_balance_evolution for several runs and
// account_balance_at for every account at a set of dates; the dashboard's reads of the balances
// (list_accounts, get_forecast, list_goals, get_patrimony, get_account_balances) at the start,
// after those changes and at the end.
//
// Last, the commands the pages send at family scale: list_history (first pages, paging and every
// filter), sharing_overview (with settlements added), year_review, annual_statement,
// report_cash_flow, get_tax_report, the category reports, report_top_expenses,
// subscriptions_overview, list_tags, report_by_tag, list_investments, portfolio_returns, portfolio_history and get_allocation
// (empty unless the database holds investments, as the portfolio and pages benchmarks' databases
// do) and list_overdue_pending.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "core/src/db/db.h"
#include "core/src/db/speed_script.h"
#include "core/src/services/accounts/balances.h"
#include "src/commands/command.h"
#include "src/commands/json_out.h"
#include "src/commands/owner_check.h"
#include "src/commands/registry.h"
#include "src/commands/tables.h"

namespace {

using valmora::commands::json;
namespace fs = std::filesystem;

// Fixed extra rows: every entry whose position (by id) falls on a given step gets one mark.
constexpr std::string_view kEnrich = R"sql(
CREATE TEMP TABLE numbered AS
  SELECT id, ROW_NUMBER() OVER (ORDER BY id) AS n, family_id, amount FROM transactions;
INSERT INTO projects (id, family_id, name, created_at, updated_at)
  SELECT '00000000-0000-7000-8000-00000000p001', id, 'Reforma da cozinha', '2020-01-01T00:00:00.000Z',
         '2020-01-01T00:00:00.000Z'
  FROM families ORDER BY created_at LIMIT 1;
UPDATE transactions SET project_id = '00000000-0000-7000-8000-00000000p001'
  WHERE id IN (SELECT id FROM numbered WHERE n % 97 = 0);
UPDATE transactions SET reconciled_at = '2025-01-01T00:00:00.000Z'
  WHERE id IN (SELECT id FROM numbered WHERE n % 3 = 0);
UPDATE transactions SET boleto_code = '23790123456789012345678901234567890123456789012'
  WHERE id IN (SELECT id FROM numbered WHERE n % 211 = 0);
INSERT INTO attachments (id, transaction_id, file_name, mime, size, content, created_at)
  SELECT 'att-' || n, id, 'nota.pdf', 'application/pdf', 4, x'25504446', '2020-01-01T00:00:00.000Z'
  FROM numbered WHERE n % 53 = 0;
INSERT INTO attachments (id, transaction_id, file_name, mime, size, content, created_at)
  SELECT 'att2-' || n, id, 'recibo.pdf', 'application/pdf', 4, x'25504446', '2020-01-01T00:00:00.000Z'
  FROM numbered WHERE n % 106 = 0;
INSERT OR IGNORE INTO transaction_shares (transaction_id, user_id, amount)
  SELECT numbered.id, u.id, numbered.amount / 2 FROM numbered, (SELECT id FROM users ORDER BY id LIMIT 1) u
  WHERE n % 71 = 0;
UPDATE transactions SET notes = 'código a_b do boleto'
  WHERE id IN (SELECT id FROM numbered WHERE n % 401 = 0);
UPDATE transactions SET notes = 'código axb do boleto'
  WHERE id IN (SELECT id FROM numbered WHERE n % 409 = 0);
UPDATE transactions SET description = 'ÁGUA e Água com 50% de desconto'
  WHERE id IN (SELECT id FROM numbered WHERE n % 419 = 0);
DROP TABLE numbered;
)sql";

// Accounts opened mid-history, an archived one and overdrawn ones, for the balances at a date.
constexpr std::string_view kEnrichBalances = R"sql(
CREATE TEMP TABLE numbered AS
  SELECT id, ROW_NUMBER() OVER (ORDER BY id) AS n, type, account_id FROM transactions;
INSERT INTO accounts (id, family_id, name, type, initial_balance, initial_balance_date, created_at, updated_at)
  SELECT v.id, f.id, v.name, v.type, v.balance, v.opened, v.created, v.created
  FROM (SELECT id FROM families ORDER BY created_at LIMIT 1) f,
       (SELECT 'zz-meio-1' AS id, 'Conta aberta em março' AS name, 'checking' AS type, 120000 AS balance,
               '2023-03-15' AS opened, '2030-01-01T00:00:00.001Z' AS created
        UNION ALL SELECT 'zz-meio-2', 'Conta no vermelho', 'digital', -50000, '2024-01-31', '2030-01-01T00:00:00.002Z'
        UNION ALL SELECT 'zz-fim-mes', 'Dinheiro novo', 'cash', 0, '2019-12-31', '2030-01-01T00:00:00.000Z') v;
UPDATE transactions SET account_id = 'zz-meio-1'
  WHERE id IN (SELECT id FROM numbered WHERE n % 37 = 0 AND account_id IS NOT NULL);
UPDATE transactions SET account_id = 'zz-meio-2'
  WHERE id IN (SELECT id FROM numbered WHERE n % 41 = 0 AND account_id IS NOT NULL AND type = 'expense');
UPDATE transactions SET destination_account_id = 'zz-fim-mes'
  WHERE id IN (SELECT id FROM numbered WHERE n % 5 = 0 AND type = 'transfer');
UPDATE transactions SET account_id = 'zz-fim-mes'
  WHERE id IN (SELECT id FROM numbered WHERE n % 43 = 0 AND type = 'income');
UPDATE accounts SET active = 0 WHERE name = 'Corretora';
UPDATE transactions SET amount = 900000000
  WHERE id = (SELECT t.id FROM transactions t JOIN accounts a ON a.id = t.account_id
              WHERE a.name = 'Dinheiro' AND t.status = 'confirmed' AND t.date >= '2023-06-01' ORDER BY t.date, t.id
              LIMIT 1);
DROP TABLE numbered;
)sql";

const valmora::commands::Command& report_command(std::string_view name) {
  for (const auto& c : valmora::commands::report_commands()) {
    if (c.name == name) return c;
  }
  throw std::runtime_error("comando desconhecido: " + std::string(name));
}

const valmora::commands::Command& ledger_command(std::string_view name) {
  for (const auto& table : {valmora::commands::account_commands(), valmora::commands::transaction_commands()}) {
    for (const auto& c : table) {
      if (c.name == name) return c;
    }
  }
  throw std::runtime_error("comando desconhecido: " + std::string(name));
}

json run_command(valmora::db::Db& db, std::string_view name, const json& args) {
  const auto& command = ledger_command(name);
  valmora::commands::check_session_gate(db, command.name);
  valmora::commands::Ctx ctx{db};
  try {
    return valmora::commands::answer_value(command.run(ctx, args, command));
  } catch (const valmora::AppError& error) {
    return {{"error", error.message()}};
  }
}

std::vector<std::string> ids(valmora::db::Db& db, std::string_view sql);

// Any domain command, as the dispatcher runs it; a refusal is written as its message.
json run_any(valmora::db::Db& db, std::string_view name, const json& args) {
  for (const auto& table : valmora::commands::service_tables()) {
    for (const auto& command : table) {
      if (command.name != name) continue;
      valmora::commands::Ctx ctx{db};
      try {
        valmora::commands::check_session_gate(db, command.name);
        return valmora::commands::answer_value(command.run(ctx, args, command));
      } catch (const valmora::AppError& error) {
        return {{"error", error.message()}};
      }
    }
  }
  throw std::runtime_error("comando desconhecido: " + std::string(name));
}

// Settlements between the two members, for the sharing overview.
constexpr std::string_view kEnrichSettlements = R"sql(
INSERT INTO settlements (id, family_id, from_user_id, to_user_id, amount, date, notes, status)
  SELECT 'acerto-lista-' || v.n, f.id, CASE v.a WHEN 0 THEN f.first ELSE f.last END,
         CASE v.a WHEN 0 THEN f.last ELSE f.first END, v.amount, v.date, v.notes, v.status
  FROM (SELECT id, (SELECT MIN(id) FROM users) AS first, (SELECT MAX(id) FROM users) AS last
        FROM families ORDER BY created_at LIMIT 1) f,
       (SELECT 1 AS n, 0 AS a, 12345 AS amount, '2024-03-10' AS date, 'pix' AS notes, 'active' AS status
        UNION ALL SELECT 2, 1, 50000, '2024-05-01', NULL, 'active'
        UNION ALL SELECT 3, 0, 777, '2024-05-01', NULL, 'cancelled') v;
)sql";

// The dashboard's reads of the accounts' balances, each twice in a row (the second may take the
// sums the first read): the accounts, the forecast, the goals, the net worth (which writes the
// month's snapshot) and the balances.
void write_balance_reads(valmora::db::Db& db, std::ofstream& out, std::string_view when) {
  for (const auto& [name, args] : std::vector<std::pair<std::string, json>>{
           {"list_accounts", json::object()},
           {"list_accounts", json::object()},
           {"get_forecast", {{"months", 3}}},
           {"list_goals", json::object()},
           {"get_patrimony", {{"today", "2024-12-31"}}},
           {"get_patrimony", {{"today", "2024-12-31"}}},
           {"get_account_balances", json::object()}}) {
    out << name << " (" << when << ") " << args.dump() << " " << run_any(db, name, args).dump() << "\n";
  }
}

// The answers of the commands that the pages send, for several arguments each.
void write_page_answers(valmora::db::Db& db, std::ofstream& out) {
  const auto line = [&](std::string_view name, const json& args) {
    out << name << " " << args.dump() << " " << run_any(db, name, args).dump() << "\n";
  };
  const auto users = ids(db, "SELECT id FROM users ORDER BY id");

  // The history: the first pages, then older ones through the cursor, and every filter.
  json page = run_any(db, "list_history", {{"filter", json::object()}});
  out << "list_history {} " << page.dump() << "\n";
  for (int i = 0; i < 3 && page.contains("nextBefore") && !page["nextBefore"].is_null(); ++i) {
    const json args = {{"filter", {{"before", page["nextBefore"]}, {"limit", 200}}}};
    page = run_any(db, "list_history", args);
    out << "list_history " << args.dump() << " " << page.dump() << "\n";
  }
  for (const json& filter : std::vector<json>{
           {{"limit", 0}}, {{"limit", 1000}}, {{"limit", 7}, {"before", 5}}, {{"entity", "transactions"}},
           {{"entity", "accounts"}}, {{"entity", "categories"}, {"limit", 200}}, {{"entity", "credit_cards"}},
           {{"entity", "nada"}}, {{"userId", users.at(0)}}, {{"userId", users.at(1 % users.size())}},
           {{"userId", "ninguem"}}, {{"from", "2015-01-01"}, {"to", "2030-12-31"}}, {{"from", "2031-01-01"}},
           {{"to", "2000-01-01"}}, {{"from", "2024-02-01"}, {"to", "2024-01-01"}},
           {{"entity", "transactions"}, {"userId", users.at(0)}, {"limit", 3}}}) {
    line("list_history", {{"filter", filter}});
  }

  db.exec_script(kEnrichSettlements);
  line("sharing_overview", json::object());

  for (const int year : {2024, 2023, 2020, 2015, 2014, 2025}) line("year_review", {{"year", year}, {"today", "2024-12-16"}});
  line("year_review", {{"year", 1999}, {"today", "2024-12-16"}});

  for (const auto& [year, today] : std::vector<std::pair<int, std::string>>{
           {2024, "2024-12-16"}, {2024, "2024-03-01"}, {2023, "2024-12-16"}, {2016, "2024-12-16"},
           {2015, "2024-12-16"}, {2025, "2024-12-16"}}) {
    line("annual_statement", {{"year", year}, {"today", today}});
  }
  line("annual_statement", {{"year", 2024}, {"today", "2024-12-16"}, {"responsibleUserId", users.at(0)}});
  line("annual_statement", {{"year", 2022}, {"today", "2024-12-16"}, {"responsibleUserId", users.at(1 % users.size())}});
  line("annual_statement", {{"year", 2024}, {"today", "2024-12-16"}, {"responsibleUserId", "ninguem"}});

  for (const auto& [year, month, months] : std::vector<std::tuple<int, int, int>>{
           {2024, 12, 24}, {2024, 6, 12}, {2015, 1, 24}, {2020, 2, 1}, {2026, 12, 24}, {2016, 3, 13}, {2024, 12, 25}}) {
    line("report_cash_flow", {{"year", year}, {"month", month}, {"months", months}});
  }
  line("report_cash_flow", {{"year", 2024}, {"month", 12}, {"months", 24}, {"responsibleUserId", users.at(0)}});
  line("report_cash_flow", {{"year", 2021}, {"month", 7}, {"months", 5}, {"responsibleUserId", users.at(1 % users.size())}});

  for (const int year : {2024, 2023, 2019, 2015, 2026}) line("get_tax_report", {{"year", year}});

  // The period reports that share the year review's read, and the subscriptions at several dates
  // (the ties of a subscription's last day included).
  for (const auto& [from, to, member] : std::vector<std::tuple<std::string, std::string, json>>{
           {"2024-01-01", "2024-12-31", nullptr}, {"2024-12-01", "2024-12-31", nullptr},
           {"2015-01-01", "2024-12-31", nullptr}, {"2023-02-10", "2023-02-10", nullptr},
           {"2024-01-01", "2024-12-31", users.at(0)}, {"2022-07-01", "2022-09-30", users.at(1 % users.size())}}) {
    const json filter = {{"filter", {{"from", from}, {"to", to}, {"responsibleUserId", member}}}};
    line("report_expenses_by_category", filter);
    line("report_income_by_category", filter);
    line("report_top_expenses", filter);
  }
  for (const char* today : {"2024-12-16", "2024-12-31", "2024-06-30", "2020-03-15", "2015-01-31"}) {
    line("subscriptions_overview", {{"today", today}});
  }

  // The tags with their use, and the report by tag over several periods.
  line("list_tags", json::object());
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"2024-12-01", "2024-12-31"}, {"2024-01-01", "2024-12-31"}, {"2015-01-01", "2024-12-31"},
           {"2023-02-10", "2023-02-10"}, {"2030-01-01", "2030-12-31"}}) {
    line("report_by_tag", {{"period", {{"from", from}, {"to", to}}}});
  }

  // Twice: the second listing reads what the first one kept.
  line("list_investments", json::object());
  line("list_investments", json::object());
  for (const char* today : {"2024-12-31", "2024-06-30", "2019-01-15"}) {
    line("portfolio_returns", {{"today", today}});
    line("portfolio_history", {{"today", today}});
  }
  // The investments page's history: its first span, the last twelve months.
  line("portfolio_history", {{"today", "2024-12-31"}, {"investmentId", nullptr}, {"from", "2023-12-31"}});
  line("get_allocation", json::object());
  for (const auto& id : ids(db, "SELECT id FROM investments WHERE indexer IS NOT NULL ORDER BY id LIMIT 3")) {
    line("portfolio_history", {{"today", "2024-12-31"}, {"investmentId", id}});
    line("portfolio_history", {{"today", "2024-12-31"}, {"investmentId", id}, {"from", "2020-01-01"}});
  }

  for (const char* today : {"2024-12-16", "2024-11-01", "2026-12-15", "2015-03-01", "2014-01-01", "2024-13-01"}) {
    line("list_overdue_pending", {{"today", today}});
  }
}

std::vector<std::string> ids(valmora::db::Db& db, std::string_view sql) {
  std::vector<std::string> out;
  db.query(sql, [&](const valmora::db::Row& r) { out.push_back(r.text(0)); });
  return out;
}

// The 50 filters. Each one is a period and some of the optional fields.
std::vector<json> filters(valmora::db::Db& db) {
  const auto accounts = ids(db, "SELECT id FROM accounts ORDER BY created_at, id");
  const auto parents = ids(db, "SELECT id FROM categories WHERE parent_id IS NULL AND kind = 'expense' ORDER BY id");
  const auto children = ids(db, "SELECT id FROM categories WHERE parent_id IS NOT NULL ORDER BY id");
  const auto split_categories = ids(db, "SELECT DISTINCT category_id FROM transaction_splits ORDER BY 1 LIMIT 2");
  const auto tags = ids(db, "SELECT id FROM tags ORDER BY id");
  const auto cards = ids(db, "SELECT id FROM credit_cards ORDER BY id");
  const auto users = ids(db, "SELECT id FROM users ORDER BY id");
  const auto creators = ids(db, "SELECT DISTINCT created_by FROM transactions WHERE created_by IS NOT NULL ORDER BY 1");
  const auto projects = ids(db, "SELECT id FROM projects ORDER BY id");
  const auto at = [](const std::vector<std::string>& v, std::size_t i) { return v.at(i % v.size()); };

  const auto month = [](std::string from, std::string to) { return json{{"from", from}, {"to", to}}; };
  const json five_years = month("2020-01-01", "2024-12-31");
  const json ten_years = month("2015-01-01", "2024-12-31");
  const auto with = [](json base, const json& more) {
    for (const auto& [key, value] : more.items()) base[key] = value;
    return base;
  };

  std::vector<json> out;
  out.push_back(month("2024-06-01", "2024-06-30"));
  out.push_back(month("2015-01-01", "2015-01-01"));
  out.push_back(month("2019-12-15", "2020-01-15"));
  out.push_back(with(month("2024-06-01", "2024-06-30"), {{"includeCancelled", true}}));
  for (std::size_t i = 0; i < 3; ++i) out.push_back(with(month("2023-01-01", "2023-03-31"), {{"accountId", at(accounts, i * 3)}}));
  out.push_back(with(month("2023-01-01", "2023-12-31"), {{"accountId", ""}}));
  out.push_back(with(month("2022-01-01", "2022-12-31"), {{"categoryId", at(parents, 0)}}));
  out.push_back(with(month("2022-01-01", "2022-12-31"), {{"categoryId", at(split_categories, 0)}}));
  out.push_back(with(month("2022-01-01", "2022-12-31"), {{"categoryIds", {at(parents, 1), at(children, 3)}}}));
  out.push_back(with(month("2022-01-01", "2022-12-31"), {{"categoryIds", json::array()}}));
  for (const char* type : {"income", "expense", "transfer", "card_payment", "investment", "redemption"}) {
    out.push_back(with(month("2021-01-01", "2021-12-31"), {{"type", type}}));
  }
  out.push_back(with(month("2021-01-01", "2021-06-30"), {{"responsibleUserId", at(users, 1)}}));
  for (const char* text : {"50%", "a_b", "açougue", "AÇOUGUE", "Açougue", "pizzaria", "PIZZ", "pi", "ã", "%",
                           "\\", "  padaria   pão  ", "   ", "ção", "#62", "\"", "nota fiscal", "50% off",
                           "Streaming de vídeo #6214", "água"}) {
    out.push_back(with(five_years, {{"search", text}}));
  }
  out.push_back(with(month("2024-01-01", "2024-12-31"), {{"creditCardId", at(cards, 0)}}));
  out.push_back(with(month("2024-01-01", "2024-12-31"), {{"tagId", at(tags, 2)}, {"search", "conta"}}));
  out.push_back(with(month("2024-01-01", "2024-03-31"), {{"unreconciled", true}, {"includeCancelled", true}}));
  out.push_back(with(month("2020-01-01", "2020-12-31"), {{"amountMin", 10000}, {"amountMax", 50000}}));
  out.push_back(with(ten_years, {{"projectId", at(projects, 0)}}));
  out.push_back(with(ten_years, {{"withAttachment", true}, {"shared", true}}));
  out.push_back(with(month("2018-01-01", "2018-12-31"), {{"uncategorized", true}}));
  out.push_back(with(ten_years, {{"withBoleto", true}, {"includeCancelled", true}}));
  out.push_back(with(month("2024-11-01", "2024-11-30"), {{"createdBy", at(creators, 0)}}));
  out.push_back(json::array({"2024-02-01", "2024-02-29", at(accounts, 1), nullptr, "expense", nullptr, "super",
                             true, nullptr, nullptr, false, json::array(), nullptr, nullptr, nullptr, false, false,
                             false, false, nullptr}));
  out.push_back(with(month("2024-06-30", "2024-06-01"), json::object()));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path source;
  fs::path out_path;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    if (flag == "--db") source = argv[i + 1];
    else if (flag == "--out") out_path = argv[i + 1];
  }
  if (source.empty() || out_path.empty()) {
    std::cerr << "uso: answers_dump --db BANCO --out ARQUIVO\n";
    return 2;
  }
  try {
    fs::path scratch = out_path;
    scratch.replace_extension(".copia.db");
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(scratch.string() + suffix);
    {
      valmora::db::Db base = valmora::db::Db::open(source);
      base.exec("VACUUM INTO ?1", scratch.string());
    }
    valmora::db::Db db = valmora::db::Db::open(scratch);
    // As the program does at every open; the extra rows then go through the search triggers.
    valmora::db::apply_speed_script(db);
    db.exec_script(kEnrich);

    std::ofstream out(out_path, std::ios::binary);
    write_balance_reads(db, out, "first");
    out << "get_account_balances " << run_command(db, "get_account_balances", json::object()).dump() << "\n";
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"2024-01-01", "2024-12-31"}, {"2015-01-01", "2024-12-31"}, {"2020-02-01", "2020-02-29"},
             {"2019-07-13", "2019-07-13"}}) {
      out << "transaction_summary " << from << " " << to << " "
          << run_command(db, "transaction_summary", {{"from", from}, {"to", to}}).dump() << "\n";
    }
    const auto all = filters(db);
    std::size_t lines = 0;
    for (const auto& filter : all) {
      const json answer = run_command(db, "list_transactions", {{"filter", filter}});
      out << "list_transactions " << filter.dump() << " (" << (answer.is_array() ? answer.size() : 0) << ") "
          << answer.dump() << "\n";
      ++lines;
    }

    db.exec_script(kEnrichBalances);
    write_balance_reads(db, out, "after the new accounts");
    // The month-end balances twice: right after the balance reads (which may have kept the sums
    // they take), then after a change (which drops whatever was kept).
    const auto& evolution = report_command("report_balance_evolution");
    db.exec_script("CREATE TEMP TABLE dump_changes (n INTEGER);");
    for (const char* when : {"after the balance reads", "after a change"}) {
      if (std::string_view(when) == "after a change") db.exec("INSERT INTO dump_changes (n) VALUES (1)");
      for (const auto& [year, month, months] : std::vector<std::tuple<int, int, int>>{
               {2024, 12, 24}, {2024, 6, 12}, {2015, 6, 12}, {2020, 2, 1}, {2024, 2, 1}, {2019, 12, 3},
               {2023, 4, 24}, {2026, 12, 24}, {2014, 1, 24}, {2025, 1, 24}}) {
        const json args = {{"year", year}, {"month", month}, {"months", months}};
        valmora::commands::Ctx ctx{db};
        json answer;
        try {
          answer = evolution.run(ctx, args, evolution);
        } catch (const valmora::AppError& error) {
          answer = {{"error", error.message()}};
        }
        out << "report_balance_evolution (" << when << ") " << args.dump() << " " << answer.dump() << "\n";
      }
    }
    auto accounts = ids(db, "SELECT id FROM accounts ORDER BY created_at, id");
    accounts.push_back("conta-que-nao-existe");
    for (const auto& account : accounts) {
      for (const char* date : {"2014-12-31", "2015-01-01", "2017-08-15", "2019-12-30", "2019-12-31", "2020-01-31",
                               "2023-03-14", "2023-03-15", "2023-06-30", "2024-01-30", "2024-01-31", "2024-02-29",
                               "2024-12-31", "2030-01-01", " 2024-06-30 ", "2024-13-01", ""}) {
        std::string answer;
        try {
          const auto balance = valmora::services::accounts::account_balance_at(db, account, date);
          answer = balance ? std::to_string(*balance) : "nenhum";
        } catch (const valmora::AppError& error) {
          answer = error.message();
        }
        out << "account_balance_at " << account << " '" << date << "' " << answer << "\n";
      }
    }
    write_page_answers(db, out);
    write_balance_reads(db, out, "last");
    std::cout << fmt::format("{} filtros escritos em {}\n", lines, out_path.string());
    db = valmora::db::Db::open(":memory:");
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(scratch.string() + suffix);
  } catch (const std::exception& e) {
    std::cerr << "falhou: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
