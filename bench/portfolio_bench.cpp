// The portfolio benchmark: beside the ten-year ledger database (bench/ledger_generator.h) it adds
// 30 investments — 10 following the CDI over ten years of cached daily rates with monthly
// deposits and some redemptions, 12 quoted ones with five years of daily price history, 8 typed
// by hand — with the daily value points that daily refreshes leave and 200 dividends; then it
// times list_investments, portfolio_returns and portfolio_history (whole portfolio) as the
// dispatcher runs them, beside the same rows read by plain SQL (the floor), and one ten-year
// recompute_value_from_index. Usage:
//   portfolio_bench [--db PATH] [--regenerate] [--runs N]
// The investments are added once to the database at PATH (the ledger is generated there first
// when missing) and reused by later runs.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/ledger_generator.h"
#include "bench/portfolio_generator.h"
#include "bench/timing.h"
#include "core/src/db/db.h"
#include "core/src/db/speed_script.h"
#include "core/src/services/investments/accrual.h"
#include "src/app/startup.h"
#include "src/commands/command.h"
#include "src/commands/owner_check.h"
#include "src/commands/tables.h"

namespace {

namespace inv = valmora::services::investments;
namespace dates = valmora::dates;
using valmora::commands::json;
using bench::Clock;
using bench::median;
using bench::ms_since;

// The floor for list_investments reads every column of the family's investments, active ones
// first, then by name ignoring case, with id breaking ties so the order is fixed between runs.
constexpr std::string_view kFloorList = R"sql(SELECT id, name, institution, type, quantity_e8, average_price,
  invested_amount, current_value, application_date, responsible_user_id, active, indexer, indexer_percent_bp,
  accrued_until, quote_symbol, quote_updated_at
FROM investments WHERE family_id = ?1 ORDER BY active DESC, name COLLATE NOCASE, id)sql";

// What the returns read: every value point, every movement that was not undone, every dividend.
constexpr std::string_view kFloorSeries = R"sql(WITH undone AS MATERIALIZED (
  SELECT entity_id, json_extract(payload, '$.movementId') AS movement_id FROM audit_log
  WHERE entity = 'investment' AND action = 'undo')
SELECT v.investment_id, v.date, v.value
FROM investment_values v JOIN investments i ON i.id = v.investment_id WHERE i.family_id = ?1
UNION ALL
SELECT l.entity_id, json_extract(l.payload, '$.date'), json_extract(l.payload, '$.amount')
FROM audit_log l WHERE l.entity = 'investment' AND l.action IN ('deposit', 'redeem')
  AND NOT EXISTS (SELECT 1 FROM undone u WHERE u.entity_id = l.entity_id AND u.movement_id = l.id)
UNION ALL
SELECT d.investment_id, t.date, t.amount FROM investment_dividends d JOIN transactions t ON t.id = d.transaction_id
WHERE t.status <> 'cancelled')sql";

// Runs one floor statement with the family bound to ?1 and returns how many rows it stepped. Each
// column is fetched as text, so SQLite performs the same conversion a shell would, and the byte
// counts are summed.
std::size_t run_floor(sqlite3* handle, std::string_view sql, const std::string& family) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(handle, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(handle));
  }
  sqlite3_bind_text(stmt, 1, family.data(), static_cast<int>(family.size()), SQLITE_TRANSIENT);
  std::size_t rows = 0;
  std::size_t bytes = 0;
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    ++rows;
    // Reading the text before the byte count makes the count that of the text form; for example,
    // the integer 100000000000 counts 12 bytes.
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      sqlite3_column_text(stmt, c);
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
    }
  }
  // Any code other than SQLITE_DONE ends the loop as an error. The statement is finalized before
  // the throw, so it is not left open.
  const bool failed = rc != SQLITE_DONE;
  sqlite3_finalize(stmt);
  if (failed) throw std::runtime_error(sqlite3_errmsg(handle));
  // The byte total goes into a volatile static so the compiler cannot drop the column reads as
  // unused work.
  static volatile std::size_t sink = 0;
  sink = sink + bytes;
  return rows;
}

// Finds an investment command by name in its table and throws for a name that is not there, so a
// wrong name in a case fails the run instead of timing nothing.
const valmora::commands::Command& investment_command(std::string_view name) {
  for (const auto& c : valmora::commands::investment_commands()) {
    if (c.name == name) return c;
  }
  throw std::runtime_error("comando desconhecido: " + std::string(name));
}

// Calls the command the way the dispatcher does: the session gate first, then run with a fresh
// context on the same database.
json run_command(valmora::db::Db& db, std::string_view name, const json& args) {
  const auto& command = investment_command(name);
  valmora::commands::check_session_gate(db, command.name);
  valmora::commands::Ctx ctx{db};
  return command.run(ctx, args, command);
}

// Reads the first column of the first row as text. The result is dereferenced without a check, so
// the statement must find a row.
std::string text_of(valmora::db::Db& db, std::string_view sql, const std::string& family) {
  return *db.query_one(sql, [](const valmora::db::Row& r) { return r.text(0); }, family);
}

}  // namespace

int main(int argc, char** argv) {
  valmora::app::tune_allocator();
  namespace fs = std::filesystem;
  const auto options =
      valmora::bench::read_bench_options(argc, argv, "portfolio_bench", {"portfolio_bench.db", false, 11});
  // No options means the arguments could not be used. Exit code 2 keeps that case apart from a
  // failed run, which returns 1.
  if (!options) return 2;
  try {
    valmora::bench::ensure_bench_database(*options);
    valmora::db::Db db = valmora::db::Db::open(options->db);
    valmora::db::apply_speed_script(db);  // as the program does at every open
    const std::string family = *db.query_one("SELECT id FROM families ORDER BY created_at LIMIT 1",
                                             [](const valmora::db::Row& r) { return r.text(0); });
    // The portfolio is generated only when the database has no investment at all, so later runs
    // time the same rows without paying for generation.
    if (db.query_int("SELECT COUNT(*) FROM investments").value_or(0) == 0) {
      const auto start = Clock::now();
      valmora::bench::add_portfolio(db, family);
      // ms_since gives milliseconds, so dividing by 1000 prints seconds; for example, 42500 ms
      // prints as 42.5 s.
      std::cerr << fmt::format("carteira gerada em {:.1f} s\n", ms_since(start) / 1000);
    }
    std::cout << fmt::format("banco: {}, {} investimentos, {} pontos de valor, {} execuções por medida\n\n",
                             options->db.string(), db.query_int("SELECT COUNT(*) FROM investments").value_or(0),
                             db.query_int("SELECT COUNT(*) FROM investment_values").value_or(0), options->runs);

    struct Case {
      std::string name;
      std::string command;
      json args;
      std::string_view floor;
    };
    // Both portfolio commands take a fixed today, the database's last day, so their answers do not
    // change with the clock; they share the series floor.
    const std::vector<Case> cases = {
        {"list_investments (30)", "list_investments", json::object(), kFloorList},
        {"portfolio_returns", "portfolio_returns", {{"today", "2024-12-31"}}, kFloorSeries},
        {"portfolio_history, carteira inteira", "portfolio_history", {{"today", "2024-12-31"}}, kFloorSeries},
    };
    std::cout << fmt::format("{:<40} {:>12} {:>12} {:>8}\n", "comando", "comando ms", "piso SQL ms", "razão");
    for (const auto& c : cases) {
      std::vector<double> command_ms, floor_ms;
      // Two extra rounds warm the caches and are dropped. The command and its floor alternate
      // within each round.
      for (int i = 0; i < options->runs + 2; ++i) {
        auto start = Clock::now();
        const json answer = run_command(db, c.command, c.args);
        const double t = ms_since(start);
        start = Clock::now();
        (void)run_floor(db.handle(), c.floor, family);
        const double f = ms_since(start);
        if (i >= 2) {
          command_ms.push_back(t);
          floor_ms.push_back(f);
        }
      }
      // The ratio is command time over floor time: a 6.00 ms command against a 2.00 ms floor
      // prints 3.00x.
      const double cm = median(command_ms), fm = median(floor_ms);
      std::cout << fmt::format("{:<40} {:>12.2f} {:>12.2f} {:>7.2f}x\n", c.name, cm, fm, cm / fm);
    }
    // Picks the indexed investment applied first, so the recompute covers the longest span; the
    // generator's first such investment was applied on 2015-01-05.
    const std::string cdi = text_of(db, "SELECT id FROM investments WHERE family_id = ?1 AND indexer IS NOT NULL "
                                        "ORDER BY application_date LIMIT 1", family);
    std::vector<double> rebuild_ms;
    for (int i = 0; i < options->runs + 2; ++i) {
      const auto start = Clock::now();
      (void)inv::recompute_value_from_index(db, family, cdi, dates::Date{2024, 12, 31});
      if (i >= 2) rebuild_ms.push_back(ms_since(start));
    }
    std::cout << fmt::format("{:<40} {:>12.2f}\n", "recompute_value_from_index, dez anos", median(rebuild_ms));
  } catch (const std::exception& e) {
    // Any exception from generation, a command or a floor ends the program with code 1 and prints
    // its message.
    std::cerr << "falhou: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
