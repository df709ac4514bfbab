// The bulk-edit benchmark: on the ten-year family database of the ledger benchmark
// (bench/ledger_generator.h) it times bulk_update_transactions over 5,000 entries and the
// undo_bulk_update of that batch, each through the dispatcher, and prints the medians and the
// slowest runs against the budget of 400 ms. Each run undoes its own batch, so the entries
// end as they began. Usage:
//   bulk_bench [--db PATH] [--regenerate] [--runs N]
// The database is generated once at PATH (default: bulk_bench.db in the working folder) and
// reused by later runs. Every run adds history rows, so each invocation works on a scratch copy
// of it (PATH with the extension ".execucao.db"), removed at the end.
#include <algorithm>
#include "src/app/startup.h"
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "bench/ledger_generator.h"
#include "bench/scratch_copy.h"
#include "core/src/db/db.h"
#include "core/src/db/migrations.h"
#include "core/src/db/speed_script.h"
#include "src/commands/dispatcher.h"

namespace {

using valmora::commands::json;
using Clock = std::chrono::steady_clock;

constexpr double kBudgetMs = 400;
constexpr int kSelected = 5000;

// Confirmed expenses paid from an account and not split: every one of them takes the change.
constexpr std::string_view kSelection = R"sql(
SELECT id FROM transactions t
WHERE family_id = ?1 AND type = 'expense' AND status = 'confirmed' AND credit_card_id IS NULL
  AND NOT EXISTS (SELECT 1 FROM transaction_splits s WHERE s.transaction_id = t.id)
ORDER BY date DESC, id DESC LIMIT ?2)sql";

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Processor time of the whole process (user and system), to tell waiting on the disk from work.
double cpu_ms_since(std::clock_t start) { return 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC; }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

json run(valmora::db::Db& db, const std::string& command, json args) {
  auto outcome = valmora::commands::dispatch_command(db, command, std::move(args));
  if (!outcome.ok()) throw std::runtime_error(command + ": " + outcome.error->message);
  return std::move(outcome.value);
}

}  // namespace

int main(int argc, char** argv) {
  valmora::app::tune_allocator();  // as the program itself does at start
  namespace fs = std::filesystem;
  const auto options = valmora::bench::read_bench_options(argc, argv, "bulk_bench", {"bulk_bench.db", false, 7});
  if (!options) return 2;
  const fs::path path = options->db;
  const int runs = options->runs;

  try {
    valmora::bench::ensure_bench_database(*options);

    {
      // As the program opens it: the speed structures, made once, are part of what is measured.
      valmora::db::Db base = valmora::db::Db::open(path);
      valmora::db::run_migrations(base);
      valmora::db::apply_speed_script(base);
    }
    const valmora::bench::ScratchCopy scratch(path);
    valmora::db::Db db = scratch.open();  // nothing left to create: the page cache is set
    const std::string family = *db.query_one("SELECT id FROM families ORDER BY created_at LIMIT 1",
                                             [](const valmora::db::Row& r) { return r.text(0); });
    json ids = json::array();
    db.query(kSelection, [&](const valmora::db::Row& r) { ids.push_back(r.text(0)); }, family, kSelected);
    const std::string category =
        *db.query_one("SELECT id FROM categories WHERE family_id = ?1 AND kind = 'expense' AND active = 1 "
                      "ORDER BY id LIMIT 1",
                      [](const valmora::db::Row& r) { return r.text(0); }, family);
    const std::string tag = *db.query_one("SELECT id FROM tags WHERE family_id = ?1 ORDER BY id LIMIT 1",
                                          [](const valmora::db::Row& r) { return r.text(0); }, family);
    const auto entries = db.query_int("SELECT COUNT(*) FROM transactions").value_or(0);
    std::cout << fmt::format("banco: {} ({:.1f} MB), {} lançamentos; {} selecionados, {} execuções\n\n",
                             path.string(), static_cast<double>(fs::file_size(path)) / 1e6, entries, ids.size(),
                             runs);
    if (ids.size() != static_cast<std::size_t>(kSelected)) throw std::runtime_error("poucos lançamentos no banco");

    // Category, a tag and the status in one request (the interface sends one of them at a time):
    // every selected entry takes all three, so the batch holds 5,000 items.
    const json changes = {{"categoryId", category}, {"addTags", {tag}}, {"status", "confirmed"}};
    std::vector<double> bulk_ms;
    std::vector<double> undo_ms;
    std::vector<double> bulk_cpu_ms;
    std::vector<double> undo_cpu_ms;
    for (int i = 0; i < runs + 1; ++i) {  // the first run warms the caches and is not counted
      auto start = Clock::now();
      auto cpu_start = std::clock();
      const json result = run(db, "bulk_update_transactions", {{"ids", ids}, {"changes", changes}});
      const double t_bulk = ms_since(start);
      const double cpu_bulk = cpu_ms_since(cpu_start);
      if (result["updated"] != kSelected) throw std::runtime_error("o lote não mudou todos os lançamentos");
      start = Clock::now();
      cpu_start = std::clock();
      const json undone = run(db, "undo_bulk_update", {{"batchId", result["batchId"]}});
      const double t_undo = ms_since(start);
      const double cpu_undo = cpu_ms_since(cpu_start);
      if (undone != kSelected) throw std::runtime_error("o desfazer não voltou todos os lançamentos");
      if (i > 0) {
        bulk_ms.push_back(t_bulk);
        undo_ms.push_back(t_undo);
        bulk_cpu_ms.push_back(cpu_bulk);
        undo_cpu_ms.push_back(cpu_undo);
      }
    }

    bool within = true;
    std::cout << fmt::format("{:<44} {:>11} {:>11} {:>11} {:>7}\n", "comando", "mediana ms", "máximo ms",
                             "CPU ms", "limite");
    struct Line {
      const char* name;
      const std::vector<double>* wall;
      const std::vector<double>* cpu;
    };
    for (const Line& line : {Line{"bulk_update_transactions, 5.000 lançamentos", &bulk_ms, &bulk_cpu_ms},
                             Line{"undo_bulk_update do mesmo lote", &undo_ms, &undo_cpu_ms}}) {
      const double worst = *std::max_element(line.wall->begin(), line.wall->end());
      within = within && worst < kBudgetMs;
      std::cout << fmt::format("{:<44} {:>11.1f} {:>11.1f} {:>11.1f} {:>7}\n", line.name, median(*line.wall), worst,
                               median(*line.cpu), worst < kBudgetMs ? "ok" : "ACIMA");
    }
    return within ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "falhou: " << e.what() << "\n";
    return 1;
  }
}
