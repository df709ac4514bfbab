// The recurring benchmark: on the ten-year family database of the ledger benchmark
// (bench/ledger_generator.h), with 50 rules started in January 2015 (monthly expenses and
// incomes, a few weekly, a few on a business day of the month, a few on a card) created through
// create_recurring and generated once by sync_recurring up to the database's last day, it times
// sync_recurring when there is nothing left to generate and list_recurring, as the dispatcher
// runs them. Usage:
//   recurring_bench [--db PATH] [--regenerate] [--runs N]
// The database is generated once at PATH (default: recurring_bench.db in the working folder) and
// reused; the rules are added to a scratch copy of it (PATH with the extension ".execucao.db"),
// removed at the end.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "bench/ledger_generator.h"
#include "bench/recurring_rules.h"
#include "bench/scratch_copy.h"
#include "bench/timing.h"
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
constexpr int kRules = valmora::bench::kRecurringBenchRules;
constexpr std::string_view kFamily = "SELECT id FROM families ORDER BY created_at LIMIT 1";

const valmora::commands::Command& find_command(std::string_view name) {
  for (const auto& table : {valmora::commands::recurring_commands(), valmora::commands::card_commands()}) {
    for (const auto& c : table) {
      if (c.name == name) return c;
    }
  }
  throw std::runtime_error("comando desconhecido: " + std::string(name));
}

json run_command(valmora::db::Db& db, std::string_view name, const json& args) {
  const auto& command = find_command(name);
  valmora::commands::check_session_gate(db, command.name);
  valmora::commands::Ctx ctx{db};
  return command.run(ctx, args, command);
}

}  // namespace

int main(int argc, char** argv) {
  valmora::app::tune_allocator();  // as the program itself does at start
  namespace fs = std::filesystem;
  const auto options =
      valmora::bench::read_bench_options(argc, argv, "recurring_bench", {"recurring_bench.db", false, 21});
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
    const json first = run_command(db, "sync_recurring", {{"today", kToday}});
    const double t_first = ms_since(start);
    const auto entries = db.query_int("SELECT COUNT(*) FROM transactions").value_or(0);
    std::cout << fmt::format("banco: {} ({:.1f} MB), {} lançamentos, {} execuções por medida\n", path.string(),
                             static_cast<double>(fs::file_size(path)) / 1e6, entries, runs);
    std::cout << fmt::format(
        "primeira sincronização ({} regras, hoje {}): {} pendentes, {} compras, {} pulados em {:.0f} ms\n\n", kRules,
        kToday, first["generatedPending"].get<std::int64_t>(), first["generatedPurchases"].get<std::int64_t>(),
        first["skipped"].size(), t_first);

    struct Case {
      std::string name;
      std::string command;
      json args;
    };
    const std::vector<Case> cases = {
        {"sync_recurring, nada a gerar", "sync_recurring", {{"today", kToday}}},
        {"list_recurring", "list_recurring", json::object()},
    };
    std::cout << fmt::format("{:<32} {:>12}\n", "comando", "mediana ms");
    for (const auto& c : cases) {
      std::vector<double> command_ms;
      for (int i = 0; i < runs + 3; ++i) {  // the first three warm the caches and are not counted
        start = Clock::now();
        const json answer = run_command(db, c.command, c.args);
        const double t = ms_since(start);
        if (c.command == "sync_recurring" && answer["generatedPending"] != 0) {
          throw std::runtime_error("a sincronização repetida gerou lançamentos");
        }
        if (c.command == "list_recurring" && answer["items"].size() != static_cast<std::size_t>(kRules)) {
          throw std::runtime_error("a lista não tem as regras criadas");
        }
        if (i >= 3) command_ms.push_back(t);
      }
      std::cout << fmt::format("{:<32} {:>12.2f}\n", c.name, median(command_ms));
    }
  } catch (const std::exception& e) {
    std::cerr << "falhou: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
