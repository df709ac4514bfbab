#pragma once
// How the family's investments performed: one dated value series per investment, rebuilt from
// the stored value points, the movement log, the dividends, the index accrual and the closing of
// archived investments; over a window, a chain-linked time-weighted return (modified Dietz per
// piece, pieces cut at every value date), and the period records set against the CDI and IPCA.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"
#include "core/src/services/investments/benchmarks.h"

namespace valmora::services::returns {

using Dated = std::pair<dates::Date, std::int64_t>;

// Values by date, one per date, in date order: a sorted vector with the lookups of a map, since
// the series are built in date order and then walked and searched many times.
class DatedValues {
 public:
  using const_iterator = std::vector<Dated>::const_iterator;
  using iterator = std::vector<Dated>::iterator;

  DatedValues() = default;
  DatedValues(std::initializer_list<Dated> points) {
    for (const auto& [date, value] : points) set(date, value);
  }

  [[nodiscard]] bool empty() const { return points_.empty(); }
  [[nodiscard]] std::size_t size() const { return points_.size(); }
  [[nodiscard]] const_iterator begin() const { return points_.begin(); }
  [[nodiscard]] const_iterator end() const { return points_.end(); }
  [[nodiscard]] iterator begin() { return points_.begin(); }
  [[nodiscard]] iterator end() { return points_.end(); }
  [[nodiscard]] const Dated& back() const { return points_.back(); }

  // The first point dated on or after `date`, and after it.
  [[nodiscard]] const_iterator lower_bound(dates::Date date) const {
    return std::lower_bound(points_.begin(), points_.end(), date,
                            [](const Dated& p, dates::Date d) { return p.first < d; });
  }
  [[nodiscard]] const_iterator upper_bound(dates::Date date) const {
    return std::upper_bound(points_.begin(), points_.end(), date,
                            [](dates::Date d, const Dated& p) { return d < p.first; });
  }
  // The value dated `date`; std::out_of_range when there is none.
  [[nodiscard]] std::int64_t at(dates::Date date) const {
    const auto it = lower_bound(date);
    if (it == points_.end() || it->first != date) throw std::out_of_range("DatedValues::at");
    return it->second;
  }
  // Sets the value of `date`, replacing the one it had; quickest for a date after every other.
  void set(dates::Date date, std::int64_t value) {
    if (points_.empty() || points_.back().first < date) {
      points_.emplace_back(date, value);
      return;
    }
    const auto it = std::lower_bound(points_.begin(), points_.end(), date,
                                     [](const Dated& p, dates::Date d) { return p.first < d; });
    if (it != points_.end() && it->first == date) {
      it->second = value;
    } else {
      points_.insert(it, Dated{date, value});
    }
  }
  template <class Predicate>
  void erase_if(Predicate&& drop) {
    std::erase_if(points_, std::forward<Predicate>(drop));
  }
  void reserve(std::size_t n) { points_.reserve(n); }

  friend bool operator==(const DatedValues&, const DatedValues&) = default;

 private:
  std::vector<Dated> points_;
};

struct InvestmentSeries {
  std::string id;
  std::string name;
  std::string type;                        // the stored type text
  std::vector<Dated> flows;                // money in (+) and out (−): movements, dividends, closing
  std::vector<Dated> movements;            // deposits (+) and redemptions (−) only, by date
  DatedValues values;                      // value at the end of each day
};

// One series per investment of the family (archived ones included), by name byte by byte. The
// index accrual runs up to `accrual_date` (the computer's date) for active indexed investments
// and may store a missing index base; errors of the database and of the accrual pass through.
[[nodiscard]] std::vector<InvestmentSeries> compute_returns(db::Db& db, const std::string& family_id,
                                                            dates::Date accrual_date);

// compute_returns for the readers that only read the series (the listing, the returns and the
// history, which a page asks for one after another): the series computed last are given again
// when nothing they were read from may have changed — the same connection (Db::generation), family
// and accrual date, no row changed through the connection and no commit by another since — and
// are computed anew otherwise. Inside a transaction they are always computed anew; they are
// kept only when the computation itself changed nothing.
[[nodiscard]] std::shared_ptr<const std::vector<InvestmentSeries>> shared_returns(db::Db& db,
                                                                                  const std::string& family_id,
                                                                                  dates::Date accrual_date);

[[nodiscard]] std::optional<dates::Date> first_value_date(const InvestmentSeries& series);

// The last value on or before `date` plus the movements after it up to `date` (0 below 1);
// nothing when the series has no value on or before `date`. Expects `movements` in date order,
// as compute_returns leaves them.
[[nodiscard]] std::optional<std::int64_t> value_at(const InvestmentSeries& series, dates::Date date);

// The sum of value_at over the series that have one (0 when none has).
[[nodiscard]] std::int64_t sum_values_at(const std::vector<const InvestmentSeries*>& list, dates::Date date);

// sum_values_at for dates asked in ascending order (each no earlier than the one before): each
// series is walked once along its values instead of searched again at every date.
class AscendingValues {
 public:
  explicit AscendingValues(const std::vector<const InvestmentSeries*>& list);
  [[nodiscard]] std::int64_t sum_at(dates::Date date);

 private:
  struct Cursor {
    const InvestmentSeries* series;
    DatedValues::const_iterator next;  // the first value after the last date asked
  };
  std::vector<Cursor> cursors_;
  bool started_ = false;
};

struct ReturnMeasure {
  std::int64_t start_value = 0;
  std::int64_t end_value = 0;
  std::int64_t net_flows = 0;
  dates::Date start;
  dates::Date end;
  bool counted = false;  // at least one piece had a positive base
  double rate = 0;       // chain-linked return, a fraction
};

// The window from the latest value date on or before `from` (or the earliest one) to the latest
// value date on or before `to`; nothing without value dates or when the window is reversed.
[[nodiscard]] std::optional<ReturnMeasure> period_return(const std::vector<const InvestmentSeries*>& list,
                                                         dates::Date from, dates::Date to);

// The cumulative chain from `from`: for each value date h of the window after its start, the
// return from the start up to h and whether any piece up to h counted. One pass over the
// pieces serves every date (period_return of the same window ending at h gives the same rate).
struct ChainPoint {
  dates::Date date;
  double rate = 0;
  bool counted = false;
};
[[nodiscard]] std::vector<ChainPoint> chain_from(const std::vector<const InvestmentSeries*>& list, dates::Date from,
                                                 dates::Date to);

struct PeriodReturn {
  std::string key;
  std::string from;
  std::string to;
  std::int64_t start_value = 0;
  std::int64_t end_value = 0;
  std::int64_t net_flows = 0;
  std::int64_t gain = 0;
  std::optional<std::int64_t> return_bp;
  std::optional<std::int64_t> cdi_bp;
  std::optional<std::int64_t> ipca_bp;
  std::optional<std::int64_t> percent_of_cdi_bp;
  std::optional<std::int64_t> real_gain_bp;
};

// The period record of period_return with the benchmark of its real start and end, from the
// cached series loaded once by the caller. With `chain`, also what chain_from(list, from, to)
// answers, from the same pass over the window.
[[nodiscard]] std::optional<PeriodReturn> build_period_return(const investments::BenchmarkSeries& bench,
                                                              const std::string& key,
                                                              const std::vector<const InvestmentSeries*>& list,
                                                              dates::Date from, dates::Date to,
                                                              std::vector<ChainPoint>* chain = nullptr);

// ((return_bp × 10000 + 10^8) ÷ (ipca_bp + 10000)) − 10000, truncated; 0 when ipca_bp < −9999.
[[nodiscard]] std::int64_t real_gain_bp(std::int64_t return_bp, std::int64_t ipca_bp);

struct PeriodReturnGroup {
  std::string id;
  std::string name;
  std::vector<PeriodReturn> periods;
};

// "month", "year", "12m" and, when `since` is given, "all", each up to `today`; periods without
// data are left out.
[[nodiscard]] PeriodReturnGroup portfolio_periods(const investments::BenchmarkSeries& bench, const std::string& id, const std::string& name,
                                                  const std::vector<const InvestmentSeries*>& list, dates::Date today,
                                                  std::optional<dates::Date> since);

struct PortfolioReturns {
  PeriodReturnGroup portfolio;
  std::vector<PeriodReturnGroup> by_type;
  std::vector<PeriodReturnGroup> by_investment;
  std::optional<std::string> since;
};

// The whole portfolio, each type and each investment with a value point, up to `today`.
[[nodiscard]] PortfolioReturns portfolio_returns(db::Db& db, const std::string& family_id, dates::Date today,
                                                 dates::Date accrual_date);

}  // namespace valmora::services::returns
