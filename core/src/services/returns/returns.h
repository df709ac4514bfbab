#pragma once
// How the family's investments performed: one dated value series per investment, rebuilt from
// the stored value points, the movement log, the dividends, the index accrual and the closing of
// archived investments; over a window, a chain-linked time-weighted return (modified Dietz per
// piece, pieces cut at every value date), and the period records set against the CDI and IPCA.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"
#include "core/src/services/investments/benchmarks.h"

namespace valmora::services::returns {

using Dated = std::pair<dates::Date, std::int64_t>;

struct InvestmentSeries {
  std::string id;
  std::string name;
  std::string type;                        // the stored type text
  std::vector<Dated> flows;                // money in (+) and out (−): movements, dividends, closing
  std::vector<Dated> movements;            // deposits (+) and redemptions (−) only, by date
  std::map<dates::Date, std::int64_t> values;  // value at the end of each day
};

// One series per investment of the family (archived ones included), by name byte by byte. The
// index accrual runs up to `accrual_date` (the computer's date) for active indexed investments
// and may store a missing index base; errors of the database and of the accrual pass through.
[[nodiscard]] std::vector<InvestmentSeries> compute_returns(db::Db& db, const std::string& family_id,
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
    std::map<dates::Date, std::int64_t>::const_iterator next;  // the first value after the last date asked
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
// cached series loaded once by the caller.
[[nodiscard]] std::optional<PeriodReturn> build_period_return(const investments::BenchmarkSeries& bench,
                                                              const std::string& key,
                                                              const std::vector<const InvestmentSeries*>& list,
                                                              dates::Date from, dates::Date to);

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
