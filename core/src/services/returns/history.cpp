/*
 * Builds the dated points of one investment's or the whole family's value history from the series
 * that shared_returns keeps. The start is the earliest first value of the chosen series, moved to
 * `from` when that is later; the dates are the value dates up to `today`, the movements after a
 * first value and the eve of each movement and of each first value. build_period_return gives the
 * period and the chain of accumulated returns that sets each point's index, while cursors over
 * each series' flows add up the money put in between consecutive points.
 */
#include "core/src/services/returns/history.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "core/src/error/app_error.h"
#include "core/src/money/money.h"
#include "core/src/services/investments/benchmarks.h"

namespace valmora::services::returns {

PortfolioHistory portfolio_history(db::Db& db, const std::string& family_id,
                                   const std::optional<std::string>& investment_id,
                                   const std::optional<std::string>& from, dates::Date today,
                                   dates::Date accrual_date) {
  // Kept alive for the whole call, since `selected` points into the vector it owns.
  const auto kept = shared_returns(db, family_id, accrual_date);
  const auto& series = *kept;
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
  // A text that does not parse gives no date, and an earlier date never moves the start back.
  if (const auto wanted = from ? dates::Date::parse(*from) : std::nullopt; wanted && *wanted > *start) start = wanted;

  std::vector<dates::Date> list;
  const auto in_range = [&](dates::Date d) { return d >= *start && d <= today; };
  for (const auto* s : selected) {
    const auto f = first_value_date(*s);
    for (auto it = s->values.lower_bound(*start); it != s->values.end() && it->first <= today; ++it) {
      list.push_back(it->first);
    }
    for (const auto& [date, amount] : s->movements) {
      if (in_range(date) && f && date > *f) list.push_back(date);
      // A point on the eve of every deposit and redemption.
      if (const auto eve = dates::add_days(date, -1); in_range(eve)) list.push_back(eve);
    }
    if (f) {
      if (const auto eve = dates::add_days(*f, -1); in_range(eve)) list.push_back(eve);
    }
  }
  // Marked day by day (in order and once each) rather than sorted: the series share most dates.
  if (!list.empty()) {
    const std::int64_t first_day = std::min_element(list.begin(), list.end())->to_days();
    const std::int64_t last_day = std::max_element(list.begin(), list.end())->to_days();
    // One slot per day of the span: dates from 2025-01-01 to 2025-03-01 take 60 slots.
    std::vector<bool> marked(static_cast<std::size_t>(last_day - first_day) + 1, false);
    for (const dates::Date d : list) marked[static_cast<std::size_t>(d.to_days() - first_day)] = true;
    list.clear();
    for (std::size_t day = 0; day < marked.size(); ++day) {
      if (marked[day]) list.push_back(dates::Date::from_days(first_day + static_cast<std::int64_t>(day)));
    }
  }
  // The start becomes the first point when it is not already the first date, but only if some
  // series has a value that day.
  if (list.empty() || list.front() > *start) {
    const bool valued = std::any_of(selected.begin(), selected.end(),
                                    [&](const InvestmentSeries* s) { return value_at(*s, *start).has_value(); });
    if (valued) list.insert(list.begin(), *start);
  }

  // The chain from the start serves every point: the return up to a date is the product of
  // the pieces that end by it.
  std::vector<ChainPoint> chain;
  out.period = build_period_return(investments::load_benchmark_series(db), "custom", selected, *start, today, &chain);
  // The money put in between two points: each series' flows are walked once in date order, and
  // the flows of one step are added in the order the series holds them.
  struct FlowCursor {
    const InvestmentSeries* series;
    std::optional<dates::Date> first;
    std::vector<std::size_t> by_date;  // indexes into the series' flows
    std::size_t next = 0;
  };
  std::vector<FlowCursor> cursors;
  cursors.reserve(selected.size());
  for (const auto* series_ptr : selected) {
    FlowCursor c{series_ptr, first_value_date(*series_ptr), std::vector<std::size_t>(series_ptr->flows.size()), 0};
    std::iota(c.by_date.begin(), c.by_date.end(), std::size_t{0});
    std::stable_sort(c.by_date.begin(), c.by_date.end(), [&](std::size_t a, std::size_t b) {
      return series_ptr->flows[a].first < series_ptr->flows[b].first;
    });
    cursors.push_back(std::move(c));
  }
  std::vector<std::size_t> due;
  // The money on hand at the start counts as put in; flows on or before the first point are
  // skipped by the walk.
  std::int64_t invested = sum_values_at(selected, *start);
  std::optional<dates::Date> previous;
  AscendingValues values(selected);
  for (const dates::Date s : list) {
    std::int64_t index_bp = 10000;
    if (previous) {
      for (auto& c : cursors) {
        if (!c.first) continue;
        const auto& flows = c.series->flows;
        while (c.next < c.by_date.size() && flows[c.by_date[c.next]].first <= *previous) ++c.next;
        due.clear();
        for (; c.next < c.by_date.size() && flows[c.by_date[c.next]].first <= s; ++c.next) {
          if (flows[c.by_date[c.next]].first > *c.first) due.push_back(c.by_date[c.next]);
        }
        // Back to the series' own order before adding.
        std::sort(due.begin(), due.end());
        for (const std::size_t i : due) invested = money::add_money(invested, flows[i].second);
        // A series whose first value falls in this step enters with that value; its flows up to
        // that date were left out above.
        if (*c.first > *previous && *c.first <= s) invested = money::add_money(invested, c.series->values.at(*c.first));
      }
      const auto last = std::upper_bound(chain.begin(), chain.end(), s,
                                         [](dates::Date d, const ChainPoint& c) { return d < c.date; });
      // Before any counted piece the index stays at 10000; a chain rate of 0.05 is 500 bp, an
      // index of 10500.
      if (last != chain.begin() && std::prev(last)->counted) {
        const std::int64_t bp = investments::to_bp(std::prev(last)->rate * 10000.0);
        index_bp = bp > std::numeric_limits<std::int64_t>::max() - 10000 ? std::numeric_limits<std::int64_t>::max()
                                                                          : bp + 10000;
      }
    }
    // The first point never reads the chain or the flows, so its index is 10000.
    out.points.push_back(HistoryPoint{s.to_string(), values.sum_at(s), invested, index_bp});
    previous = s;
  }
  return out;
}

}  // namespace valmora::services::returns
