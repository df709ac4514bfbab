// The liability benchmark: on the ten-year family database (bench/ledger_generator.h) it adds
// twenty financings of 420 monthly installments (ten Price, ten SAC) with 120 payments each,
// then times list_liabilities, liability_schedule of one of them and simulate_extra_amortization
// as the dispatcher runs them, beside the same rows read as plain SQL statements stepping every
// column as text the way the sqlite3 shell does (the floor). Usage:
//   liability_bench [--db PATH] [--regenerate] [--runs N]
// The liabilities are added once; later runs find them and only measure (nothing is written).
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
#include "core/src/services/liabilities/schedule.h"
#include "src/app/startup.h"
#include "src/commands/command.h"
#include "src/commands/owner_check.h"
#include "src/commands/tables.h"

namespace {

using valmora::commands::json;
using bench::Clock;
using bench::median;
using bench::ms_since;
namespace liabilities = valmora::services::liabilities;

// Even values of n are Price and odd ones SAC, so the twenty financings split ten and ten.
constexpr int kLiabilities = 20;
constexpr int kInstallments = 420;
// Must not exceed kInstallments, since add_liabilities reads rows[kPaid - 1] for the stored
// balance.
constexpr int kPaid = 120;
// A fixed date keeps the commands' answers the same from run to run, whatever the clock says.
constexpr std::string_view kToday = "2025-01-15";

// When interest_rate_monthly_ppm is NULL the floor falls back to the basis-point rate times 100,
// so 80 bp reads as 8000 ppm.
constexpr std::string_view kFloorList = R"sql(
SELECT id, name, type, original_amount, current_balance, total_installments, paid_installments,
       interest_rate_monthly_bp, due_day, responsible_user_id, active, amortization,
       COALESCE(interest_rate_monthly_ppm, interest_rate_monthly_bp * 100), first_due_date
FROM liabilities WHERE family_id = ?1 ORDER BY active DESC, name COLLATE NOCASE, id)sql";

// The rows of the schedule view that come from the database: the liability, its payments and
// its extra amortizations.
constexpr std::string_view kFloorSchedule = R"sql(
SELECT l.id, l.current_balance, l.total_installments, l.paid_installments,
       COALESCE(l.interest_rate_monthly_ppm, l.interest_rate_monthly_bp * 100), l.first_due_date,
       json_extract(e.payload, '$.date'), json_extract(e.payload, '$.amount'),
       json_extract(e.payload, '$.installment'), json_extract(e.payload, '$.balanceAfter'), e.created_at, a.name,
       json_extract(e.payload, '$.paidAmount'),
       (SELECT COUNT(*) FROM liability_amortizations x WHERE x.liability_id = l.id)
FROM liabilities l
JOIN audit_log e ON e.entity = 'liability' AND e.entity_id = l.id AND e.action = 'payment'
LEFT JOIN accounts a ON a.id = json_extract(e.payload, '$.accountId') AND a.family_id = l.family_id
WHERE l.family_id = ?1 AND l.id = ?2
ORDER BY e.id DESC)sql";

// The simulation's floor reads just the one liability row it starts from.
constexpr std::string_view kFloorOne = R"sql(
SELECT id, name, type, original_amount, current_balance, total_installments, paid_installments,
       interest_rate_monthly_bp, due_day, responsible_user_id, active, amortization,
       COALESCE(interest_rate_monthly_ppm, interest_rate_monthly_bp * 100), first_due_date
FROM liabilities WHERE family_id = ?1 AND id = ?2)sql";

using bench::run_floor;

// Searches liability_commands() by name; an unknown name throws, which main catches, printing the
// message and returning 1.
const valmora::commands::Command& liability_command(std::string_view name) {
  for (const auto& c : valmora::commands::liability_commands()) {
    if (c.name == name) return c;
  }
  throw std::runtime_error("comando desconhecido: " + std::string(name));
}

// The session gate runs first and a fresh Ctx is built on the same connection, so each timed
// command run includes both.
json run_command(valmora::db::Db& db, const valmora::commands::Command& command, const json& args) {
  valmora::commands::check_session_gate(db, command.name);
  valmora::commands::Ctx ctx{db};
  return command.run(ctx, args, command);
}

// Adds the twenty financings with their payments as rows, in one transaction. Each payment
// follows the schedule: the amortization lowers the balance, the installment leaves an account.
void add_liabilities(valmora::db::Db& db, const std::string& family) {
  // The first account by creation date and id pays every installment; the dereference needs the
  // family to have an account.
  const std::string account =
      *db.query_one("SELECT id FROM accounts WHERE family_id = ?1 ORDER BY created_at, id LIMIT 1",
                    [](const valmora::db::Row& r) { return r.text(0); }, family);
  // All twenty liabilities and their 2,400 payment rows go in under one transaction, committed
  // once at the end.
  valmora::db::Transaction tx(db);
  for (int n = 0; n < kLiabilities; ++n) {
    const bool price = n % 2 == 0;
    // Amounts in cents: n = 0 gives 30,000,000 and n = 19 gives 49,000,000.
    const std::int64_t original = 30000000 + n * 1000000;  // R$ 300.000 and up
    // Monthly rate in parts per million: 7974 for n = 0, up to 9874 for n = 19.
    const std::int64_t ppm = 7974 + n * 100;
    const auto kind = price ? liabilities::Amortization::Price : liabilities::Amortization::Sac;
    // The schedule starts from a first due date in January 2015 on day 10 + n, days 10 to 29,
    // which is also stored as due_day.
    const auto rows = liabilities::build_amortization_schedule(kind, original, ppm, kInstallments, 1,
                                                               valmora::dates::Date{2015, 1, 10 + n});
    const std::string id = fmt::format("bench-liability-{:02}", n);
    // After 120 payments the current balance is the balance left by installment 120, the schedule
    // row at index 119.
    const std::int64_t balance = rows[kPaid - 1].balance_after;
    // The basis-point column is rounded from ppm: (7974 + 50) / 100 = 80.
    db.exec(
        "INSERT INTO liabilities (id, family_id, name, type, original_amount, current_balance, total_installments, "
        "paid_installments, interest_rate_monthly_bp, due_day, amortization, interest_rate_monthly_ppm, "
        "first_due_date) VALUES (?1, ?2, ?3, 'financing', ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
        id, family, fmt::format("Financiamento {:02} ({})", n, price ? "Price" : "SAC"), original, balance,
        std::int64_t{kInstallments}, std::int64_t{kPaid}, (ppm + 50) / 100, std::int64_t{10 + n},
        std::string(price ? "price" : "sac"), ppm, *rows[0].due_date);
    // Each payment becomes one audit_log row; json_patch merges the two objects into one payload
    // whose keys the schedule floor extracts.
    for (int k = 0; k < kPaid; ++k) {
      const auto& r = rows[static_cast<std::size_t>(k)];
      db.exec(
          "INSERT INTO audit_log (entity, entity_id, action, payload) VALUES ('liability', ?1, 'payment', "
          "json_patch(json_object('amount', ?2, 'date', ?3, 'installment', ?4, 'balanceAfter', ?5), "
          "json_object('accountId', ?6, 'paidAmount', ?7)))",
          id, r.amortization, *r.due_date, r.number, r.balance_after, account, r.payment);
    }
  }
  tx.commit();
}

}  // namespace

// Reads the options, builds the database when needed, adds the liabilities once, then times each
// case against its SQL floor.
int main(int argc, char** argv) {
  valmora::app::tune_allocator();
  namespace fs = std::filesystem;
  // Without flags: the database liability_bench.db, not regenerated, and 21 runs per measure.
  const auto options =
      valmora::bench::read_bench_options(argc, argv, "liability_bench", {"liability_bench.db", false, 21});
  // read_bench_options has already printed the usage line.
  if (!options) return 2;
  const int runs = options->runs;
  try {
    valmora::bench::ensure_bench_database(*options);
    valmora::db::Db db = valmora::db::Db::open(options->db);
    const std::string family = *db.query_one("SELECT id FROM families ORDER BY created_at LIMIT 1",
                                             [](const valmora::db::Row& r) { return r.text(0); });
    // The id prefix marks the benchmark's liabilities; when any exist nothing is written, so
    // repeated runs only measure.
    if (db.query_int("SELECT COUNT(*) FROM liabilities WHERE id LIKE 'bench-liability-%'").value_or(0) == 0) {
      const auto start = Clock::now();
      add_liabilities(db, family);
      std::cout << fmt::format("{} dívidas de {} parcelas com {} pagamentos cada, em {:.0f} ms\n", kLiabilities,
                               kInstallments, kPaid, ms_since(start));
    }
    std::cout << fmt::format("banco: {} ({:.1f} MB), {} execuções por medida\n\n", options->db.string(),
                             static_cast<double>(fs::file_size(options->db)) / 1e6, runs);

    // Index 00 has n = 0, which is even, hence Price.
    const std::string one = "bench-liability-00";  // a Price financing
    struct Case {
      std::string name;
      std::string command;
      json args;
      std::string_view floor_sql;
      std::vector<std::string> floor_params;
    };
    // Each case pairs a command and its JSON arguments with the floor SQL and its bound
    // parameters, family first.
    const std::vector<Case> cases = {
        {"list_liabilities (20 dívidas)", "list_liabilities", {{"today", kToday}}, kFloorList, {family}},
        {"liability_schedule (420 linhas)", "liability_schedule", {{"id", one}, {"today", kToday}}, kFloorSchedule,
         {family, one}},
        {"simulate_extra_amortization", "simulate_extra_amortization",
         {{"id", one}, {"amount", 5000000}, {"mode", "term"}, {"today", kToday}}, kFloorOne, {family, one}},
    };
    std::cout << fmt::format("{:<36} {:>7} {:>12} {:>12} {:>8}\n", "comando", "linhas", "comando ms", "piso SQL ms",
                             "razão");
    for (const auto& c : cases) {
      // Overwritten on each timed run; the printed count is the last run's.
      std::size_t rows = 0;
      const auto& command = liability_command(c.command);
      const auto m = bench::paired_medians(
          runs,
          [&] {
            const json answer = run_command(db, command, c.args);
            // The list answer holds "liabilities" and the schedule holds "rows"; the simulation
            // has neither and counts as one row.
            if (answer.contains("liabilities")) {
              rows = answer["liabilities"].size();
            } else if (answer.contains("rows")) {
              rows = answer["rows"].size();
            } else {
              rows = 1;
            }
          },
          [&] { (void)run_floor(db.handle(), c.floor_sql, c.floor_params); });
      const double cm = m.command;
      const double fm = m.floor;
      // The last column is the command's median over the floor's median, so 2.00x means twice as
      // slow as plain SQL.
      std::cout << fmt::format("{:<36} {:>7} {:>12.2f} {:>12.2f} {:>7.2f}x\n", c.name, rows, cm, fm, cm / fm);
    }
  } catch (const std::exception& e) {
    // Any failure in generation, setup or a command ends the run with exit code 1.
    std::cerr << "falhou: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
