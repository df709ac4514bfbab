// The portfolio added to the ten-year database by the portfolio and pages benchmarks.
#include "bench/portfolio_generator.h"

#include <random>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/src/dates/clock.h"
#include "core/src/services/investments/accrual.h"
#include "core/src/services/investments/deposits.h"
#include "core/src/services/investments/dividends.h"
#include "core/src/services/investments/editing.h"
#include "core/src/services/online/cache.h"

namespace valmora::bench {
namespace {

namespace inv = valmora::services::investments;
namespace dates = valmora::dates;
using json = nlohmann::json;

// Reads the first column of the first row as text. The result is dereferenced without a check, so
// the statement must find a row.
std::string text_of(valmora::db::Db& db, std::string_view sql, const std::string& family) {
  return *db.query_one(sql, [](const valmora::db::Row& r) { return r.text(0); }, family);
}

}  // namespace

// The rng is seeded with 7 and drawn in a fixed order, rates first and then prices, so the same
// calls yield the same values on every run.
void add_portfolio(valmora::db::Db& db, const std::string& family) {
  std::mt19937_64 rng(7);
  const dates::Date first{2015, 1, 2};
  const dates::Date last{2024, 12, 31};
  // Ten years of daily CDI on business days, around 0,03% to 0,05% a day.
  valmora::services::online::RateMap cdi;
  json payload = json::object();
  for (dates::Date d = first; d <= last; d = dates::add_days(d, 1)) {
    if (!dates::is_business_day(d, {})) continue;
    // Each year adds 1500 to a base of 30000, plus up to 1999 of noise. So 2015 draws 30000 to
    // 31999 and 2024 draws 43500 to 45499; days that are not business days get no rate.
    const std::int64_t rate = 30000 + static_cast<std::int64_t>((d.year - 2015) * 1500 + rng() % 2000);
    cdi[d] = rate;
    payload[d.to_string()] = rate;
  }
  // Generation only: the services below commit one transaction each.
  db.exec_script("PRAGMA synchronous = OFF");
  // Turns the online_rates setting on, inserting or overwriting it, and stores the rates as one
  // JSON object keyed by date string under taxa:cdi.
  db.exec("INSERT INTO settings (key, value) VALUES ('online_rates', '1') "
          "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
  valmora::services::online::upsert_online_cache(db, "taxa:cdi", payload.dump());
  // The family's oldest account pays the movements of the first three CDI investments and receives
  // every dividend. The income category is the first active one by name.
  const std::string account = text_of(db, "SELECT id FROM accounts WHERE family_id = ?1 ORDER BY created_at LIMIT 1",
                                       family);
  const std::string category = text_of(
      db, "SELECT id FROM categories WHERE family_id = ?1 AND kind = 'income' AND active = 1 ORDER BY name LIMIT 1",
      family);

  // Daily value points of a series of (date, value), as daily refreshes leave them.
  const auto write_points = [&](const std::string& id, const std::vector<std::pair<dates::Date, std::int64_t>>& pts,
                                std::string_view source) {
    // Writes one transaction per investment. INSERT OR REPLACE lets a date that is already written
    // be overwritten instead of failing.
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
    // Applications are a week apart starting on 2015-01-05; for example, i = 9 gives 2015-01-02
    // plus 66 days, which is 2015-03-09.
    const dates::Date applied = dates::add_days(first, i * 7 + 3);
    in.application_date = applied.to_string();
    in.indexer = inv::Indexer::cdi;
    in.indexer_percent_bp = 10000 + i * 200;
    const std::string id = inv::create_investment(db, family, in, applied);
    // Makes one movement a month, from the month after the application through December 2024,
    // always on the 10th (the first day plus 9).
    for (dates::YearMonth m = dates::YearMonth::of(applied).plus_months(1); m <= dates::YearMonth{2024, 12};
         m = m.plus_months(1)) {
      const dates::Date day = dates::add_days(m.first_day(), 9);
      // December of even years redeems 300000 and every other month deposits 50000. Only i < 3
      // name the account; the rest move without one.
      const bool redeem = m.month == 12 && m.year % 2 == 0;
      inv::record_movement(db, family, id, redeem ? inv::MovementKind::redeem : inv::MovementKind::deposit,
                           inv::MovementInput{redeem ? 300000 : 50000, day.to_string(),
                                              i < 3 ? std::optional<std::string>(account) : std::nullopt, {}},
                           day);
    }
    // The daily value points of the accrual, as the daily refreshes would have left them.
    const auto accrual = inv::index_value_until(db, id, last);
    // When index_value_until gives no result, the investment keeps no value points.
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
    // Each business day moves the price by a factor from 0.98 to 1.02. The stored point is the
    // truncated price times 100, so the starting price of 3000 becomes 300000, equal to the
    // invested amount.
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
    // Hand-typed investments get only two points, in mid-2020 and mid-2022, written under the
    // source manual.
    write_points(id, {{dates::Date{2020, 6, 30}, 2100000}, {dates::Date{2022, 6, 30}, 2300000}}, "manual");
  }
  // Dividends fall every 9 days from 2020-02-01, the last one 1791 days later, with amounts from
  // 1000 to 1199. They rotate over the 12 quoted investments, so the first 8 get 17 each and the
  // other 4 get 16.
  for (int i = 0; i < 200; ++i) {
    const dates::Date day = dates::add_days(dates::Date{2020, 2, 1}, i * 9);
    inv::add_dividend(db, family, quoted[static_cast<std::size_t>(i) % quoted.size()],
                      inv::DividendInput{inv::DividendKind::dividend, 1000 + i, day.to_string(), account, category});
  }
  // Durability goes back to FULL once all rows are written.
  db.exec_script("PRAGMA synchronous = FULL");
}


}  // namespace valmora::bench
