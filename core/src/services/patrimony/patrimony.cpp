/*
 * Computes the family's current net worth from accounts, investments, assets, liabilities and card
 * debt. It keeps one snapshot per month and returns up to 24 months of history, each month's net
 * also given in today's money through the cached IPCA series. get_patrimony writes the current
 * month's snapshot before reading the history, so the newest month holds the figures just
 * computed. On a connection that refuses writes, the same history is patched in memory instead.
 */
#include "core/src/services/patrimony/patrimony.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "core/src/dates/dates.h"
#include "core/src/db/write_refusal.h"
#include "core/src/money/money.h"
#include "core/src/services/accounts/accounts.h"
#include "core/src/services/cards/summaries.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/online/cache.h"

namespace valmora::services::patrimony {
namespace {

using i128 = __int128;

constexpr auto kActiveInvestments = "SELECT current_value FROM investments WHERE family_id = ?1 AND active = 1";
constexpr auto kActiveAssets = "SELECT current_value FROM assets WHERE family_id = ?1 AND active = 1";
constexpr auto kActiveLiabilities = "SELECT current_balance FROM liabilities WHERE family_id = ?1 AND active = 1";

constexpr auto kUpsertSnapshot = R"sql(
INSERT INTO patrimony_snapshots (family_id, month, accounts, investments, assets, liabilities, cards, net)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)
ON CONFLICT (family_id, month) DO UPDATE SET
  accounts = excluded.accounts, investments = excluded.investments, assets = excluded.assets,
  liabilities = excluded.liabilities, cards = excluded.cards, net = excluded.net,
  updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))sql";

// DESC with LIMIT keeps the 24 newest months up to this one; they are reversed to oldest first
// later. Zero-padded "YYYY-MM" keys compare correctly as text.
constexpr auto kHistory = R"sql(
SELECT month, accounts, investments, assets, liabilities, cards FROM patrimony_snapshots
WHERE family_id = ?1 AND month <= ?2 ORDER BY month DESC LIMIT 24)sql";
constexpr std::size_t kHistoryMonths = 24;

// The local day a stored month's snapshot was last written.
constexpr auto kSnapshotDay = R"sql(
SELECT date(updated_at, 'localtime') FROM patrimony_snapshots WHERE family_id = ?1 AND month = ?2)sql";

constexpr i128 kOne = 1'000'000'000'000;  // 1.0 with twelve decimals
constexpr i128 kHalf = 500'000'000'000;

// Floor of a ÷ b for b > 0.
i128 floor_div(i128 a, i128 b) {
  i128 q = a / b;
  // Division truncates toward zero, so a negative quotient with a remainder is stepped down one:
  // -7 ÷ 2 gives -3, corrected to -4.
  if (a % b != 0 && a < 0) --q;
  return q;
}

// floor((a × b + half) ÷ one), or nothing when the product leaves 128 bits.
std::optional<i128> scaled_product(i128 a, i128 b) {
  i128 product = 0;
  // Adding half before the floor rounds to nearest, ties upward.
  if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, kHalf, &product)) {
    return std::nullopt;
  }
  // For example, 1.5 × 2 in twelve decimals: 1.5e12 × 2e12 = 3e24, plus 5e11, divided by 1e12,
  // gives 3e12, that is 3.0.
  return floor_div(product, kOne);
}

std::int64_t checked_sum(db::Db& db, const char* sql, const std::string& family) {
  std::vector<std::int64_t> values;
  db.query(sql, [&](const db::Row& row) { values.push_back(row.int64(0)); }, family);
  return money::sum_money(values);
}

// A part of a stored month key; a text that is not a number counts as 0.
long long number_or_zero(std::string_view text) {
  long long n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // Text that is not wholly a number, such as "12a", counts as 0.
  if (ec != std::errc() || end != text.data() + text.size()) return 0;
  return n;
}

// The month key after `month` ("2023-12" → "2024-01").
std::string month_after(std::string_view month) {
  const auto dash = month.find('-');
  long long year = number_or_zero(month.substr(0, dash));
  // Without a dash the month reads as 0 and steps to 1, so "2023" gives "2023-01".
  long long m = dash == std::string_view::npos ? 0 : number_or_zero(month.substr(dash + 1));
  if (m == 12) {
    ++year;
    m = 1;
  } else {
    ++m;
  }
  char out[48];
  std::snprintf(out, sizeof out, "%04lld-%02lld", year, m);
  return out;
}

std::optional<std::int64_t> net_in_todays_money(const online::RateMap& ipca, const std::string& month,
                                                std::int64_t net) {
  if (ipca.empty()) return std::nullopt;
  const std::string first = dates::YearMonth::of(ipca.begin()->first).to_key();
  // The series must start no later than the month after the snapshot's, or the inflation in
  // between is unknown. For "2024-05", a series starting in 2024-06 works, but one starting in
  // 2024-07 gives nothing.
  if (first > month && first != month_after(month)) return std::nullopt;
  i128 factor = kOne;
  for (const auto& [date, rate] : ipca) {
    // Points in the snapshot month or earlier are skipped; each later point compounds into the
    // factor.
    if (dates::YearMonth::of(date).to_key() <= month) continue;
    // The rate is percent × 10^6, so × 10^4 puts it in the twelve-decimal scale: 0.56% is 560000,
    // giving 5.6e9 and a factor of 1.0056.
    const auto next = scaled_product(factor, kOne + static_cast<i128>(rate) * 10'000);
    if (!next) return std::nullopt;
    factor = *next;
  }
  // With that factor, a net of 100000 becomes 100560.
  const auto today = scaled_product(net, factor);
  if (!today || *today > INT64_MAX || *today < INT64_MIN) return std::nullopt;
  return static_cast<std::int64_t>(*today);
}

}  // namespace

std::string snapshot_day(db::Db& db, const std::string& family_id, const std::string& month) {
  const auto key = dates::YearMonth::parse(month);
  // A month key that does not parse is returned unchanged.
  if (!key) return month;
  const auto written = db.query_one(
      kSnapshotDay, [](const db::Row& row) { return row.is_null(0) ? std::string() : row.text(0); }, family_id,
      month);
  const auto day = written ? dates::Date::parse(*written) : std::nullopt;
  // A month rewritten later from an earlier date (or a stamp that cannot be read) is taken as of
  // its last day, one written before it began as of its first.
  if (!day || *day > key->last_day()) return key->last_day().to_string();
  // A month written before it began counts from its first day: "2024-05" written on 2024-04-30
  // gives "2024-05-01".
  if (*day < key->first_day()) return key->first_day().to_string();
  return day->to_string();
}

NetWorthParts net_worth_parts(std::int64_t accounts, std::int64_t investments, std::int64_t assets,
                              std::int64_t liabilities, std::int64_t cards) {
  NetWorthParts p{accounts, investments, assets, liabilities, cards};
  p.total_assets = money::sum_money(accounts, investments, assets);
  p.total_liabilities = money::sum_money(liabilities, cards);
  // INT64_MIN has no positive counterpart, so it is refused before being negated.
  if (p.total_liabilities == INT64_MIN) throw invalid_input(money::kSumOverflowMessage);
  p.net = money::sum_money(p.total_assets, -p.total_liabilities);
  return p;
}

PatrimonySnapshot read_snapshot_row(const db::Row& row) {
  // Column order follows the history query: month, then the five parts.
  return {row.text(0), row.int64(1), row.int64(2), row.int64(3), row.int64(4), row.int64(5)};
}

PatrimonyMonth patrimony_month(db::Db& db, const PatrimonySnapshot& s) {
  PatrimonyMonth m;
  m.month = s.month;
  m.parts = net_worth_parts(s.accounts, s.investments, s.assets, s.liabilities, s.cards);
  // Loaded once per month. The cache reuses its parsed map while the stored text is unchanged, so
  // repeated loads do not parse again.
  const online::RateMap ipca = online::load_cached_series(db, online::RateSeries::ipca);
  m.net_today = net_in_todays_money(ipca, s.month, m.parts.net);
  return m;
}

NetWorthParts current_net_worth(db::Db& db, const std::string& family_id) {
  return net_worth_parts(accounts::load_account_list(db).active_total, checked_sum(db, kActiveInvestments, family_id),
                         checked_sum(db, kActiveAssets, family_id), checked_sum(db, kActiveLiabilities, family_id),
                         cards::family_card_debt(db));
}

Patrimony get_patrimony(db::Db& db, std::string_view today) {
  // Requires exactly "YYYY-MM-DD" and a real date; its first seven characters form the month key.
  if (today.size() != 10 || !dates::Date::parse(today)) throw invalid_input("data de hoje inválida");
  const std::string month(today.substr(0, 7));
  const std::string family = current_family_id(db);

  Patrimony out;
  out.current = current_net_worth(db, family);
  const NetWorthParts& c = out.current;
  // A connection that refuses writes (its data folder has moved) answers the same without keeping
  // the month's picture.
  const bool keep = !db::write_refusal(db);
  // No kept balance or investment series is read from the snapshots: they stay valid through it.
  if (keep) {
    // The upsert replaces this month's row on every call, so the month keeps only its latest
    // figures.
    db.exec_uncounted(kUpsertSnapshot, family, month, c.accounts, c.investments, c.assets, c.liabilities, c.cards,
                      c.net);
  }

  std::vector<PatrimonySnapshot> rows;
  // Read after the upsert, so the current month's row is part of the history.
  db.query(kHistory, [&](const db::Row& row) { rows.push_back(read_snapshot_row(row)); }, family, month);
  if (!keep) {
    const PatrimonySnapshot now{month, c.accounts, c.investments, c.assets, c.liabilities, c.cards};
    // Without a write, the stored current month is replaced in memory, or the month is put in
    // front. The list is then trimmed to 24 to match the query's limit.
    if (!rows.empty() && rows.front().month == month) {
      rows.front() = now;
    } else {
      rows.insert(rows.begin(), now);
      if (rows.size() > kHistoryMonths) rows.pop_back();
    }
  }
  // Reversed from newest first to oldest first.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) out.history.push_back(patrimony_month(db, *it));
  if (out.history.size() >= 2) {
    const std::int64_t before = out.history[out.history.size() - 2].parts.net;
    // The previous net is guarded against INT64_MIN before being negated.
    if (before == INT64_MIN) throw invalid_input(money::kSumOverflowMessage);
    out.change_from_previous = money::sum_money(out.history.back().parts.net, -before);
    // Dated by the day the previous month's snapshot was last written, clamped into that month.
    out.change_since = snapshot_day(db, family, out.history[out.history.size() - 2].month);
  }
  return out;
}

}  // namespace valmora::services::patrimony
