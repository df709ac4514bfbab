// The pages benchmark: the commands that the history, sharing, report, tax, investment and entry
// pages send, on the ten-year family database with a family's sharing and a portfolio, each as
// the dispatcher runs it beside its floor: the rows it needs read by one plain SQL statement
// straight through SQLite's C API (every row stepped and every column read as text, as the
// sqlite3 shell does without printing); then each command that the dashboard sends when the window
// opens, then the reads of the investments, entries and reports pages, each list visit by visit
// after a change (the medians of each command and of the visits' sums). Usage:
//   pages_bench [--db PATH] [--regenerate] [--runs N]
// The database at PATH (default pages_bench.db) is made once from the ledger benchmark's
// database beside it (generated first when missing): a copy, with 30 investments and their
// history (bench/portfolio_generator.h), one expense in twenty of each member shared between the
// two members, and three settlements. The page-load script (bench/page_load.mjs) opens it too.
#include <sqlite3.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "bench/ledger_generator.h"
#include "bench/sql_floor.h"
#include "bench/portfolio_generator.h"
#include "bench/timing.h"
#include "core/src/db/db.h"
#include "core/src/db/speed_script.h"
#include "src/app/startup.h"
#include "src/commands/command.h"
#include "src/commands/json_out.h"
#include "src/commands/owner_check.h"
#include "src/commands/registry.h"

namespace {

using valmora::commands::json;
using bench::Clock;
using bench::median;
using bench::ms_since;
namespace fs = std::filesystem;

// A family's sharing: one expense in twenty with a responsible member split in two halves, and
// three settlements (one undone).
constexpr std::string_view kSharing = R"sql(
CREATE TEMP TABLE numbered AS
  SELECT id, ROW_NUMBER() OVER (ORDER BY id) AS n, amount, responsible_user_id AS payer FROM transactions
  WHERE type = 'expense' AND status <> 'cancelled' AND responsible_user_id IS NOT NULL;
INSERT INTO transaction_shares (transaction_id, user_id, amount)
  SELECT n.id, u.id, CASE WHEN u.id = n.payer THEN n.amount / 2 ELSE n.amount - n.amount / 2 END
  FROM numbered n, family_members m JOIN users u ON u.id = m.user_id
  WHERE n.n % 20 = 0;
DROP TABLE numbered;
INSERT INTO settlements (id, family_id, from_user_id, to_user_id, amount, date, notes, status)
  SELECT 'acerto-' || v.n, f.id, CASE v.a WHEN 0 THEN f.first ELSE f.last END,
         CASE v.a WHEN 0 THEN f.last ELSE f.first END, v.amount, v.date, NULL, v.status
  FROM (SELECT id, (SELECT MIN(user_id) FROM family_members) AS first,
               (SELECT MAX(user_id) FROM family_members) AS last
        FROM families ORDER BY created_at LIMIT 1) f,
       (SELECT 1 AS n, 0 AS a, 150000 AS amount, '2023-06-10' AS date, 'active' AS status
        UNION ALL SELECT 2, 1, 42000, '2024-05-01', 'active'
        UNION ALL SELECT 3, 0, 777, '2024-05-02', 'cancelled') v;
)sql";

// The newest 50 rows of the change history.
constexpr std::string_view kFloorHistory = R"sql(
SELECT a.id, a.created_at, a.user_id, u.name, a.entity, a.entity_id, a.action, a.payload
FROM audit_log a LEFT JOIN users u ON u.id = a.user_id
ORDER BY a.id DESC LIMIT 50)sql";

// What each member paid of the shared expenses and their parts, the settlements.
constexpr std::string_view kFloorSharing = R"sql(
SELECT t.responsible_user_id, SUM(t.amount)
FROM (SELECT DISTINCT transaction_id FROM transaction_shares) s CROSS JOIN transactions t ON t.id = s.transaction_id
WHERE t.family_id = ?1 AND t.status = 'confirmed'
GROUP BY 1
UNION ALL
SELECT s.user_id, SUM(s.amount) FROM transaction_shares s CROSS JOIN transactions t ON t.id = s.transaction_id
WHERE t.family_id = ?1 AND t.status = 'confirmed' GROUP BY 1
UNION ALL
SELECT from_user_id, SUM(amount) FROM settlements WHERE family_id = ?1 AND status = 'active' GROUP BY 1)sql";

// Confirmed income and expense by month of the 24 months ?2..?3.
constexpr std::string_view kFloorCashFlow = R"sql(
SELECT substr(t.date, 1, 7),
       SUM(CASE WHEN t.type = 'income' THEN COALESCE(s.amount, t.amount) ELSE 0 END),
       SUM(CASE WHEN t.type = 'expense' THEN COALESCE(s.amount, t.amount) ELSE 0 END)
FROM transactions t
LEFT JOIN transaction_splits s ON s.transaction_id = t.id
WHERE t.family_id = ?1 AND t.status = 'confirmed' AND t.type IN ('income', 'expense') AND t.date BETWEEN ?2 AND ?3
GROUP BY 1 ORDER BY 1)sql";

// The year review's reads: the 24 months' sums and the year's expense by category.
constexpr std::string_view kFloorYearReview = R"sql(
SELECT substr(t.date, 1, 7), t.type, NULL, SUM(COALESCE(s.amount, t.amount))
FROM transactions t
LEFT JOIN transaction_splits s ON s.transaction_id = t.id
WHERE t.family_id = ?1 AND t.status = 'confirmed' AND t.type IN ('income', 'expense') AND t.date BETWEEN ?2 AND ?3
GROUP BY 1, 2
UNION ALL
SELECT NULL, NULL, COALESCE(s.category_id, t.category_id), SUM(COALESCE(s.amount, t.amount))
FROM transactions t
LEFT JOIN transaction_splits s ON s.transaction_id = t.id
WHERE t.family_id = ?1 AND t.status = 'confirmed' AND t.type = 'expense' AND t.date BETWEEN ?4 AND ?3
GROUP BY 3)sql";

// The annual statement's sums: by kind, category and month over the year and the year before.
constexpr std::string_view kFloorAnnual = R"sql(
SELECT t.type, COALESCE(s.category_id, t.category_id), substr(t.date, 1, 7), SUM(COALESCE(s.amount, t.amount))
FROM transactions t
LEFT JOIN transaction_splits s ON s.transaction_id = t.id
WHERE t.family_id = ?1 AND t.status = 'confirmed' AND t.type IN ('income', 'expense') AND t.date BETWEEN ?2 AND ?3
GROUP BY 1, 2, 3)sql";

// The tax report's reads: the year's income by category and its deductible expenses.
constexpr std::string_view kFloorTax = R"sql(
SELECT COALESCE(s.category_id, t.category_id), SUM(COALESCE(s.amount, t.amount))
FROM transactions t
LEFT JOIN transaction_splits s ON s.transaction_id = t.id
WHERE t.family_id = ?1 AND t.type = 'income' AND t.status = 'confirmed' AND t.date BETWEEN ?2 AND ?3
GROUP BY 1)sql";

constexpr std::string_view kFloorInvestments = R"sql(SELECT id, name, institution, type, quantity_e8,
  average_price, invested_amount, current_value, application_date, responsible_user_id, active, indexer,
  indexer_percent_bp, accrued_until, quote_symbol, quote_updated_at
FROM investments WHERE family_id = ?1 ORDER BY active DESC, name COLLATE NOCASE, id)sql";

// The overdue planned entries with the columns the notice shows.
constexpr std::string_view kFloorOverdue = R"sql(
SELECT t.id, t.type, t.description, t.amount, t.date, a.name, d.name
FROM transactions t
LEFT JOIN accounts a ON a.id = t.account_id
LEFT JOIN accounts d ON d.id = t.destination_account_id
WHERE t.family_id = ?1 AND t.status = 'pending' AND t.date <= ?2 AND t.credit_card_id IS NULL
  AND t.type IN ('income', 'expense', 'transfer')
ORDER BY t.date, t.created_at, t.id)sql";

using bench::run_floor;

const valmora::commands::Command& find_command(std::string_view name) {
  for (const auto& table : valmora::commands::service_tables()) {
    for (const auto& c : table) {
      if (c.name == name) return c;
    }
  }
  throw std::runtime_error("comando desconhecido: " + std::string(name));
}

json run_command(valmora::db::Db& db, const valmora::commands::Command& command, const json& args) {
  valmora::commands::check_session_gate(db, command.name);
  valmora::commands::Ctx ctx{db};
  return command.run(ctx, args, command);
}

// How many rows the answer holds, for the table.
std::size_t answer_rows(const json& answer) {
  if (answer.is_array()) return answer.size();
  for (const char* key : {"entries", "months", "investments", "members", "incomes"}) {
    if (answer.contains(key)) return answer[key].size();
  }
  return 1;
}

// Makes the database at `path` from the ledger benchmark's database in the same folder.
void make_pages_database(const fs::path& path, bool regenerate) {
  if (!regenerate && fs::exists(path)) return;
  valmora::bench::BenchOptions ledger{path.parent_path() / "ledger_bench.db", false, 1};
  valmora::bench::ensure_bench_database(ledger);
  std::cerr << "montando " << path.string() << " ...\n";
  const auto start = Clock::now();
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path.string() + suffix);
  {
    valmora::db::Db base = valmora::db::Db::open(ledger.db);
    base.exec("VACUUM INTO ?1", path.string());
  }
  valmora::db::Db db = valmora::db::Db::open(path);
  const std::string family = *db.query_one("SELECT id FROM families ORDER BY created_at LIMIT 1",
                                           [](const valmora::db::Row& r) { return r.text(0); });
  valmora::bench::add_portfolio(db, family);
  db.exec_script(kSharing);
  std::cerr << fmt::format("montado em {:.1f} s\n", ms_since(start) / 1000);
}

}  // namespace

int main(int argc, char** argv) {
  valmora::app::tune_allocator();
  const auto options = valmora::bench::read_bench_options(argc, argv, "pages_bench", {"pages_bench.db", false, 11});
  if (!options) return 2;
  const fs::path path = fs::absolute(options->db);
  try {
    make_pages_database(path, options->regenerate);
    valmora::db::Db db = valmora::db::Db::open(path);
    valmora::db::apply_speed_script(db);  // as the program does at every open
    const std::string family = *db.query_one("SELECT id FROM families ORDER BY created_at LIMIT 1",
                                             [](const valmora::db::Row& r) { return r.text(0); });
    std::cout << fmt::format(
        "banco: {} ({:.1f} MB), {} lançamentos, {} linhas de histórico, {} partes divididas, {} investimentos, "
        "{} execuções por medida\n\n",
        path.string(), static_cast<double>(fs::file_size(path)) / 1e6,
        db.query_int("SELECT COUNT(*) FROM transactions").value_or(0),
        db.query_int("SELECT COUNT(*) FROM audit_log").value_or(0),
        db.query_int("SELECT COUNT(*) FROM transaction_shares").value_or(0),
        db.query_int("SELECT COUNT(*) FROM investments").value_or(0), options->runs);

    struct Case {
      std::string name;
      std::string command;
      json args;
      std::string_view floor;
      std::vector<std::string> params;
    };
    const std::string today = "2024-12-31";
    const std::vector<Case> cases = {
        {"list_history, primeira página de 50", "list_history", {{"filter", json::object()}}, kFloorHistory, {}},
        {"sharing_overview", "sharing_overview", json::object(), kFloorSharing, {family}},
        {"year_review 2024", "year_review", {{"year", 2024}, {"today", today}}, kFloorYearReview,
         {family, "2023-01-01", "2024-12-31", "2024-01-01"}},
        {"list_overdue_pending", "list_overdue_pending", {{"today", today}}, kFloorOverdue, {family, today}},
        {"annual_statement 2024", "annual_statement", {{"year", 2024}, {"today", today}}, kFloorAnnual,
         {family, "2023-01-01", "2024-12-31"}},
        {"report_cash_flow, 24 meses", "report_cash_flow", {{"year", 2024}, {"month", 12}, {"months", 24}},
         kFloorCashFlow, {family, "2023-01-01", "2024-12-31"}},
        {"get_tax_report 2024", "get_tax_report", {{"year", 2024}}, kFloorTax, {family, "2024-01-01", "2024-12-31"}},
        {"list_investments (30)", "list_investments", json::object(), kFloorInvestments, {family}},
    };

    std::cout << fmt::format("{:<40} {:>7} {:>12} {:>12} {:>8}\n", "comando", "linhas", "comando ms", "piso SQL ms",
                             "razão");
    for (const auto& c : cases) {
      const auto& command = find_command(c.command);
      json answer;
      const auto m = bench::paired_medians(
          options->runs, [&] { answer = run_command(db, command, c.args); },
          [&] { (void)run_floor(db.handle(), c.floor, c.params); });
      const std::size_t rows = answer_rows(valmora::commands::answer_value(answer));
      std::cout << fmt::format("{:<40} {:>7} {:>12.2f} {:>12.2f} {:>7.1f}x\n", c.name, rows, m.command, m.floor,
                               m.command / m.floor);
    }

    // The dashboard's opening: every command the window sends when it opens on this database, in
    // its order, as the request channel runs them one after another; their sum is the native
    // side's share of the opening.
    const std::vector<std::pair<std::string, json>> opening = {
        {"get_family", json::object()},
        {"get_preferences", json::object()},
        {"auth_status", json::object()},
        {"sync_recurring", {{"today", today}}},
        {"spending_alerts", {{"today", today}}},
        {"list_overdue_pending", {{"today", today}, {"limit", 0}}},  // the notice: the count only
        {"get_forecast", {{"months", 3}}},
        {"list_accounts", json::object()},
        {"transaction_summary", {{"from", "2024-12-01"}, {"to", "2024-12-31"}}},
        {"list_transactions", {{"filter", {{"from", "2024-11-01"}, {"to", "2025-01-15"}, {"status", "pending"}}}}},
        {"list_cards", json::object()},
        {"get_budget_month", {{"year", 2024}, {"month", 12}}},
        {"report_expenses_by_category", {{"filter", {{"from", "2024-12-01"}, {"to", "2024-12-31"}}}}},
        {"list_goals", json::object()},
        {"get_patrimony", {{"today", today}}},
        {"report_cash_flow", {{"year", 2024}, {"month", 12}, {"months", 6}}},
        {"report_balance_evolution", {{"year", 2024}, {"month", 12}, {"months", 6}}},
        {"get_dashboard_layout", json::object()},
        {"list_recurring", json::object()},
        {"sync_cards", {{"today", today}}},
        {"list_liabilities", {{"today", today}}},
        // the due-date reminder: the planned entries up to three days ahead
        {"list_transactions", {{"filter", {{"from", "2024-11-01"}, {"to", "2025-01-03"}, {"status", "pending"}}}}},
    };
    // Each list is timed visit by visit: its commands one after another, as the request channel
    // runs them, each visit after a change written through the connection (a row of a temporary
    // table), so that no visit reads what the visit before kept; medians of each command and of
    // the visits' sums.
    db.exec_script("CREATE TEMP TABLE IF NOT EXISTS bench_visits (n INTEGER);");
    const auto time_visits = [&](std::string_view title, const std::vector<std::pair<std::string, json>>& reads) {
      std::vector<std::vector<double>> read_ms(reads.size());
      std::vector<std::size_t> read_rows(reads.size());
      std::vector<double> visit_ms;
      for (int i = 0; i < options->runs + 3; ++i) {
        db.exec("INSERT INTO bench_visits (n) VALUES (?1)", i);
        double visit = 0;
        for (std::size_t k = 0; k < reads.size(); ++k) {
          const auto& [name, args] = reads[k];
          const auto start = Clock::now();
          const json answer = run_command(db, find_command(name), args);
          const double t = ms_since(start);
          visit += t;
          read_rows[k] = answer_rows(valmora::commands::answer_value(answer));
          if (i >= 3) read_ms[k].push_back(t);
        }
        if (i >= 3) visit_ms.push_back(visit);
      }
      std::cout << fmt::format("\n{:<40} {:>7} {:>12}\n", title, "linhas", "comando ms");
      for (std::size_t k = 0; k < reads.size(); ++k) {
        std::cout << fmt::format("{:<40} {:>7} {:>12.2f}\n", reads[k].first, read_rows[k], median(read_ms[k]));
      }
      std::cout << fmt::format("{:<40} {:>7} {:>12.2f}\n", "soma (mediana das visitas)", "", median(visit_ms));
    };
    time_visits("abertura do painel", opening);

    // The investments page: the reads it sends when it opens (the history of its first span, the
    // last twelve months).
    time_visits("página de investimentos", {
                                               {"list_investments", json::object()},
                                               {"list_accounts", json::object()},
                                               {"portfolio_returns", {{"today", today}}},
                                               {"portfolio_history",
                                                {{"investmentId", nullptr}, {"from", "2023-12-31"}, {"today", today}}},
                                               {"get_allocation", json::object()},
                                           });

    // The entries page of the last month: its reads when it opens.
    const json month = {{"from", "2024-12-01"}, {"to", "2024-12-31"}};
    time_visits("página de lançamentos", {
                                             {"list_transactions", {{"filter", month}}},
                                             {"transaction_summary", month},
                                             {"list_accounts", json::object()},
                                             {"list_categories", json::object()},
                                             {"list_tags", json::object()},
                                             {"list_cards", json::object()},
                                             {"list_overdue_pending", {{"today", today}, {"limit", 0}}},
                                             {"list_saved_filters", json::object()},
                                         });

    // The reports page on its first period (this month) and its twelve months.
    json period = month;
    period["responsibleUserId"] = nullptr;
    time_visits("página de relatórios", {
                                            {"report_expenses_by_category", {{"filter", period}}},
                                            {"report_income_by_category", {{"filter", period}}},
                                            {"report_expense_split", {{"filter", period}}},
                                            {"report_top_expenses", {{"filter", period}}},
                                            {"report_expenses_by_category",
                                             {{"filter", {{"from", "2024-11-01"}, {"to", "2024-11-30"}, {"responsibleUserId", nullptr}}}}},
                                            {"report_by_tag", {{"period", month}}},
                                            {"report_cash_flow", {{"year", 2024}, {"month", 12}, {"months", 12}, {"responsibleUserId", nullptr}}},
                                            {"report_balance_evolution", {{"year", 2024}, {"month", 12}, {"months", 12}}},
                                        });
  } catch (const std::exception& e) {
    std::cerr << "falhou: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
