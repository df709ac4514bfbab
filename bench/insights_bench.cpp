// The insights benchmark: on the ten-year family database of the ledger benchmark
// (bench/ledger_generator.h) with the 50 recurring rules of the recurring benchmark
// (bench/recurring_rules.h) generated once by sync_recurring up to the database's last day, it
// times spending_alerts and subscriptions_overview for that day as the dispatcher runs them,
// each beside its floor: the statements the command reads, run as plain SQL. Usage:
//   insights_bench [--db PATH] [--regenerate] [--runs N]
// The database is generated once at PATH (default: insights_bench.db in the working folder) and
// reused; the rules are added to a scratch copy of it (PATH with the extension ".execucao.db"),
// removed at the end.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "bench/ledger_generator.h"
#include "bench/recurring_rules.h"
#include "bench/scratch_copy.h"
#include "bench/timing.h"
#include "core/src/dates/dates.h"
#include "core/src/db/db.h"
#include "src/app/startup.h"
#include "src/commands/command.h"
#include "src/commands/owner_check.h"
#include "src/commands/tables.h"

namespace {

using valmora::commands::json;
using bench::Clock;
using bench::median;
using bench::ms_since;

constexpr std::string_view kToday = "2024-12-31";  // the database's last day
constexpr std::string_view kFamily = "SELECT id FROM families ORDER BY created_at LIMIT 1";

json run_command(valmora::db::Db& db, std::string_view name, const json& args) {
  for (const auto& table : {valmora::commands::insight_commands(), valmora::commands::subscription_commands(),
                            valmora::commands::recurring_commands()}) {
    for (const auto& command : table) {
      if (command.name != name) continue;
      valmora::commands::check_session_gate(db, command.name);
      valmora::commands::Ctx ctx{db};
      return command.run(ctx, args, command);
    }
  }
  throw std::runtime_error("comando desconhecido: " + std::string(name));
}

// The floor of spending_alerts: the month spending of today's month and the six before it.
constexpr auto kMonthSpending = R"sql(
SELECT COALESCE(c.parent_id, c.id), t.status, COALESCE(s.amount, t.amount)
FROM transactions t
LEFT JOIN transaction_splits s ON s.transaction_id = t.id
LEFT JOIN categories c ON c.id = COALESCE(s.category_id, t.category_id)
WHERE t.family_id = ?1
AND t.type = 'expense'
AND t.status IN ('confirmed', 'pending')
AND t.date BETWEEN ?2 AND ?3)sql";

std::int64_t alerts_floor(valmora::db::Db& db, const std::string& family) {
  namespace dates = valmora::dates;
  const auto month = dates::YearMonth::of(*dates::Date::parse(kToday));
  std::int64_t sum = 0;
  for (int i = 0; i <= 6; ++i) {
    const auto m = month.plus_months(-i);
    db.query(
        kMonthSpending, [&](const valmora::db::Row& r) { sum += r.int64(2); }, family, m.first_day().to_string(),
        m.last_day().to_string());
  }
  return sum;
}

// The floor of subscriptions_overview: its two reads, the rules and the charges of the window.
constexpr auto kRules = R"sql(
SELECT r.id, r.description, r.amount, r.interval_count, COALESCE(k.name, a.name)
FROM recurring_transactions r
LEFT JOIN accounts a ON a.id = r.account_id
LEFT JOIN credit_cards k ON k.id = r.credit_card_id
WHERE r.family_id = ?1 AND r.active = 1 AND r.type = 'expense' AND r.frequency = 'monthly'
ORDER BY r.amount DESC)sql";
constexpr auto kCharges = R"sql(
SELECT t.description, t.amount, t.date, t.account_id, t.credit_card_id, t.category_id, COALESCE(k.name, a.name)
FROM transactions t
LEFT JOIN accounts a ON a.id = t.account_id
LEFT JOIN credit_cards k ON k.id = t.credit_card_id
WHERE t.family_id = ?1 AND t.type = 'expense' AND t.status = 'confirmed' AND t.recurring_id IS NULL
AND t.date BETWEEN ?2 AND ?3
AND COALESCE((SELECT MAX(i.total_installments) FROM installments i WHERE i.transaction_id = t.id), 1) = 1
ORDER BY t.date)sql";

std::int64_t subscriptions_floor(valmora::db::Db& db, const std::string& family) {
  namespace dates = valmora::dates;
  const auto today = *dates::Date::parse(kToday);
  std::int64_t rows = 0;
  db.query(kRules, [&](const valmora::db::Row& r) { rows += static_cast<std::int64_t>(r.text(1).size()); }, family);
  db.query(
      kCharges, [&](const valmora::db::Row& r) { rows += static_cast<std::int64_t>(r.text(0).size()); }, family,
      dates::add_days(today, -370).to_string(), today.to_string());
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  valmora::app::tune_allocator();  // as the program itself does at start
  namespace fs = std::filesystem;
  const auto options = valmora::bench::read_bench_options(argc, argv, "insights_bench", {"insights_bench.db", false, 21});
  if (!options) return 2;
  const fs::path path = options->db;
  const int runs = options->runs;

  try {
    valmora::bench::ensure_bench_database(*options);
    const valmora::bench::ScratchCopy scratch(path);
    valmora::db::Db db = scratch.open();
    const std::string family = *db.query_one(kFamily, [](const valmora::db::Row& r) { return r.text(0); });
    valmora::bench::add_recurring_bench_rules(db, family);
    auto start = Clock::now();
    const json synced = run_command(db, "sync_recurring", {{"today", kToday}});
    const double t_sync = ms_since(start);
    const auto entries = db.query_int("SELECT COUNT(*) FROM transactions").value_or(0);
    std::cout << fmt::format("banco: {} ({:.1f} MB), {} lançamentos, {} execuções por medida\n", path.string(),
                             static_cast<double>(fs::file_size(path)) / 1e6, entries, runs);
    std::cout << fmt::format("{} regras sincronizadas até {}: {} pendentes, {} compras em {:.0f} ms\n",
                             valmora::bench::kRecurringBenchRules, kToday, synced["generatedPending"].get<std::int64_t>(),
                             synced["generatedPurchases"].get<std::int64_t>(), t_sync);

    const json alerts = run_command(db, "spending_alerts", {{"today", kToday}});
    const json overview = run_command(db, "subscriptions_overview", {{"today", kToday}});
    std::cout << fmt::format("spending_alerts: {} alertas; subscriptions_overview: {} detectadas, {} conhecidas\n\n",
                             alerts.size(), overview["detected"].size(), overview["known"].size());

    struct Case {
      std::string name;
      std::string command;
      std::function<std::int64_t()> floor;
    };
    const std::vector<Case> cases = {
        {"spending_alerts", "spending_alerts", [&] { return alerts_floor(db, family); }},
        {"subscriptions_overview", "subscriptions_overview", [&] { return subscriptions_floor(db, family); }},
    };
    std::cout << fmt::format("{:<26} {:>12} {:>12} {:>8}\n", "comando", "mediana ms", "piso ms", "razão");
    for (const auto& c : cases) {
      std::vector<double> command_ms;
      std::vector<double> floor_ms;
      std::int64_t keep = 0;
      for (int i = 0; i < runs + 3; ++i) {  // the first three warm the caches and are not counted
        start = Clock::now();
        const json answer = run_command(db, c.command, {{"today", kToday}});
        const double t = ms_since(start);
        start = Clock::now();
        keep += c.floor();
        const double f = ms_since(start);
        keep += static_cast<std::int64_t>(answer.size());
        if (i >= 3) {
          command_ms.push_back(t);
          floor_ms.push_back(f);
        }
      }
      if (keep == 0) throw std::runtime_error("o piso não leu nada");
      const double m = median(command_ms);
      const double f = median(floor_ms);
      std::cout << fmt::format("{:<26} {:>12.2f} {:>12.2f} {:>7.2f}x\n", c.name, m, f, m / f);
    }
  } catch (const std::exception& e) {
    std::cerr << "falhou: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
