// The calendar and forecast benchmark: on a scratch copy of the ten-year family database
// (bench/ledger_generator.h) with the 50 recurring rules of the recurring benchmark
// (bench/recurring_rules.h) generated once by sync_recurring, it times get_calendar for each
// month of 2024 and January 2025 and get_forecast for 12 months, as the dispatcher runs them,
// beside their statements run as plain SQL (the floor). Both commands read the local clock, so
// the run target starts it under faketime at 2024-12-16; run any other way it refuses. Usage:
//   calendar_forecast_bench [--db PATH] [--regenerate] [--runs N]
// The database is generated once at PATH when missing and only read; the rules go into a copy
// (PATH with the extension ".calendario.db"), removed at the end.
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "bench/ledger_generator.h"
#include "bench/recurring_rules.h"
#include "bench/scratch_copy.h"
#include "bench/timing.h"
#include "core/src/dates/clock.h"
#include "core/src/db/db.h"
#include "src/app/startup.h"
#include "src/commands/command.h"
#include "src/commands/owner_check.h"
#include "src/commands/tables.h"

namespace {

using bench::Clock;
using bench::median;
using bench::ms_since;
using valmora::commands::json;

// The date the local clock must read for main to go on; it is also sent to sync_recurring as its
// "today".
constexpr valmora::dates::Date kToday{2024, 12, 16};
// The oldest family by created_at; its id is the first parameter bound to every floor statement.
constexpr std::string_view kFamily = "SELECT id FROM families ORDER BY created_at LIMIT 1";

// The calendar's statements: the month's entries, its invoices with their three sums, the debts.
constexpr std::string_view kFloorCalendar[] = {
    R"sql(
SELECT t.type, t.description, t.amount, t.date, t.status, a.name, d.name, c.name
FROM transactions t
LEFT JOIN accounts a ON a.id = t.account_id
LEFT JOIN accounts d ON d.id = t.destination_account_id
LEFT JOIN categories c ON c.id = t.category_id
WHERE t.family_id = ?1 AND t.date BETWEEN ?2 AND ?3 AND t.status <> 'cancelled'
  AND NOT (t.type = 'expense' AND t.credit_card_id IS NOT NULL)
ORDER BY t.date, t.created_at, t.id)sql",
    R"sql(
SELECT k.name, v.due_date, v.reference_month,
       (SELECT COALESCE(SUM(i.amount), 0) FROM installments i WHERE i.invoice_id = v.id AND i.status <> 'cancelled'),
       (SELECT COALESCE(SUM(o.amount), 0) FROM invoice_carryovers o
         WHERE o.to_invoice_id = v.id AND o.status <> 'cancelled'),
       (SELECT COALESCE(SUM(c.credit_amount), 0) FROM card_credits c WHERE c.invoice_id = v.id AND c.status = 'active')
FROM invoices v JOIN credit_cards k ON k.id = v.credit_card_id
WHERE k.family_id = ?1 AND v.due_date BETWEEN ?2 AND ?3
  AND NOT EXISTS (SELECT 1 FROM transactions p WHERE p.id = v.payment_transaction_id AND p.status <> 'cancelled')
  AND NOT EXISTS (SELECT 1 FROM transactions q
                  WHERE q.invoice_id = v.id AND q.type = 'card_payment' AND q.status = 'pending'))sql",
    R"sql(
SELECT name, due_day FROM liabilities
WHERE family_id = ?1 AND active = 1 AND due_day IS NOT NULL AND current_balance > 0
  AND (total_installments IS NULL OR paid_installments < total_installments))sql",
};

// The forecast's statements: the active accounts' current balances summed from the account
// indexes, the pending entries, the installments, carry-overs and credits still to come.
constexpr std::string_view kFloorForecast[] = {
    R"sql(
SELECT SUM(a.initial_balance
  + (SELECT COALESCE(SUM(amount), 0) FROM transactions
      WHERE account_id = a.id AND status = 'confirmed' AND type IN ('income', 'redemption'))
  - (SELECT COALESCE(SUM(amount), 0) FROM transactions
      WHERE account_id = a.id AND status = 'confirmed' AND type IN ('expense', 'card_payment', 'transfer', 'investment'))
  + (SELECT COALESCE(SUM(amount), 0) FROM transactions
      WHERE destination_account_id = a.id AND status = 'confirmed' AND type = 'transfer'))
FROM accounts a WHERE a.family_id = ?1 AND a.active = 1)sql",
    R"sql(
SELECT type, amount, date, account_id, destination_account_id FROM transactions
WHERE family_id = ?1 AND status = 'pending' AND date <= ?2 AND credit_card_id IS NULL)sql",
    R"sql(
SELECT i.amount, i.due_date FROM installments i
JOIN invoices v ON v.id = i.invoice_id JOIN credit_cards k ON k.id = v.credit_card_id
WHERE k.family_id = ?1 AND i.status = 'pending' AND i.due_date <= ?2)sql",
    R"sql(
SELECT o.amount, v.due_date FROM invoice_carryovers o
JOIN invoices v ON v.id = o.to_invoice_id JOIN credit_cards k ON k.id = v.credit_card_id
WHERE k.family_id = ?1 AND o.status = 'pending' AND v.due_date <= ?2)sql",
    R"sql(
SELECT c.credit_amount, v.due_date FROM card_credits c
JOIN invoices v ON v.id = c.invoice_id JOIN credit_cards k ON k.id = v.credit_card_id
WHERE k.family_id = ?1 AND c.status = 'active' AND c.credit_amount > 0 AND v.due_date <= ?2
  AND NOT EXISTS (SELECT 1 FROM transactions p WHERE p.id = v.payment_transaction_id AND p.status <> 'cancelled'))sql",
};

// Runs each statement once with the values it takes bound as text, in order, reading every column as text;
// answers the rows they gave together.
std::size_t run_floor(sqlite3* handle, std::span<const std::string_view> statements,
                      const std::vector<std::string>& params) {
  // Counts rows across all the statements of one call, so a calendar case reports entries,
  // invoices and debts together.
  std::size_t rows = 0;
  std::size_t bytes = 0;
  // Each statement is prepared anew on every call, so the floor time includes SQLite's preparation
  // as well as its execution.
  for (const std::string_view sql : statements) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(handle));
    }
    // sqlite3_bind_parameter_count gives the highest ?N used, so only the leading values a
    // statement needs are bound. The debts statement uses only ?1, so of {family, first day, last
    // day} it takes just the family. The forecast's first statement likewise leaves "2025-11-30"
    // unbound.
    const auto wanted = static_cast<std::size_t>(sqlite3_bind_parameter_count(stmt));
    for (std::size_t i = 0; i < params.size() && i < wanted; ++i) {
      // SQLITE_TRANSIENT makes SQLite copy the text at bind time.
      sqlite3_bind_text(stmt, static_cast<int>(i + 1), params[i].data(), static_cast<int>(params[i].size()),
                        SQLITE_TRANSIENT);
    }
    int rc = SQLITE_ROW;
    // The loop ends on the first code that is not SQLITE_ROW; only SQLITE_DONE counts as a
    // finished statement.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      ++rows;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        // Asking for the text forces each value to its text form, as the command's own reading
        // would, and makes the byte count that of the text.
        sqlite3_column_text(stmt, c);
        bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
      }
    }
    // Finalized before the error check, so the statement is released on the failing path as well.
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(handle));
  }
  // Writing the byte total to a volatile keeps the column reads from being dropped as unused.
  static volatile std::size_t sink = 0;
  sink = sink + bytes;
  return rows;
}

// Searches the recurring, calendar and forecast command tables in that order and runs the first
// entry with that name; a name in none of them throws.
json run_command(valmora::db::Db& db, std::string_view name, const json& args) {
  for (const auto& table : {valmora::commands::recurring_commands(), valmora::commands::calendar_commands(),
                            valmora::commands::forecast_commands()}) {
    for (const auto& c : table) {
      if (c.name != name) continue;
      // The session gate is checked on every call, so its cost falls inside the timed span of each
      // measured command.
      valmora::commands::check_session_gate(db, c.name);
      valmora::commands::Ctx ctx{db};
      return c.run(ctx, args, c);
    }
  }
  throw std::runtime_error("comando desconhecido: " + std::string(name));
}

// Counts the items of every day in a get_calendar answer.
std::size_t calendar_items(const json& answer) {
  std::size_t n = 0;
  for (const json& day : answer["days"]) n += day["items"].size();
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  valmora::app::tune_allocator();  // as the program itself does at start
  namespace fs = std::filesystem;
  const auto options =
      valmora::bench::read_bench_options(argc, argv, "calendar_forecast_bench", {"ledger_bench.db", false, 21});
  if (!options) return 2;
  // Exits with 2, as for bad options, since both commands read the local clock and the figures
  // rest on that date.
  if (valmora::dates::local_today() != kToday) {
    std::cerr << "rode sob faketime em " << kToday.to_string()
              << " (cmake --build <pasta> --target run_calendar_forecast_bench)\n";
    return 2;
  }
  const fs::path path = options->db;
  const int runs = options->runs;

  try {
    valmora::bench::ensure_bench_database(*options);
    // The rules and the entries they generate go into this copy; the database at PATH is only
    // read.
    const valmora::bench::ScratchCopy scratch(path, ".calendario.db");
    valmora::db::Db db = scratch.open();
    const std::string family = *db.query_one(kFamily, [](const valmora::db::Row& r) { return r.text(0); });
    // The rules are added and synchronised once, before any timing, so every measured run reads
    // the same generated entries.
    valmora::bench::add_recurring_bench_rules(db, family);
    // The printed sync time is read after the first line is printed, so it also covers the COUNT
    // query and that output.
    auto start = Clock::now();
    const json sync = run_command(db, "sync_recurring", {{"today", kToday.to_string()}});
    std::cout << fmt::format("banco: {}, {} lançamentos, {} execuções por medida\n", path.string(),
                             db.query_int("SELECT COUNT(*) FROM transactions").value_or(0), runs);
    std::cout << fmt::format("{} regras sincronizadas até {}: {} pendentes, {} compras em {:.0f} ms\n\n",
                             valmora::bench::kRecurringBenchRules, kToday.to_string(),
                             sync["generatedPending"].get<std::int64_t>(),
                             sync["generatedPurchases"].get<std::int64_t>(), ms_since(start));

    // One measured command with the floor statements that stand beside it and the text values
    // bound to them in order.
    struct Case {
      std::string name;
      std::string command;
      json args;
      std::span<const std::string_view> floor;
      std::vector<std::string> floor_params;
    };
    std::vector<Case> cases;
    // plus_months(m - 1) walks from 2024-01: m = 1 gives 2024-01 and m = 13 gives 2025-01,
    // thirteen months in all, each bounded by its first and last day.
    for (int m = 1; m <= 13; ++m) {
      const valmora::dates::YearMonth ym = valmora::dates::YearMonth{2024, 1}.plus_months(m - 1);
      cases.push_back({fmt::format("get_calendar {}", ym.to_key()),
                       "get_calendar",
                       {{"month", ym.to_key()}},
                       kFloorCalendar,
                       {family, ym.first_day().to_string(), ym.last_day().to_string()}});
    }
    // The forecast's floor binds the family and the fixed date "2025-11-30" as ?2, the cut-off of
    // the statements that use it.
    cases.push_back({"get_forecast 12 meses", "get_forecast", {{"months", 12}}, kFloorForecast, {family, "2025-11-30"}});

    std::cout << fmt::format("{:<26} {:>7} {:>11} {:>9} {:>7}\n", "comando", "itens", "mediana ms", "piso ms",
                             "razão");
    // Gathers one median per month, thirteen in all, for the closing range line.
    std::vector<double> calendar_medians;
    for (const auto& c : cases) {
      std::vector<double> command_ms;
      std::vector<double> floor_ms;
      std::size_t items = 0;
      // With the default of 21 runs this makes 24 passes, of which the last 21 are kept.
      for (int i = 0; i < runs + 3; ++i) {  // the first three warm the caches and are not counted
        start = Clock::now();
        const json answer = run_command(db, c.command, c.args);
        const double t = ms_since(start);
        start = Clock::now();
        // The floor runs right after the command in the same pass, so the two are timed under the
        // same cache state.
        run_floor(db.handle(), c.floor, c.floor_params);
        const double t_floor = ms_since(start);
        // Recomputed each pass; the printed count is that of the last pass. For the forecast it is
        // the number of months in the answer.
        items = c.command == "get_calendar" ? calendar_items(answer) : answer["months"].size();
        if (i >= 3) {
          command_ms.push_back(t);
          floor_ms.push_back(t_floor);
        }
      }
      const double cm = median(command_ms);
      const double fm = median(floor_ms);
      if (c.command == "get_calendar") calendar_medians.push_back(cm);
      // The ratio says how many times slower the command is than its plain SQL statements.
      std::cout << fmt::format("{:<26} {:>7} {:>11.2f} {:>9.2f} {:>6.1f}×\n", c.name, items, cm, fm, cm / fm);
    }
    // Sorted so that front and back are the fastest and slowest monthly medians; the vector always
    // holds thirteen values.
    std::sort(calendar_medians.begin(), calendar_medians.end());
    std::cout << fmt::format("\nget_calendar: de {:.2f} a {:.2f} ms por mês\n", calendar_medians.front(),
                             calendar_medians.back());
  } catch (const std::exception& e) {
    std::cerr << "falhou: " << e.what() << "\n";
    return 1;
  }
  // The exit code carries no budget check: it is 0 whenever all cases ran.
  return 0;
}
