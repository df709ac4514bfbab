// The import benchmark: run_import of generated OFX bank statements (bench/statement_generator.h)
// into the checking account of the ten-year family database of the ledger benchmark
// (bench/ledger_generator.h), as the dispatcher runs it: a statement of 10,000 transactions, the
// same statement again (every line recognised, nothing added), then one of 100,000 transactions,
// with the process's resident memory after it. Each is run once. Usage:
//   import_bench [--db PATH] [--dir FOLDER]
// The database at PATH (default: ledger_bench.db in the working folder, generated when missing) is
// only read: the imports go into a scratch copy in FOLDER (default: the working folder), removed
// at the end with the statements.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "bench/ledger_generator.h"
#include "bench/process_files.h"
#include "bench/statement_generator.h"
#include "bench/timing.h"
#include "core/src/db/db.h"
#include "core/src/db/speed_script.h"
#include "src/app/startup.h"
#include "src/commands/command.h"
#include "src/commands/owner_check.h"
#include "src/commands/tables.h"

namespace {

namespace fs = std::filesystem;
using valmora::commands::json;
using bench::Clock;
using bench::ms_since;
using bench::RemoveFiles;
using bench::resident_mb;
using bench::write_file;

json run_command(valmora::db::Db& db, std::string_view name, const json& args) {
  for (const auto& command : valmora::commands::import_commands()) {
    if (command.name != name) continue;
    valmora::commands::check_session_gate(db, command.name);
    valmora::commands::Ctx ctx{db};
    return command.run(ctx, args, command);
  }
  throw std::runtime_error("comando desconhecido: " + std::string(name));
}

}  // namespace

int main(int argc, char** argv) {
  valmora::app::tune_allocator();  // as the program itself does at start
  fs::path path = "ledger_bench.db";
  fs::path dir = fs::current_path();
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--db" && i + 1 < argc) {
      path = argv[++i];
    } else if (arg == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else {
      std::cerr << "uso: import_bench [--db CAMINHO] [--dir PASTA]\n";
      return 2;
    }
  }

  try {
    if (!fs::exists(path)) valmora::bench::ensure_bench_database({path, false, 1});
    const fs::path scratch = dir / "import_bench.execucao.db";
    const fs::path small = dir / "extrato_import_10000.ofx";
    const fs::path large = dir / "extrato_import_100000.ofx";
    RemoveFiles remove{{scratch, small, large}};
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(scratch.string() + suffix);
    // The base is only read: its write-ahead log, if any, is copied beside it.
    fs::copy_file(path, scratch);
    if (fs::exists(path.string() + "-wal")) fs::copy_file(path.string() + "-wal", scratch.string() + "-wal");

    valmora::db::Db db = valmora::db::Db::open(scratch);
    valmora::db::apply_speed_script(db);  // as start-up does
    const auto one_text = [&](std::string_view sql) {
      return *db.query_one(sql, [](const valmora::db::Row& r) { return r.text(0); });
    };
    const std::string account = one_text(
        "SELECT a.id FROM accounts a JOIN transactions t ON t.account_id = a.id WHERE a.type = 'checking' "
        "GROUP BY a.id ORDER BY COUNT(*) DESC, a.id LIMIT 1");
    const json target = {
        {"accountId", account},
        {"incomeCategoryId",
         one_text("SELECT id FROM categories WHERE kind = 'income' AND active = 1 ORDER BY name, id LIMIT 1")},
        {"expenseCategoryId",
         one_text("SELECT id FROM categories WHERE kind = 'expense' AND active = 1 ORDER BY name, id LIMIT 1")}};
    const auto entries = db.query_int("SELECT COUNT(*) FROM transactions").value_or(0);
    const auto in_account = db.query_int("SELECT COUNT(*) FROM transactions WHERE account_id = ?1", account).value_or(0);
    std::cout << fmt::format("banco: {} ({:.1f} MB), {} lançamentos, {} na conta corrente\n\n", path.string(),
                             static_cast<double>(fs::file_size(path)) / 1e6, entries, in_account);

    write_file(small, valmora::bench::generate_ofx_statement(10000, 42));
    write_file(large, valmora::bench::generate_ofx_statement(100000, 7));

    struct Case {
      std::string name;
      const fs::path* file;
    };
    const Case cases[] = {{"OFX de 10.000 linhas", &small},
                          {"o mesmo de novo (tudo reconhecido)", &small},
                          {"OFX de 100.000 linhas", &large}};
    fmt::print("| run_import | ms | imported | skippedDuplicates | reconciled | skippedInvalid |\n"
               "|---|---|---|---|---|---|\n");
    for (const auto& c : cases) {
      const json args = {{"path", c.file->string()}, {"layout", nullptr}, {"target", target}};
      const auto start = Clock::now();
      const json answer = run_command(db, "run_import", args);
      const double ms = ms_since(start);
      fmt::print("| {} | {:.0f} | {} | {} | {} | {} |\n", c.name, ms, answer["imported"].get<long long>(),
                 answer["skippedDuplicates"].get<long long>(), answer["reconciled"].get<long long>(),
                 answer["skippedInvalid"].get<long long>());
    }
    const auto [rss, peak] = resident_mb();
    fmt::print("\nmemória residente: {:.1f} MB (pico {:.1f} MB)\n", rss, peak);
  } catch (const std::exception& e) {
    std::cerr << "falhou: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
