/*
 * Builds the investment list with its valuation figures and totals. It loads the family's rows and
 * the dividend sums first. A first pass recomputes each active indexed investment from the index,
 * and when the result matches the stored value exactly, it moves that investment's index base to
 * the eve of its application. A second pass fills in each view: results with and without
 * dividends, the cached quote, the return against the CDI and the IPCA, and the index value when
 * it differs. The per-type totals and the grand total count active investments only.
 */
#include "core/src/services/investments/list.h"

#include <nlohmann/json.hpp>
#include <unordered_map>

#include "core/src/money/money.h"
#include "core/src/services/investments/accrual.h"
#include "core/src/services/investments/movements.h"
#include "core/src/services/returns/returns.h"
#include "core/src/text/text.h"
#include "core/src/text/json_depth.h"

namespace valmora::services::investments {
namespace {

constexpr auto kListRows =
    R"sql(SELECT id, name, institution, type, quantity_e8, average_price, invested_amount, current_value,
       application_date, responsible_user_id, active, indexer, indexer_percent_bp, accrued_until, quote_symbol,
       quote_updated_at
FROM investments WHERE family_id = ?1 ORDER BY active DESC, name COLLATE NOCASE, id)sql";

// Pending and confirmed entries count; investment ids are unique across families.
constexpr auto kDividendSums = R"sql(SELECT d.investment_id, SUM(t.amount)
FROM investment_dividends d JOIN transactions t ON t.id = d.transaction_id
WHERE t.status <> 'cancelled'
GROUP BY d.investment_id)sql";

// There is no family filter here; the caller has already loaded this id from the family's rows.
constexpr auto kApplicationDate = R"sql(SELECT application_date FROM investments WHERE id = ?1)sql";

// The NOT clause, using null-safe IS comparisons, skips the write when the base is already there,
// so repeated list loads write nothing.
constexpr auto kMoveBaseToApplication = R"sql(UPDATE investments
SET value_base = ?2, value_base_through = ?3, value_base_log_id = 0
WHERE id = ?1 AND NOT (value_base IS ?2 AND value_base_through IS ?3 AND value_base_log_id IS 0))sql";

constexpr auto kCachedQuote = R"sql(SELECT payload, fetched_at FROM online_cache WHERE key = ?1)sql";

// This order fixes the order of by_type.
constexpr InvestmentType kTypeOrder[] = {
    InvestmentType::treasury, InvestmentType::cdb,   InvestmentType::lci_lca, InvestmentType::stock,
    InvestmentType::reit,     InvestmentType::etf,   InvestmentType::fund,    InvestmentType::crypto,
    InvestmentType::pension,  InvestmentType::other,
};

// Only integers that fit int64 pass. Floats, strings and unsigned values above INT64_MAX (for
// example 9223372036854775808) yield nothing.
std::optional<std::int64_t> json_int64(const nlohmann::json& v) {
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
    return static_cast<std::int64_t>(v.get<std::uint64_t>());
  }
  return std::nullopt;
}

// Moves the base back to the eve of the application when the index reproduces the stored value.
void move_base_to_application(db::Db& db, const std::string& family_id, const std::string& id) {
  std::optional<std::string> text;
  db.query(kApplicationDate, [&](const db::Row& r) { text = r.opt_text(0); }, id);
  const auto applied_on = text ? dates::Date::parse(*text) : std::nullopt;
  // The eve of an application on kMinDate would fall before kMinDate, so that case and an
  // unreadable date are left alone.
  if (!applied_on || *applied_on <= dates::kMinDate) return;
  const std::int64_t start = invested_at_application(db, family_id, id);
  db.exec(kMoveBaseToApplication, id, start, dates::add_days(*applied_on, -1).to_string());
}

// Counts only active rows, optionally of one type, and the count is written only when the pointer
// is non-null.
InvestmentTotals totals_of(const std::vector<InvestmentView>& rows, std::optional<InvestmentType> type,
                           std::int64_t* count) {
  money::MoneySum invested, current;
  std::int64_t n = 0;
  for (const auto& v : rows) {
    if (!v.stored.active || (type && v.stored.type != *type)) continue;
    invested.add(v.stored.invested_amount);
    current.add(v.stored.current_value);
    ++n;
  }
  if (count) *count = n;
  return investment_totals(invested.total(), current.total());
}

}  // namespace

InvestmentTotals investment_totals(std::int64_t invested, std::int64_t current) {
  InvestmentTotals t;
  t.invested = invested;
  t.current = current;
  // For example, invested 100000 and current 112500 give a result of 12500 and 1250 bp; a
  // difference that overflows int64 throws instead.
  if (__builtin_sub_overflow(current, invested, &t.result)) throw invalid_input(money::kSumOverflowMessage);
  t.result_percent_bp = money::ratio_bp(t.result, invested);
  return t;
}

std::optional<Quote> cached_quote(db::Db& db, const std::string& symbol) {
  // Trimming and upper-casing make " abc " and "ABC" share one cache row.
  const std::string key = "cotacao:" + text::to_upper(text::trim(symbol));
  struct Row {
    std::string payload;
    std::string fetched_at;
  };
  const auto row = db.query_one(kCachedQuote, [](const db::Row& r) { return Row{r.text(0), r.text(1)}; }, key);
  if (!row) return std::nullopt;
  const auto parsed = text::parse_stored_json(row->payload);
  if (!parsed.is_object()) return std::nullopt;
  const auto price = parsed.find("price");
  if (price == parsed.end()) return std::nullopt;
  Quote q;
  const auto p = json_int64(*price);
  if (!p) return std::nullopt;
  q.price = *p;
  // An absent or null changeBp leaves change_bp unset, but a present non-integer value discards
  // the whole quote.
  if (const auto change = parsed.find("changeBp"); change != parsed.end() && !change->is_null()) {
    q.change_bp = json_int64(*change);
    if (!q.change_bp) return std::nullopt;
  }
  q.fetched_at = row->fetched_at;
  return q;
}

InvestmentList load_investment_list(db::Db& db, const std::string& family_id, dates::Date today) {
  InvestmentList list;
  db.query(
      kListRows,
      [&](const db::Row& r) {
        InvestmentView v;
        v.stored = read_investment_row(r);
        list.investments.push_back(std::move(v));
      },
      family_id);

  std::unordered_map<std::string, std::int64_t> dividends;
  // The sums cover every family; only the ids of this family's rows are looked up later.
  db.query(kDividendSums, [&](const db::Row& r) { dividends[r.text(0)] = r.int64(1); });

  // First pass: the value the index gives each active indexed investment.
  std::unordered_map<std::string, std::int64_t> recomputed;
  for (const auto& v : list.investments) {
    const auto& inv = v.stored;
    if (!inv.active || !inv.indexer) continue;
    const auto value = recompute_value_from_index(db, family_id, inv.id, today);
    if (!value) continue;
    // The base moves only on an exact match; a recomputed value that differs is kept for
    // index_value.
    if (*value == inv.current_value) move_base_to_application(db, family_id, inv.id);
    recomputed[inv.id] = *value;
  }

  // series_of holds pointers into *kept, so kept must outlive the loop below.
  const auto kept = returns::shared_returns(db, family_id, today);
  const auto& series = *kept;
  const auto bench = load_benchmark_series(db);
  std::unordered_map<std::string, const returns::InvestmentSeries*> series_of;
  for (const auto& s : series) series_of[s.id] = &s;

  for (auto& v : list.investments) {
    const auto& inv = v.stored;
    const auto plain = investment_totals(inv.invested_amount, inv.current_value);
    v.result = plain.result;
    v.result_percent_bp = plain.result_percent_bp;
    if (const auto it = dividends.find(inv.id); it != dividends.end()) v.dividends_total = it->second;
    // Dividends are added to the current value before the result is taken, so 112500 plus 5000 in
    // dividends against 100000 invested gives 17500.
    const auto with = investment_totals(inv.invested_amount, money::add_money(inv.current_value, v.dividends_total));
    v.result_with_dividends = with.result;
    v.result_with_dividends_bp = with.result_percent_bp;
    if (inv.quote_symbol) v.quote = cached_quote(db, *inv.quote_symbol);

    const auto applied_on = inv.application_date ? dates::Date::parse(*inv.application_date) : std::nullopt;
    if (inv.active && applied_on) {
      std::optional<returns::ReturnMeasure> m;
      if (const auto it = series_of.find(inv.id); it != series_of.end()) {
        m = returns::period_return({it->second}, *applied_on, today);
      }
      // When a measured return exists, the benchmark starts where that measure starts; otherwise
      // it starts on the application date.
      const Benchmark bm = compute_benchmark(bench, m ? m->start : *applied_on, today);
      const bool counted = m && m->counted;
      if (counted || v.result_with_dividends_bp) {
        // A counted measure is preferred; otherwise the percentage with dividends is used, so 1250
        // bp becomes a rate of 0.125.
        const double r = counted ? m->rate : static_cast<double>(*v.result_with_dividends_bp) / 10000.0;
        const std::int64_t return_bp = to_bp(r * 10000.0);
        if (bm.cdi_product) {
          // cdi_product is a growth factor scaled by 10^12, so 1100000000000 gives 0.1, and a rate
          // of 0.125 becomes 12500 bp (125% of the CDI).
          const double cdi = static_cast<double>(*bm.cdi_product - 1000000000000) / 1e12;
          // Zero or negative CDI growth leaves percent_of_cdi_bp unset rather than dividing by it.
          if (cdi > 0) v.percent_of_cdi_bp = to_bp(r / cdi * 10000.0);
        }
        if (bm.ipca_bp) v.real_gain_bp = returns::real_gain_bp(return_bp, *bm.ipca_bp);
      }
      if (bm.cdi_bp || bm.ipca_bp) v.benchmark = bm;
    }
    if (inv.active && inv.indexer) {
      if (const auto it = recomputed.find(inv.id); it != recomputed.end() && it->second != inv.current_value) {
        // index_value is set only when the index disagrees with the stored value.
        v.index_value = it->second;
      }
    }
  }

  for (const auto type : kTypeOrder) {
    std::int64_t count = 0;
    const auto totals = totals_of(list.investments, type, &count);
    // Types with no active investment are left out of by_type.
    if (count > 0) list.by_type.push_back(TypeTotals{type, count, totals});
  }
  list.total = totals_of(list.investments, std::nullopt, nullptr);
  return list;
}

}  // namespace valmora::services::investments
