// The reports benchmark: on the ten-year family database (bench/ledger_generator.h), after the
// speed script that the program runs at every open, it times the expense report of one year, a
// 24-month cash flow and a 24-month balance evolution as the dispatcher runs them and, beside
// each, the same sums as one plain SQL statement straight through SQLite's C API, stepping every
// row and reading every column as text the way the sqlite3 shell does (without printing): the
// floor. The reports only read, so the database of
// the ledger benchmark is shared. Usage:
//   reports_bench [--db PATH] [--regenerate] [--runs N]
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "bench/ledger_generator.h"
#include "bench/sql_floor.h"
#include "bench/timing.h"
#include "core/src/db/db.h"
#include "core/src/db/speed_script.h"
#include "src/app/startup.h"
#include "src/commands/command.h"
#include "src/commands/owner_check.h"
#include "src/commands/tables.h"

namespace {

using valmora::commands::json;
using bench::Clock;
using bench::median;
using bench::ms_since;

// The rows of the category report, summed by main category and the category used.
constexpr std::string_view kFloorCategories = R"sql(
SELECT COALESCE(p.id, c.id), c.id, COALESCE(p.name, c.name), c.name, SUM(COALESCE(s.amount, t.amount)), COUNT(*)
FROM transactions t
LEFT JOIN transaction_splits s ON s.transaction_id = t.id
LEFT JOIN categories c ON c.id = COALESCE(s.category_id, t.category_id)
LEFT JOIN categories p ON p.id = c.parent_id
WHERE t.family_id = ?1 AND t.status = 'confirmed' AND t.type = 'expense' AND t.date BETWEEN ?2 AND ?3
GROUP BY 1, 2)sql";

// Confirmed income and expense by month.
constexpr std::string_view kFloorCashFlow = R"sql(
SELECT substr(t.date, 1, 7),
       SUM(CASE WHEN t.type = 'income' THEN COALESCE(s.amount, t.amount) ELSE 0 END),
       SUM(CASE WHEN t.type = 'expense' THEN COALESCE(s.amount, t.amount) ELSE 0 END)
FROM transactions t
LEFT JOIN transaction_splits s ON s.transaction_id = t.id
WHERE t.family_id = ?1 AND t.status = 'confirmed' AND t.type IN ('income', 'expense') AND t.date BETWEEN ?2 AND ?3
GROUP BY 1 ORDER BY 1)sql";

// The balance of every active account at every month end of the run (?2 the first day of the
// run's last month), summed by month, each account's sums read from its covering indexes.
constexpr std::string_view kFloorBalances = R"sql(
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 23),
m(d) AS (SELECT date(?2, '-' || i || ' months', '+1 month', '-1 day') FROM n)
SELECT m.d, SUM(a.initial_balance
         + (SELECT COALESCE(SUM(t.amount), 0) FROM transactions t
            WHERE t.account_id = a.id AND t.status = 'confirmed' AND t.type IN ('income', 'redemption')
              AND t.date <= m.d)
         + (SELECT COALESCE(SUM(t.amount), 0) FROM transactions t
            WHERE t.destination_account_id = a.id AND t.status = 'confirmed' AND t.type = 'transfer'
              AND t.date <= m.d)
         - (SELECT COALESCE(SUM(t.amount), 0) FROM transactions t
            WHERE t.account_id = a.id AND t.status = 'confirmed'
              AND t.type IN ('expense', 'card_payment', 'transfer', 'investment') AND t.date <= m.d)),
       COUNT(*)
FROM m JOIN accounts a ON a.family_id = ?1 AND a.active = 1 AND a.initial_balance_date <= m.d
GROUP BY m.d ORDER BY m.d)sql";

struct Case {
  std::string name;
  std::string command;
  json args;
  std::string_view floor_sql;
  std::vector<std::string> floor_params;
};

using bench::run_floor;

const valmora::commands::Command& report_command(std::string_view name) {
  for (const auto& c : valmora::commands::report_commands()) {
    if (c.name == name) return c;
  }
  throw std::runtime_error("comando desconhecido: " + std::string(name));
}

json run_command(valmora::db::Db& db, const valmora::commands::Command& command, const json& args) {
  valmora::commands::check_session_gate(db, command.name);
  valmora::commands::Ctx ctx{db};
  return command.run(ctx, args, command);
}

// What the answer holds: categories, months or points.
std::size_t answer_rows(const json& answer) {
  for (const char* key : {"categories", "months", "points"}) {
    if (answer.contains(key)) return answer[key].size();
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  valmora::app::tune_allocator();
  namespace fs = std::filesystem;
  const auto options = valmora::bench::read_bench_options(argc, argv, "reports_bench", {"ledger_bench.db", false, 21});
  if (!options) return 2;
  const fs::path path = options->db;
  const int runs = options->runs;

  try {
    valmora::bench::ensure_bench_database(*options);
    valmora::db::Db db = valmora::db::Db::open(path);
    valmora::db::apply_speed_script(db);  // as the program does at every open
    const std::string family = *db.query_one("SELECT id FROM families ORDER BY created_at LIMIT 1",
                                             [](const valmora::db::Row& r) { return r.text(0); });
    const auto entries = db.query_int("SELECT COUNT(*) FROM transactions").value_or(0);
    std::cout << fmt::format("banco: {} ({:.1f} MB), {} lançamentos, {} execuções por medida\n\n", path.string(),
                             static_cast<double>(fs::file_size(path)) / 1e6, entries, runs);

    const std::vector<Case> cases = {
        {"report_expenses_by_category, um ano (2024)", "report_expenses_by_category",
         {{"filter", {{"from", "2024-01-01"}, {"to", "2024-12-31"}}}}, kFloorCategories,
         {family, "2024-01-01", "2024-12-31"}},
        {"report_cash_flow, 24 meses", "report_cash_flow", {{"year", 2024}, {"month", 12}, {"months", 24}},
         kFloorCashFlow, {family, "2023-01-01", "2024-12-31"}},
        {"report_balance_evolution, 24 meses", "report_balance_evolution",
         {{"year", 2024}, {"month", 12}, {"months", 24}}, kFloorBalances, {family, "2024-12-01"}},
    };

    std::cout << fmt::format("{:<44} {:>7} {:>12} {:>12} {:>8}\n", "comando", "linhas", "comando ms", "piso SQL ms",
                             "razão");
    for (const auto& c : cases) {
      std::vector<double> command_ms;
      std::vector<double> floor_ms;
      std::size_t rows = 0;
      std::size_t floor_rows = 0;
      const auto& command = report_command(c.command);
      for (int i = 0; i < runs + 3; ++i) {  // the first three warm the caches and are not counted
        auto start = Clock::now();
        const json answer = run_command(db, command, c.args);
        const double t_command = ms_since(start);
        rows = answer_rows(answer);
        start = Clock::now();
        floor_rows = run_floor(db.handle(), c.floor_sql, c.floor_params);
        const double t_floor = ms_since(start);
        if (i >= 3) {
          command_ms.push_back(t_command);
          floor_ms.push_back(t_floor);
        }
      }
      const double cm = median(command_ms);
      const double fm = median(floor_ms);
      std::cout << fmt::format("{:<44} {:>7} {:>12.2f} {:>12.2f} {:>7.2f}x\n", c.name, rows, cm, fm, cm / fm);
      if (c.command != "report_expenses_by_category" && rows != floor_rows) {
        std::cout << fmt::format("  (o piso deu {} linhas)\n", floor_rows);
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "falhou: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
