#include "core/src/services/returns/history.h"

#include <algorithm>
#include <limits>
#include <set>

#include "core/src/error/app_error.h"
#include "core/src/money/money.h"
#include "core/src/services/investments/benchmarks.h"

namespace valmora::services::returns {

PortfolioHistory portfolio_history(db::Db& db, const std::string& family_id,
                                   const std::optional<std::string>& investment_id,
                                   const std::optional<std::string>& from, dates::Date today,
                                   dates::Date accrual_date) {
  const auto series = compute_returns(db, family_id, accrual_date);
  std::vector<const InvestmentSeries*> selected;
  for (const auto& s : series) {
    if (!investment_id || s.id == *investment_id) selected.push_back(&s);
  }
  if (investment_id && selected.empty()) throw not_found("investimento");

  std::optional<dates::Date> start;
  for (const auto* s : selected) {
    const auto f = first_value_date(*s);
    if (f && (!start || *f < *start)) start = f;
  }
  PortfolioHistory out;
  if (!start) return out;
  if (const auto wanted = from ? dates::Date::parse(*from) : std::nullopt; wanted && *wanted > *start) start = wanted;

  std::set<dates::Date> days;
  const auto in_range = [&](dates::Date d) { return d >= *start && d <= today; };
  for (const auto* s : selected) {
    const auto f = first_value_date(*s);
    for (const auto& [date, value] : s->values) {
      if (in_range(date)) days.insert(date);
    }
    for (const auto& [date, amount] : s->movements) {
      if (in_range(date) && f && date > *f) days.insert(date);
      // A point on the eve of every deposit and redemption.
      if (const auto eve = dates::add_days(date, -1); in_range(eve)) days.insert(eve);
    }
    if (f) {
      if (const auto eve = dates::add_days(*f, -1); in_range(eve)) days.insert(eve);
    }
  }
  std::vector<dates::Date> list(days.begin(), days.end());
  if (list.empty() || list.front() > *start) {
    const bool valued = std::any_of(selected.begin(), selected.end(),
                                    [&](const InvestmentSeries* s) { return value_at(*s, *start).has_value(); });
    if (valued) list.insert(list.begin(), *start);
  }

  // The chain from the start serves every point: the return up to a date is the product of
  // the pieces that end by it.
  const auto chain = chain_from(selected, *start, today);
  std::int64_t invested = sum_values_at(selected, *start);
  std::optional<dates::Date> previous;
  AscendingValues values(selected);
  for (const dates::Date s : list) {
    std::int64_t index_bp = 10000;
    if (previous) {
      for (const auto* series_ptr : selected) {
        const auto f = first_value_date(*series_ptr);
        if (!f) continue;
        for (const auto& [date, amount] : series_ptr->flows) {
          if (date > *previous && date <= s && date > *f) invested = money::add_money(invested, amount);
        }
        if (*f > *previous && *f <= s) invested = money::add_money(invested, series_ptr->values.at(*f));
      }
      const auto last = std::upper_bound(chain.begin(), chain.end(), s,
                                         [](dates::Date d, const ChainPoint& c) { return d < c.date; });
      if (last != chain.begin() && std::prev(last)->counted) {
        const std::int64_t bp = investments::to_bp(std::prev(last)->rate * 10000.0);
        index_bp = bp > std::numeric_limits<std::int64_t>::max() - 10000 ? std::numeric_limits<std::int64_t>::max()
                                                                          : bp + 10000;
      }
    }
    out.points.push_back(HistoryPoint{s.to_string(), values.sum_at(s), invested, index_bp});
    previous = s;
  }
  out.period = build_period_return(investments::load_benchmark_series(db), "custom", selected, *start, today);
  return out;
}

}  // namespace valmora::services::returns
