// The ledger benchmark: on a ten-year family database (bench/ledger_generator.h) it times the
// opening of the database as the program does it at start (migrations check and speed script),
// the read commands of the ledger as the dispatcher runs them and, beside each, the same work
// done as one plain SQL statement straight through SQLite's C API, stepping every row and
// reading every column as text the way the sqlite3 shell does (without printing): the floor.
// Then it times 10,000 entries written through insert_transaction in one database transaction
// (rolled back), with and without the speed structures, and prints the resident memory of the
// process at the end. Usage:
//   ledger_bench [--db PATH] [--regenerate] [--runs N]
// The database is generated once at PATH (default: ledger_bench.db in the working folder) and
// reused by later runs.
#include <sqlite3.h>
#include "src/app/startup.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "bench/ledger_generator.h"
#include "bench/sql_floor.h"
#include "bench/timing.h"
#include "core/src/db/db.h"
#include "core/src/db/migrations.h"
#include "core/src/db/speed_script.h"
#include "core/src/services/transactions/writing.h"
#include "src/commands/command.h"
#include "src/commands/json_out.h"
#include "src/commands/owner_check.h"
#include "src/commands/tables.h"

namespace {

using valmora::commands::json;
using bench::Clock;
using bench::median;
using bench::ms_since;

// The view of one entry, with its parts and tags, as one statement: what list_transactions
// answers, minus the writing of JSON objects in C++.
#define FLOOR_VIEW_SELECT                                                                                          \
  "SELECT t.id, t.type, t.description, t.amount, t.date, t.status, t.account_id, a.name,\n"                        \
  "       t.destination_account_id, d.name, t.category_id, c.name, t.responsible_user_id, ru.name, t.notes,\n"      \
  "       cc.id, cc.name,\n"                                                                                        \
  "       CASE WHEN cc.id IS NOT NULL THEN\n"                                                                       \
  "         (SELECT MAX(i.total_installments) FROM installments i WHERE i.transaction_id = t.id) END,\n"            \
  "       t.investment_id, inv.name, t.reconciled_at IS NOT NULL, t.project_id, p.name,\n"                          \
  "       (SELECT COUNT(*) FROM attachments att WHERE att.transaction_id = t.id),\n"                                \
  "       EXISTS (SELECT 1 FROM transaction_shares sh WHERE sh.transaction_id = t.id),\n"                           \
  "       t.boleto_code, t.created_by, cb.name, t.created_at, ub.name, t.updated_at,\n"                             \
  "       (SELECT json_group_array(json_object('categoryId', s.category_id, 'categoryName', sc.name,\n"             \
  "                                            'amount', s.amount))\n"                                             \
  "          FROM transaction_splits s JOIN categories sc ON sc.id = s.category_id\n"                               \
  "         WHERE s.transaction_id = t.id),\n"                                                                      \
  "       (SELECT json_group_array(json_object('id', g.id, 'name', g.name))\n"                                      \
  "          FROM transaction_tags tt JOIN tags g ON g.id = tt.tag_id WHERE tt.transaction_id = t.id)\n"            \
  "FROM transactions t\n"                                                                                           \
  "LEFT JOIN accounts a ON a.id = t.account_id\n"                                                                   \
  "LEFT JOIN accounts d ON d.id = t.destination_account_id\n"                                                       \
  "LEFT JOIN categories c ON c.id = t.category_id\n"                                                                \
  "LEFT JOIN users ru ON ru.id = t.responsible_user_id\n"                                                           \
  "LEFT JOIN credit_cards cc ON cc.id = t.credit_card_id AND t.type = 'expense'\n"                                  \
  "LEFT JOIN investments inv ON inv.id = t.investment_id\n"                                                         \
  "LEFT JOIN projects p ON p.id = t.project_id\n"                                                                   \
  "LEFT JOIN users cb ON cb.id = t.created_by\n"                                                                    \
  "LEFT JOIN users ub ON ub.id = t.updated_by\n"

constexpr std::string_view kFloorMonth = FLOOR_VIEW_SELECT
    "WHERE t.family_id = ?1 AND t.date BETWEEN ?2 AND ?3 AND t.status <> 'cancelled'\n"
    "ORDER BY t.date DESC, t.created_at DESC, t.id DESC";

// A text of three characters or more: the candidates of the trigram index (?5, a quoted phrase).
constexpr std::string_view kFloorIndexedSearch = FLOOR_VIEW_SELECT
    "WHERE t.rowid IN (SELECT rowid FROM transactions_search WHERE transactions_search MATCH ?5)\n"
    "  AND +t.family_id = ?1 AND +t.date BETWEEN ?2 AND ?3 AND t.status <> 'cancelled'\n"
    "  AND (t.description LIKE ?4 ESCAPE '\\' OR t.notes LIKE ?4 ESCAPE '\\')\n"
    "ORDER BY t.date DESC, t.created_at DESC, t.id DESC";

constexpr std::string_view kFloorSearch = FLOOR_VIEW_SELECT
    "WHERE t.family_id = ?1 AND t.date BETWEEN ?2 AND ?3 AND t.status <> 'cancelled'\n"
    "  AND (t.description LIKE ?4 ESCAPE '\\' OR t.notes LIKE ?4 ESCAPE '\\')\n"
    "ORDER BY t.date DESC, t.created_at DESC, t.id DESC";

// Each account's sums read from the covering indexes of the speed script.
#define FLOOR_ACCOUNT_SUMS(statuses)                                                                             \
  "(SELECT COALESCE(SUM(amount), 0) FROM transactions\n"                                                         \
  "  WHERE account_id = a.id AND status IN " statuses " AND type IN ('income', 'redemption'))\n"               \
  "- (SELECT COALESCE(SUM(amount), 0) FROM transactions\n"                                                       \
  "   WHERE account_id = a.id AND status IN " statuses                                                         \
  "     AND type IN ('expense', 'card_payment', 'transfer', 'investment'))\n"                                      \
  "+ (SELECT COALESCE(SUM(amount), 0) FROM transactions\n"                                                       \
  "   WHERE destination_account_id = a.id AND status IN " statuses " AND type = 'transfer')\n"

constexpr std::string_view kFloorBalances =
    "SELECT a.id, a.initial_balance + " FLOOR_ACCOUNT_SUMS("('confirmed')") ",\n"
    "       a.initial_balance + " FLOOR_ACCOUNT_SUMS("('confirmed', 'pending')") "\n"
    "FROM accounts a WHERE a.family_id = ?1 ORDER BY a.created_at, a.id";

constexpr std::string_view kFloorSummary = R"sql(
SELECT COALESCE(SUM(CASE WHEN type = 'income' THEN amount END), 0),
       COALESCE(SUM(CASE WHEN type = 'expense' THEN amount END), 0)
FROM transactions
WHERE family_id = ?1 AND date BETWEEN ?2 AND ?3 AND status = 'confirmed')sql";

struct Case {
  std::string name;
  std::string command;
  json args;
  std::string_view floor_sql;
  std::vector<std::string> floor_params;  // bound as text, in order
};

// One run of the plain statement; answers the rows it gave.
using bench::run_floor;

std::size_t answer_size(const json& value) { return value.is_array() ? value.size() : 1; }

// The command's entry in the ledger's own handler tables. The benchmark runs it as the
// dispatcher does (session gate, argument reading, owner check, work, JSON answer) without
// linking the whole command table, so that it builds whatever state the other tables are in.
const valmora::commands::Command& ledger_command(std::string_view name) {
  for (const auto& table : {valmora::commands::account_commands(), valmora::commands::transaction_commands()}) {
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

// Opens the database as start-up does: connection, migrations (none pending here), speed script.
valmora::db::Db open_as_at_start(const std::filesystem::path& path) {
  valmora::db::Db db = valmora::db::Db::open(path);
  valmora::db::run_migrations(db);
  valmora::db::apply_speed_script(db);
  return db;
}

// Drops what the speed script makes, inside the caller's database transaction.
constexpr std::string_view kDropSpeedStructures = R"sql(
DROP INDEX idx_tx_account_sums;
DROP INDEX idx_tx_destination_sums;
DROP INDEX idx_tx_family_status_date;
DROP TRIGGER trg_tx_search_ins;
DROP TRIGGER trg_tx_search_del;
DROP TRIGGER trg_tx_search_upd;
DROP TABLE transactions_search;
DROP TABLE transactions_search_mark;
)sql";

struct Took {
  double wall_ms = 0;
  double cpu_ms = 0;  // processor time of the process: less swayed by a busy machine
};

// Writes `count` ordinary entries through insert_transaction in one database transaction that
// is then rolled back, so that the database ends as it began; answers the time taken.
Took time_inserts(valmora::db::Db& db, const std::string& family, int count, bool without_speed_structures) {
  namespace tx = valmora::services::transactions;
  std::vector<std::string> accounts;
  db.query("SELECT id FROM accounts WHERE family_id = ?1 ORDER BY created_at, id",
           [&](const valmora::db::Row& r) { accounts.push_back(r.text(0)); }, family);
  std::vector<std::string> categories;
  db.query("SELECT id FROM categories WHERE family_id = ?1 AND kind = 'expense' AND active = 1 ORDER BY id",
           [&](const valmora::db::Row& r) { categories.push_back(r.text(0)); }, family);
  valmora::db::Transaction guard(db);
  if (without_speed_structures) db.exec_script(kDropSpeedStructures);
  const auto start = Clock::now();
  const std::clock_t cpu_start = std::clock();
  for (int i = 0; i < count; ++i) {
    tx::TransactionInput in;
    in.type = tx::TransactionType::Expense;
    in.description = fmt::format("Compra de teste {}", i);
    in.amount = 1000 + i;
    in.date = fmt::format("2025-{:02}-{:02}", 1 + i % 12, 1 + i % 28);
    in.account_id = accounts[static_cast<std::size_t>(i) % accounts.size()];
    in.category_id = categories[static_cast<std::size_t>(i) % categories.size()];
    if (i % 10 == 0) in.notes = "nota fiscal guardada";
    tx::insert_transaction(db, family, in);
  }
  // The guard rolls everything back.
  return {ms_since(start), 1000.0 * static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC};
}

// Resident memory of the process (and its peak), in megabytes, from /proc/self/status.
std::pair<double, double> resident_mb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  double rss = 0;
  double peak = 0;
  while (std::getline(in, line)) {
    const auto read_kb = [&](std::string_view key) {
      return line.rfind(key, 0) == 0 ? std::atof(line.c_str() + key.size()) / 1024.0 : -1.0;
    };
    if (const double v = read_kb("VmRSS:"); v >= 0) rss = v;
    if (const double v = read_kb("VmHWM:"); v >= 0) peak = v;
  }
  return {rss, peak};
}

}  // namespace

int main(int argc, char** argv) {
  valmora::app::tune_allocator();  // as the program itself does at start
  namespace fs = std::filesystem;
  const auto options = valmora::bench::read_bench_options(argc, argv, "ledger_bench", {"ledger_bench.db", false, 21});
  if (!options) return 2;
  const fs::path path = options->db;
  const int runs = options->runs;

  try {
    valmora::bench::ensure_bench_database(*options);

    // The first open of a database made without the speed structures builds them, once.
    const bool had_structures = [&] {
      valmora::db::Db probe = valmora::db::Db::open(path);
      return valmora::db::has_entry_search(probe);
    }();
    auto start = Clock::now();
    { valmora::db::Db first = open_as_at_start(path); }
    const double first_open_ms = ms_since(start);
    std::vector<double> open_ms;
    for (int i = 0; i < 5; ++i) {
      start = Clock::now();
      valmora::db::Db again = open_as_at_start(path);
      open_ms.push_back(ms_since(start));
    }

    valmora::db::Db db = open_as_at_start(path);
    const std::string family =
        *db.query_one("SELECT id FROM families ORDER BY created_at LIMIT 1",
                      [](const valmora::db::Row& r) { return r.text(0); });
    const auto entries = db.query_int("SELECT COUNT(*) FROM transactions").value_or(0);
    std::cout << fmt::format("banco: {} ({:.1f} MB), {} lançamentos, {} execuções por medida\n\n", path.string(),
                             static_cast<double>(fs::file_size(path)) / 1e6, entries, runs);
    if (!had_structures) {
      std::cout << fmt::format("primeira abertura, criando índices e busca por trigramas: {:.0f} ms\n", first_open_ms);
    }
    std::cout << fmt::format("abertura do banco (conexão, migrations, script de velocidade): {:.1f} ms\n\n",
                             median(open_ms));

    const auto search = [&](const char* label, const std::string& text) {
      Case c{fmt::format("list_transactions, busca \"{}\" em cinco anos", label), "list_transactions",
             {{"filter", {{"from", "2020-01-01"}, {"to", "2024-12-31"}, {"search", text}}}}, kFloorSearch,
             {family, "2020-01-01", "2024-12-31", fmt::format("%{}%", text)}};
      if (text.size() >= 3) {
        c.floor_sql = kFloorIndexedSearch;
        c.floor_params.push_back(fmt::format("\"{}\"", text));
      }
      return c;
    };
    const std::vector<Case> cases = {
        {"list_transactions, um mês (2024-06)", "list_transactions",
         {{"filter", {{"from", "2024-06-01"}, {"to", "2024-06-30"}}}}, kFloorMonth,
         {family, "2024-06-01", "2024-06-30"}},
        search("#62", "#62"),
        search("pizzaria", "pizzaria"),
        search("pi", "pi"),
        {"get_account_balances (8 contas)", "get_account_balances", json::object(), kFloorBalances, {family}},
        {"transaction_summary, um ano (2024)", "transaction_summary", {{"from", "2024-01-01"}, {"to", "2024-12-31"}},
         kFloorSummary, {family, "2024-01-01", "2024-12-31"}},
    };

    std::cout << fmt::format("{:<46} {:>7} {:>12} {:>12} {:>8}\n", "comando", "linhas", "comando ms", "piso SQL ms",
                             "razão");
    for (const auto& c : cases) {
      std::vector<double> command_ms;
      std::vector<double> floor_ms;
      std::size_t rows = 0;
      std::size_t floor_rows = 0;
      const auto& command = ledger_command(c.command);
      for (int i = 0; i < runs + 3; ++i) {  // the first three warm the caches and are not counted
        start = Clock::now();
        const json answer = run_command(db, command, c.args);
        const double t_command = ms_since(start);
        rows = answer_size(valmora::commands::answer_value(answer));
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
    std::cout << fmt::format("{:<46} {:>7} {:>12.2f} {:>12.2f} {:>7.2f}x\n", c.name, rows, cm, fm, cm / fm);
      if (rows != floor_rows && c.command != "transaction_summary") {
        std::cout << fmt::format("  (o piso deu {} linhas)\n", floor_rows);
      }
    }

    constexpr int kInserted = 10000;
    std::vector<double> without;
    std::vector<double> with;
    std::vector<double> without_cpu;
    std::vector<double> with_cpu;
    for (int i = 0; i < 3; ++i) {
      const Took plain = time_inserts(db, family, kInserted, true);
      const Took sped = time_inserts(db, family, kInserted, false);
      without.push_back(plain.wall_ms);
      without_cpu.push_back(plain.cpu_ms);
      with.push_back(sped.wall_ms);
      with_cpu.push_back(sped.cpu_ms);
    }
    const auto growth = [](double before, double after) { return 100.0 * (after - before) / before; };
    std::cout << fmt::format("\n{} lançamentos por insert_transaction, numa transação (mediana de 3):\n", kInserted);
    std::cout << fmt::format("  sem as estruturas de velocidade: {:.0f} ms (CPU {:.0f} ms)\n", median(without),
                             median(without_cpu));
    std::cout << fmt::format("  com elas:                        {:.0f} ms (CPU {:.0f} ms), +{:.0f}% (CPU +{:.0f}%)\n",
                             median(with), median(with_cpu), growth(median(without), median(with)),
                             growth(median(without_cpu), median(with_cpu)));

    const auto [rss, peak] = resident_mb();
    std::cout << fmt::format("memória residente ao fim: {:.1f} MB (pico {:.1f} MB)\n", rss, peak);
  } catch (const std::exception& e) {
    std::cerr << "falhou: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
