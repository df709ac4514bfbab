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
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/ledger_generator.h"
#include "bench/timing.h"
#include "core/src/dates/clock.h"
#include "core/src/db/db.h"
#include "core/src/services/investments/accrual.h"
#include "core/src/services/investments/deposits.h"
#include "core/src/services/investments/dividends.h"
#include "core/src/services/investments/editing.h"
#include "core/src/services/online/cache.h"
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
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      sqlite3_column_text(stmt, c);
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
    }
  }
  const bool failed = rc != SQLITE_DONE;
  sqlite3_finalize(stmt);
  if (failed) throw std::runtime_error(sqlite3_errmsg(handle));
  static volatile std::size_t sink = 0;
  sink = sink + bytes;
  return rows;
}

const valmora::commands::Command& investment_command(std::string_view name) {
  for (const auto& c : valmora::commands::investment_commands()) {
    if (c.name == name) return c;
  }
  throw std::runtime_error("comando desconhecido: " + std::string(name));
}

json run_command(valmora::db::Db& db, std::string_view name, const json& args) {
  const auto& command = investment_command(name);
  valmora::commands::check_session_gate(db, command.name);
  valmora::commands::Ctx ctx{db};
  return command.run(ctx, args, command);
}

std::string text_of(valmora::db::Db& db, std::string_view sql, const std::string& family) {
  return *db.query_one(sql, [](const valmora::db::Row& r) { return r.text(0); }, family);
}

// Adds the 30 investments, their history and 200 dividends. Deterministic.
void add_portfolio(valmora::db::Db& db, const std::string& family) {
  std::mt19937_64 rng(7);
  const dates::Date first{2015, 1, 2};
  const dates::Date last{2024, 12, 31};
  // Ten years of daily CDI on business days, around 0,03% to 0,05% a day.
  valmora::services::online::RateMap cdi;
  json payload = json::object();
  for (dates::Date d = first; d <= last; d = dates::add_days(d, 1)) {
    if (!dates::is_business_day(d, {})) continue;
    const std::int64_t rate = 30000 + static_cast<std::int64_t>((d.year - 2015) * 1500 + rng() % 2000);
    cdi[d] = rate;
    payload[d.to_string()] = rate;
  }
  // Generation only: the services below commit one transaction each.
  db.exec_script("PRAGMA synchronous = OFF");
  db.exec("INSERT INTO settings (key, value) VALUES ('online_rates', '1') "
          "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
  valmora::services::online::upsert_online_cache(db, "taxa:cdi", payload.dump());
  const std::string account = text_of(db, "SELECT id FROM accounts WHERE family_id = ?1 ORDER BY created_at LIMIT 1",
                                       family);
  const std::string category = text_of(
      db, "SELECT id FROM categories WHERE family_id = ?1 AND kind = 'income' AND active = 1 ORDER BY name LIMIT 1",
      family);

  // Daily value points of a series of (date, value), as daily refreshes leave them.
  const auto write_points = [&](const std::string& id, const std::vector<std::pair<dates::Date, std::int64_t>>& pts,
                                std::string_view source) {
    valmora::db::Transaction tx(db);
    for (const auto& [date, value] : pts) {
      db.exec("INSERT OR REPLACE INTO investment_values (investment_id, date, value, source) VALUES (?1, ?2, ?3, ?4)",
              id, date.to_string(), value, source);
    }
    tx.commit();
  };

  std::vector<std::string> quoted;
  for (int i = 0; i < 10; ++i) {
    inv::InvestmentInput in;
    in.name = fmt::format("CDB {} CDI", 100 + i * 2);
    in.type = i % 2 == 0 ? inv::InvestmentType::cdb : inv::InvestmentType::lci_lca;
    in.invested_amount = 1000000;
    in.current_value = 1000000;
    const dates::Date applied = dates::add_days(first, i * 7 + 3);
    in.application_date = applied.to_string();
    in.indexer = inv::Indexer::cdi;
    in.indexer_percent_bp = 10000 + i * 200;
    const std::string id = inv::create_investment(db, family, in, applied);
    for (dates::YearMonth m = dates::YearMonth::of(applied).plus_months(1); m <= dates::YearMonth{2024, 12};
         m = m.plus_months(1)) {
      const dates::Date day = dates::add_days(m.first_day(), 9);
      const bool redeem = m.month == 12 && m.year % 2 == 0;
      inv::record_movement(db, family, id, redeem ? inv::MovementKind::redeem : inv::MovementKind::deposit,
                           inv::MovementInput{redeem ? 300000 : 50000, day.to_string(),
                                              i < 3 ? std::optional<std::string>(account) : std::nullopt, {}},
                           day);
    }
    // The daily value points of the accrual, as the daily refreshes would have left them.
    const auto accrual = inv::index_value_until(db, id, last);
    if (accrual) write_points(id, accrual->points, "quote");
  }
  for (int i = 0; i < 12; ++i) {
    inv::InvestmentInput in;
    in.name = fmt::format("Ação {:02}", i);
    in.type = i < 8 ? inv::InvestmentType::stock : inv::InvestmentType::reit;
    in.quantity = "100";
    in.invested_amount = 300000;
    in.current_value = 300000;
    in.application_date = "2020-01-02";
    in.quote_symbol = fmt::format("ACAO{}", i);
    const std::string id = inv::create_investment(db, family, in, dates::Date{2020, 1, 2});
    quoted.push_back(id);
    std::vector<std::pair<dates::Date, std::int64_t>> pts;
    double price = 3000;
    for (dates::Date d{2020, 1, 2}; d <= last; d = dates::add_days(d, 1)) {
      if (!dates::is_business_day(d, {})) continue;
      price *= 1.0 + (static_cast<double>(rng() % 2001) - 1000.0) / 50000.0;
      pts.emplace_back(d, static_cast<std::int64_t>(price) * 100);
    }
    write_points(id, pts, "history");
  }
  for (int i = 0; i < 8; ++i) {
    inv::InvestmentInput in;
    in.name = fmt::format("Previdência {}", i);
    in.type = i < 4 ? inv::InvestmentType::pension : inv::InvestmentType::other;
    in.invested_amount = 2000000;
    in.current_value = 2000000 + i * 10000;
    in.application_date = "2018-06-01";
    const std::string id = inv::create_investment(db, family, in, dates::Date{2018, 6, 1});
    write_points(id, {{dates::Date{2020, 6, 30}, 2100000}, {dates::Date{2022, 6, 30}, 2300000}}, "manual");
  }
  for (int i = 0; i < 200; ++i) {
    const dates::Date day = dates::add_days(dates::Date{2020, 2, 1}, i * 9);
    inv::add_dividend(db, family, quoted[static_cast<std::size_t>(i) % quoted.size()],
                      inv::DividendInput{inv::DividendKind::dividend, 1000 + i, day.to_string(), account, category});
  }
  db.exec_script("PRAGMA synchronous = FULL");
}

}  // namespace

int main(int argc, char** argv) {
  valmora::app::tune_allocator();
  namespace fs = std::filesystem;
  const auto options =
      valmora::bench::read_bench_options(argc, argv, "portfolio_bench", {"portfolio_bench.db", false, 11});
  if (!options) return 2;
  try {
    valmora::bench::ensure_bench_database(*options);
    valmora::db::Db db = valmora::db::Db::open(options->db);
    const std::string family = *db.query_one("SELECT id FROM families ORDER BY created_at LIMIT 1",
                                             [](const valmora::db::Row& r) { return r.text(0); });
    if (db.query_int("SELECT COUNT(*) FROM investments").value_or(0) == 0) {
      const auto start = Clock::now();
      add_portfolio(db, family);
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
    const std::vector<Case> cases = {
        {"list_investments (30)", "list_investments", json::object(), kFloorList},
        {"portfolio_returns", "portfolio_returns", {{"today", "2024-12-31"}}, kFloorSeries},
        {"portfolio_history, carteira inteira", "portfolio_history", {{"today", "2024-12-31"}}, kFloorSeries},
    };
    std::cout << fmt::format("{:<40} {:>12} {:>12} {:>8}\n", "comando", "comando ms", "piso SQL ms", "razão");
    for (const auto& c : cases) {
      std::vector<double> command_ms, floor_ms;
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
      const double cm = median(command_ms), fm = median(floor_ms);
      std::cout << fmt::format("{:<40} {:>12.2f} {:>12.2f} {:>7.2f}x\n", c.name, cm, fm, cm / fm);
    }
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
    std::cerr << "falhou: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
