// The budget benchmark: on the ten-year family database of the ledger benchmark
// (bench/ledger_generator.h), with eight main expense categories budgeted every month of the last
// three years (three of them rolling over) and two seasonal items, it times get_budget_month of
// the last month and get_budget_year of the last year as the dispatcher runs them, and beside
// each the floor: the statements that the view runs, in the same sequence, as plain SQL through
// SQLite's C API, stepping every row and reading every column as text. Usage:
//   budget_bench [--db PATH] [--regenerate] [--runs N]
// The database is generated once at PATH (default: budget_bench.db in the working folder) and
// reused; the budgets are added to a scratch copy of it (PATH with the extension ".execucao.db"),
// removed at the end.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "bench/ledger_generator.h"
#include "bench/scratch_copy.h"
#include "bench/timing.h"
#include "core/src/db/db.h"
#include "core/src/ids/uuid.h"
#include "src/app/startup.h"
#include "src/commands/command.h"
#include "src/commands/owner_check.h"
#include "src/commands/tables.h"

namespace {

using valmora::commands::json;
using Param = std::variant<std::int64_t, std::string>;

// The budgets cover the years kLastYear - kBudgetYears + 1 to kLastYear, here 2022 to 2024, for
// kCategories main categories, of which the first kRollingOver are flagged to roll over.
constexpr int kLastYear = 2024;
constexpr int kBudgetYears = 3;
constexpr int kCategories = 8;
constexpr int kRollingOver = 3;

// The first family by creation; the command side and the floor side both work on this one family.
constexpr std::string_view kFamily = "SELECT id FROM families ORDER BY created_at LIMIT 1";
// A split entry counts once per split, with the split's amount and category, and an unsplit one
// with its own; COALESCE(c.parent_id, c.id) folds a subcategory into its main category, and the
// LEFT JOINs keep entries whose category is missing, with a NULL id.
constexpr std::string_view kSpending = R"sql(
SELECT COALESCE(c.parent_id, c.id), t.status, COALESCE(s.amount, t.amount)
FROM transactions t
LEFT JOIN transaction_splits s ON s.transaction_id = t.id
LEFT JOIN categories c ON c.id = COALESCE(s.category_id, t.category_id)
WHERE t.family_id = ?1 AND t.type = 'expense' AND t.status IN ('confirmed', 'pending')
AND t.date BETWEEN ?2 AND ?3)sql";
constexpr std::string_view kMainCategories =
    "SELECT id, name, color FROM categories WHERE family_id = ?1 AND kind = 'expense' AND parent_id IS NULL";
// The same as kMainCategories with the active flag added, as the year statements read it.
constexpr std::string_view kMainCategoriesYear =
    "SELECT id, name, color, active FROM categories WHERE family_id = ?1 AND kind = 'expense' AND parent_id IS NULL";
// One month's budget rows with the category fields they are shown with, the rollover flag
// included.
constexpr std::string_view kBudgetRows = R"sql(
SELECT b.category_id, b.amount, c.name, c.color, c.active, c.budget_rollover
FROM budgets b JOIN categories c ON c.id = b.category_id
WHERE b.family_id = ?1 AND b.year = ?2 AND b.month = ?3)sql";
// ?3 appears twice: an item applies in a year when it started by then and has no end year or ends
// in that year or later.
constexpr std::string_view kSeasonalOfMonth = R"sql(
SELECT category_id, amount, description FROM seasonal_items
WHERE family_id = ?1 AND month = ?2 AND start_year <= ?3 AND (end_year IS NULL OR end_year >= ?3)
ORDER BY description)sql";
// Gives one row or none; only whether a row exists is used, to decide whether a rollover run goes
// on.
constexpr std::string_view kBudgetOfMonth =
    "SELECT amount FROM budgets WHERE family_id = ?1 AND category_id = ?2 AND year = ?3 AND month = ?4";
constexpr std::string_view kBudgetsOfYear =
    "SELECT category_id, month, amount FROM budgets WHERE family_id = ?1 AND year = ?2";
constexpr std::string_view kSeasonalOfYear = R"sql(
SELECT s.id, s.description, s.category_id, c.name, s.amount, s.month, s.start_year, s.end_year
FROM seasonal_items s JOIN categories c ON c.id = s.category_id
WHERE s.family_id = ?1 AND s.start_year <= ?2 AND (s.end_year IS NULL OR s.end_year >= ?2)
ORDER BY s.month, s.description)sql";

// One plain statement stepped to its end; answers the rows it gave.
std::size_t run_floor(sqlite3* handle, std::string_view sql, const std::vector<Param>& params) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(handle, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(handle));
  }
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int index = static_cast<int>(i + 1);
    if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
      sqlite3_bind_int64(stmt, index, *number);
    } else {
      const auto& text = std::get<std::string>(params[i]);
      sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
  }
  std::size_t rows = 0;
  std::size_t bytes = 0;
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    ++rows;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      sqlite3_column_text(stmt, c);
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
    }
  }
  const bool failed = rc != SQLITE_DONE;
  sqlite3_finalize(stmt);
  if (failed) throw std::runtime_error(sqlite3_errmsg(handle));
  // The byte sum is written to a volatile so the column reads that feed it are not treated as
  // unused.
  static volatile std::size_t sink = 0;
  sink = sink + bytes;
  return rows;
}

// Zero-padded ISO date, e.g. day(2024, 2, 9) gives "2024-02-09".
std::string day(int year, int month, int d) { return fmt::format("{:04}-{:02}-{:02}", year, month, d); }
// month must be 1 to 12, since the table is indexed by month - 1; e.g. 2024 and 2000 are leap
// (29), 1900 is not (28).
int last_day(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}
// BETWEEN is inclusive, so the range is the whole calendar month, e.g. 2024-02-01 to 2024-02-29.
std::size_t floor_spending(sqlite3* h, const std::string& family, int year, int month) {
  return run_floor(h, kSpending, {family, day(year, month, 1), day(year, month, last_day(year, month))});
}

// The statements of the month view of (year, month), in its order.
void floor_month(sqlite3* h, const std::vector<std::string>& rolling, int year, int month) {
  // The family is looked up again on each call, so its cost is part of every floor run; with no
  // family the id stays empty.
  std::string fam;
  {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(h, kFamily.data(), static_cast<int>(kFamily.size()), &stmt, nullptr);
    if (sqlite3_step(stmt) == SQLITE_ROW) fam = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
  }
  floor_spending(h, fam, year, month);
  run_floor(h, kMainCategories, {fam});
  run_floor(h, kBudgetRows, {fam, std::int64_t{year}, std::int64_t{month}});
  run_floor(h, kSeasonalOfMonth, {fam, std::int64_t{month}, std::int64_t{year}});
  // For each rolling category, walk back month by month from the month before (year, month), at
  // most 36 months.
  for (const auto& category : rolling) {
    int y = year, m = month;
    std::vector<std::pair<int, int>> run;
    while (run.size() < 36) {
      // January steps back to December of the year before, e.g. (2024, 1) becomes (2023, 12).
      if (--m == 0) m = 12, --y;
      // From 2024-12, months 2024-11 back to 2022-01 (35) have budgets; at 2021-12 the lookup
      // finds none, its seasonal read still runs, and the walk stops.
      const bool budget = run_floor(h, kBudgetOfMonth, {fam, category, std::int64_t{y}, std::int64_t{m}}) > 0;
      run_floor(h, kSeasonalOfMonth, {fam, std::int64_t{m}, std::int64_t{y}});
      if (!budget) break;  // every month of the run has a budget row here
      run.emplace_back(y, m);
    }
    // The spending of the run's months is read only after the walk, newest first.
    for (const auto& [ry, rm] : run) floor_spending(h, fam, ry, rm);
  }
}

// The statements of the year view of `year`, in its order.
void floor_year(sqlite3* h, int year) {
  std::string fam;
  {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(h, kFamily.data(), static_cast<int>(kFamily.size()), &stmt, nullptr);
    if (sqlite3_step(stmt) == SQLITE_ROW) fam = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
  }
  run_floor(h, kMainCategoriesYear, {fam});
  run_floor(h, kBudgetsOfYear, {fam, std::int64_t{year}});
  // Each month's seasonal items and spending are read in turn, then the twelve months of the year
  // before.
  for (int m = 1; m <= 12; ++m) {
    run_floor(h, kSeasonalOfMonth, {fam, std::int64_t{m}, std::int64_t{year}});
    floor_spending(h, fam, year, m);
  }
  for (int m = 1; m <= 12; ++m) floor_spending(h, fam, year - 1, m);
  run_floor(h, kSeasonalOfYear, {fam, std::int64_t{year}});
}

// A linear search over the budget table; an unknown name throws.
const valmora::commands::Command& budget_command(std::string_view name) {
  for (const auto& c : valmora::commands::budget_commands()) {
    if (c.name == name) return c;
  }
  throw std::runtime_error("comando desconhecido: " + std::string(name));
}

// The session gate runs on every call, so its cost is timed with the command; an AppError is not
// caught here and ends the benchmark through main's handler.
json run_command(valmora::db::Db& db, std::string_view name, const json& args) {
  const auto& command = budget_command(name);
  valmora::commands::check_session_gate(db, command.name);
  valmora::commands::Ctx ctx{db};
  return command.run(ctx, args, command);
}

// Eight main expense categories budgeted every month of the last three years, the first three
// rolling over, and two seasonal items; answers the ids of those that roll over.
std::vector<std::string> add_budgets(valmora::db::Db& db, const std::string& family) {
  // The first kCategories active main expense categories by name then id; fewer than that throws.
  std::vector<std::string> categories;
  db.query(
      "SELECT id FROM categories WHERE family_id = ?1 AND kind = 'expense' AND parent_id IS NULL AND active = 1 "
      "ORDER BY name, id LIMIT ?2",
      [&](const valmora::db::Row& r) { categories.push_back(r.text(0)); }, family, kCategories);
  if (categories.size() != static_cast<std::size_t>(kCategories)) throw std::runtime_error("poucas categorias");
  // All changes run in one transaction; the deletes and the reset of every rollover flag make the
  // result the same whatever budgets the database already held.
  valmora::db::Transaction tx(db);
  db.exec("DELETE FROM budgets WHERE family_id = ?1", family);
  db.exec("DELETE FROM seasonal_items WHERE family_id = ?1", family);
  db.exec("UPDATE categories SET budget_rollover = 0 WHERE family_id = ?1", family);
  for (std::size_t i = 0; i < categories.size(); ++i) {
    if (i < static_cast<std::size_t>(kRollingOver)) {
      db.exec("UPDATE categories SET budget_rollover = 1 WHERE id = ?1", categories[i]);
    }
    // 12 months over 3 years gives 36 rows per category, 288 in all; the amount grows with the
    // index, e.g. i = 0 gives 50000 and i = 7 gives 225000.
    for (int year = kLastYear - kBudgetYears + 1; year <= kLastYear; ++year) {
      for (int month = 1; month <= 12; ++month) {
        db.exec("INSERT INTO budgets (id, family_id, category_id, year, month, amount) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                valmora::ids::new_id(), family, categories[i], year, month,
                static_cast<std::int64_t>(50000 + 25000 * i));
      }
    }
  }
  // The insert sets start_year to 2015 and gives no end year.
  const char* insert_item =
      "INSERT INTO seasonal_items (id, family_id, description, category_id, amount, month, start_year) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 2015)";
  // Both items go to categories 3 and 4, which do not roll over; the December one falls in the
  // measured month 2024-12.
  db.exec(insert_item, valmora::ids::new_id(), family, "IPVA", categories[3], std::int64_t{250000}, 2);
  db.exec(insert_item, valmora::ids::new_id(), family, "IPTU", categories[4], std::int64_t{380000}, 12);
  tx.commit();
  // The first kRollingOver ids, the ones flagged above, which floor_month walks back over.
  return {categories.begin(), categories.begin() + kRollingOver};
}

}  // namespace

int main(int argc, char** argv) {
  valmora::app::tune_allocator();  // as the program itself does at start
  namespace fs = std::filesystem;
  const auto options = valmora::bench::read_bench_options(argc, argv, "budget_bench", {"budget_bench.db", false, 21});
  // A missing result from read_bench_options ends with exit code 2.
  if (!options) return 2;
  const fs::path path = options->db;
  const int runs = options->runs;

  try {
    valmora::bench::ensure_bench_database(*options);
    // The budgets are written to the scratch copy, so the database at path is left as generated.
    const valmora::bench::ScratchCopy scratch(path);
    valmora::db::Db db = scratch.open();
    // Assumes the database holds at least one family; the optional is dereferenced unchecked.
    const std::string family =
        *db.query_one(kFamily, [](const valmora::db::Row& r) { return r.text(0); });
    const auto rolling = add_budgets(db, family);
    const auto entries = db.query_int("SELECT COUNT(*) FROM transactions").value_or(0);
    std::cout << fmt::format("banco: {} ({:.1f} MB), {} lançamentos, {} execuções por medida\n\n", path.string(),
                             static_cast<double>(fs::file_size(path)) / 1e6, entries, runs);

    struct Case {
      std::string name;
      std::string command;
      json args;
      std::function<void()> floor;
    };
    // Each floor captures db by reference and uses its raw handle, so command and floor run on the
    // same connection and see the same rows.
    const std::vector<Case> cases = {
        {"get_budget_month, 2024-12", "get_budget_month", {{"year", kLastYear}, {"month", 12}},
         [&] { floor_month(db.handle(), rolling, kLastYear, 12); }},
        {"get_budget_year, 2024", "get_budget_year", {{"year", kLastYear}, {"today", "2024-12-20"}},
         [&] { floor_year(db.handle(), kLastYear); }},
    };
    std::cout << fmt::format("{:<32} {:>7} {:>12} {:>12} {:>8}\n", "comando", "linhas", "comando ms", "piso SQL ms",
                             "razão");
    for (const auto& c : cases) {
      std::size_t lines = 0;
      // lines keeps the size of the "lines" array from the last command run; the ratio printed
      // below is command median over floor median.
      const auto m = bench::paired_medians(
          runs, [&] { lines = run_command(db, c.command, c.args)["lines"].size(); }, [&] { c.floor(); });
      const double cm = m.command;
      const double fm = m.floor;
      std::cout << fmt::format("{:<32} {:>7} {:>12.2f} {:>12.2f} {:>7.2f}x\n", c.name, lines, cm, fm, cm / fm);
    }
  } catch (const std::exception& e) {
    std::cerr << "falhou: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
