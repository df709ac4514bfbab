// The big-file import benchmark, on a fresh database with one account: generated CSV statements
// (bench/statement_generator.h) of 10,000, 100,000 and 300,000 lines go through
// inspect_import_file, preview_import and run_import as the request channel runs them (api, with
// the reading before the database lock), each with the process's peak resident memory above what
// it held before; then a 300,000-line preview runs on a thread of its own while list_accounts is
// asked again and again, its answer times beside its idle time, and the same with the whole
// preview under the lock (the file read and planned while the lock is held), first into the
// account that already holds its lines, then into an account of its own, where all are new. Usage:
//   import_file_bench [--dir FOLDER] [--lines N]... [--no-meanwhile] [--unreadable]
// A file of one 80 MiB line is inspected too.
// --lines measures only the statements of N lines (repeatable), --no-meanwhile leaves out the
// other command's answer times, --unreadable adds a 3.4-million-line statement (about 200 MB)
// previewed and run with the wrong date column, so that every line is unreadable.
// The database and the statements are written to FOLDER (default: the working folder) and removed
// at the end.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <unicode/unistr.h>

#include "bench/process_files.h"
#include "bench/statement_generator.h"
#include "bench/timing.h"
#include "core/src/db/db.h"
#include "core/src/db/migrations.h"
#include "core/src/db/speed_script.h"
#include "core/src/services/importer/statement_text.h"
#include "src/app/api.h"
#include "src/app/db_lock.h"
#include "src/app/startup.h"
#include "src/commands/dispatcher.h"

namespace {

namespace fs = std::filesystem;
using valmora::commands::json;
using bench::Clock;
using bench::ms_since;
using bench::RemoveFiles;
using bench::resident_mb;
using bench::write_file;

// The middle answer time (the upper one of two), 0 when none was measured.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Starts a new peak: the kernel sets the peak back to the present resident memory.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The answer's text, as the request channel sends it (never read back into a value, which would
// cost the benchmark more memory than the command).
std::string call_text(valmora::app::DbLock& lock, std::string_view name, const json& args) {
  auto outcome = valmora::app::api(lock, name, args);
  if (!outcome.ok()) throw std::runtime_error(std::string(name) + ": " + outcome.error->message);
  return valmora::commands::answer_text(std::move(outcome.value));
}

json call(valmora::app::DbLock& lock, std::string_view name, const json& args) {
  return json::parse(call_text(lock, name, args));
}

// list_accounts asked again and again until `done`: its answer times.
std::vector<double> answer_times(valmora::app::DbLock& lock, const std::atomic<bool>& done) {
  std::vector<double> times;
  while (!done.load()) {
    const auto start = Clock::now();
    (void)call_text(lock, "list_accounts", json::object());
    times.push_back(ms_since(start));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  valmora::app::tune_allocator();  // as the program itself does at start
  fs::path dir = fs::current_path();
  std::vector<std::size_t> only;
  bool meanwhile = true;
  bool unreadable = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else if (arg == "--lines" && i + 1 < argc) {
      only.push_back(std::stoul(argv[++i]));
    } else if (arg == "--no-meanwhile") {
      meanwhile = false;
    } else if (arg == "--unreadable") {
      unreadable = true;
    } else {
      std::cerr << "uso: import_file_bench [--dir PASTA] [--lines N]... [--no-meanwhile] [--unreadable]\n";
      return 2;
    }
  }
  try {
    const fs::path db_path = dir / "import_file_bench.db";
    const std::size_t sizes[] = {10000, 100000, 300000};
    std::vector<fs::path> files;
    for (const auto n : sizes) files.push_back(dir / fmt::format("extrato_{}.csv", n));
    RemoveFiles remove{files};
    remove.files.push_back(db_path);
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(db_path.string() + suffix);

    valmora::db::Db db = valmora::db::Db::open(db_path);
    (void)valmora::db::run_migrations(db);
    valmora::db::apply_speed_script(db);  // as start-up does
    valmora::app::DbLock lock(std::move(db));

    call(lock, "setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
    const json accounts = call(lock, "create_account", {{"input",
                                                         {{"name", "Banco"},
                                                          {"type", "checking"},
                                                          {"initialBalance", 0},
                                                          {"initialBalanceDate", "2000-01-01"}}}});
    const std::string account = accounts["accounts"][0]["id"];
    const auto category = [&](const std::string& name, const std::string& kind) {
      for (const auto& c : call(lock, "create_category", {{"input", {{"name", name}, {"kind", kind}}}})) {
        if (c["name"] == name) return c["id"].get<std::string>();
      }
      throw std::runtime_error("categoria ausente");
    };
    const json target = {{"accountId", account},
                         {"incomeCategoryId", category("Outras receitas", "income")},
                         {"expenseCategoryId", category("Outras despesas", "expense")}};
    const json layout = {{"delimiter", ";"}, {"hasHeader", true}, {"dateColumn", 0}, {"descriptionColumn", 1},
                         {"amountColumn", 3}};
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
      write_file(files[i], valmora::bench::generate_csv_statement(sizes[i], 42 + i));
    }

    fmt::print("| linhas | arquivo (MB) | comando | ms | pico acima do anterior (MB) | limite 2× arquivo + 100 MB |\n"
               "|---|---|---|---|---|---|\n");
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
      if (!only.empty() && std::find(only.begin(), only.end(), sizes[i]) == only.end()) continue;
      const double file_mb = static_cast<double>(fs::file_size(files[i])) / (1024.0 * 1024.0);
      const json args = {{"path", files[i].string()}, {"layout", layout}, {"target", target}};
      for (const std::string_view name : {"inspect_import_file", "preview_import", "run_import"}) {
        const json these = name == "inspect_import_file" ? json{{"path", files[i].string()}} : args;
        const double before = resident_mb().first;
        reset_peak();
        const auto start = Clock::now();
        (void)call_text(lock, name, these);
        const double ms = ms_since(start);
        const double peak = resident_mb().second - before;
        fmt::print("| {} | {:.1f} | {} | {:.0f} | {:.1f} | {:.0f} |\n", sizes[i], file_mb, name, ms, peak,
                   2 * file_mb + 100);
      }
    }

    if (only.empty() || std::find(only.begin(), only.end(), sizes[2]) != only.end()) {
      // The 300,000-line statement as UTF-16 (a spreadsheet's "Texto Unicode"): its inspection.
      const fs::path path = dir / "extrato_300000_utf16.csv";
      remove.files.push_back(path);
      const std::string text =
          valmora::services::importer::decode_statement_text(valmora::bench::generate_csv_statement(sizes[2], 44));
      const icu::UnicodeString units =
          icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
      std::string bytes = "\xFF\xFE";
      bytes.reserve(2 + 2 * static_cast<std::size_t>(units.length()));
      for (std::int32_t k = 0; k < units.length(); ++k) {
        bytes += static_cast<char>(units.charAt(k) & 0xFF);
        bytes += static_cast<char>(units.charAt(k) >> 8);
      }
      write_file(path, bytes);
      const double file_mb = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
      bytes = std::string();
      const double before = resident_mb().first;
      reset_peak();
      const auto start = Clock::now();
      (void)call_text(lock, "inspect_import_file", json{{"path", path.string()}});
      const double ms = ms_since(start);
      fmt::print("| {} UTF-16 | {:.1f} | inspect_import_file | {:.0f} | {:.1f} | {:.0f} |\n", sizes[2], file_mb, ms,
                 resident_mb().second - before, 2 * file_mb + 100);
    }

    {
      // A file of one line of 80 MiB, no statement at all: its inspection reads a bounded
      // beginning of it (the whole line used to become a column name).
      const fs::path path = dir / "uma_linha_80mb.csv";
      remove.files.push_back(path);
      write_file(path, std::string(std::size_t{80} << 20, 'A'));
      const double before = resident_mb().first;
      reset_peak();
      const auto start = Clock::now();
      const std::string answer = call_text(lock, "inspect_import_file", json{{"path", path.string()}});
      const double ms = ms_since(start);
      fmt::print("| uma linha de 80 MiB | 80.0 | inspect_import_file | {:.0f} | {:.1f} | 260 | resposta: {} bytes |\n", ms,
                 resident_mb().second - before, answer.size());
    }

    if (unreadable) {
      // A statement of 3.4 million lines previewed with the wrong date column (the document
      // number's): every line unreadable, all of them in the answer.
      const fs::path path = dir / "extrato_3400000.csv";
      remove.files.push_back(path);
      write_file(path, valmora::bench::generate_csv_statement(3400000, 45));
      const double file_mb = static_cast<double>(fs::file_size(path)) / (1024.0 * 1024.0);
      json wrong = layout;
      wrong["dateColumn"] = 2;
      const json args = {{"path", path.string()}, {"layout", wrong}, {"target", target}};
      fmt::print("\n| linhas ilegíveis | arquivo (MB) | comando | ms | pico acima do anterior (MB) | limite 2× arquivo + 100 MB "
                 "| resposta (MB) |\n|---|---|---|---|---|---|---|\n");
      for (const std::string_view name : {"preview_import", "run_import"}) {
        const double before = resident_mb().first;
        reset_peak();
        const auto start = Clock::now();
        const std::string answer = call_text(lock, name, args);
        const double ms = ms_since(start);
        const double peak = resident_mb().second - before;
        fmt::print("| 3400000 | {:.1f} | {} | {:.0f} | {:.1f} | {:.0f} | {:.1f} |\n", file_mb, name, ms, peak,
                   2 * file_mb + 100, static_cast<double>(answer.size()) / (1024.0 * 1024.0));
      }
    }
    if (!meanwhile) return 0;
    // Another command while a 300,000-line preview reads and plans its file.
    const json big = {{"path", files.back().string()}, {"layout", layout}, {"target", target}};
    std::vector<double> idle;
    for (int k = 0; k < 21; ++k) {
      const auto start = Clock::now();
      (void)call(lock, "list_accounts", json::object());
      idle.push_back(ms_since(start));
    }
    // The same file into an account of its own, where every line is new.
    const json fresh_accounts = call(lock, "create_account", {{"input",
                                                               {{"name", "Nova"},
                                                                {"type", "checking"},
                                                                {"initialBalance", 0},
                                                                {"initialBalanceDate", "2000-01-01"}}}});
    json fresh_target = target;
    for (const auto& a : fresh_accounts["accounts"]) {
      if (a["name"] == "Nova") fresh_target["accountId"] = a["id"];
    }
    const json big_new = {{"path", files.back().string()}, {"layout", layout}, {"target", fresh_target}};
    const auto measure = [&](const json& big, std::string_view label, bool read_first) {
      std::atomic<bool> done{false};
      double preview_ms = 0;
      const double before = resident_mb().first;
      reset_peak();
      std::thread preview([&] {
        const auto start = Clock::now();
        if (read_first) {
          (void)call_text(lock, "preview_import", big);
        } else {
          // As before: the whole command, the reading included, under the lock.
          auto locked = valmora::app::lock_database(lock);
          (void)valmora::commands::dispatch_command(valmora::commands::command_table(), locked.db(), "preview_import",
                                                    big);
        }
        preview_ms = ms_since(start);
        done = true;
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const auto times = answer_times(lock, done);
      preview.join();
      const double peak = resident_mb().second - before;
      std::size_t quick = 0;
      for (const double t : times) quick += t <= 10 * median(idle) + 5 ? 1 : 0;
      fmt::print("| {}, {} | {:.0f} | {:.1f} | {} | {} | {:.1f} | {:.0f} |\n", label,
                 read_first ? "como o canal a executa" : "tudo sob a trava", preview_ms, peak, times.size(), quick,
                 median(times), times.empty() ? 0.0 : *std::max_element(times.begin(), times.end()));
    };
    fmt::print("\nlist_accounts parado: mediana {:.2f} ms\n\n", median(idle));
    fmt::print("| prévia de 300.000 linhas | ms da prévia | pico acima do anterior (MB) | respostas de list_accounts | "
               "no tempo usual | mediana ms | máximo ms |\n|---|---|---|---|---|---|---|\n");
    measure(big, "já lançadas", true);
    measure(big, "já lançadas", false);
    measure(big_new, "novas", true);
    measure(big_new, "novas", false);
  } catch (const std::exception& e) {
    std::cerr << "falhou: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
