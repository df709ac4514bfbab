#pragma once
// The investment list: every investment of the family with its valuation (results, dividends,
// the cached quote, the value the index gives, its own return against the CDI and the IPCA),
// the totals per type and for the whole portfolio. Rates and quotes come from the online cache.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"
#include "core/src/services/investments/benchmarks.h"
#include "core/src/services/investments/records.h"

namespace valmora::services::investments {

struct Quote {
  std::int64_t price = 0;  // centavos per unit
  std::optional<std::int64_t> change_bp;
  std::string fetched_at;  // the cache row's UTC stamp
};

struct InvestmentView {
  Investment stored;
  std::int64_t result = 0;
  std::optional<std::int64_t> result_percent_bp;
  std::optional<Quote> quote;
  std::int64_t dividends_total = 0;
  std::int64_t result_with_dividends = 0;
  std::optional<std::int64_t> result_with_dividends_bp;
  std::optional<Benchmark> benchmark;
  std::optional<std::int64_t> percent_of_cdi_bp;
  std::optional<std::int64_t> real_gain_bp;
  std::optional<std::int64_t> index_value;
};

struct InvestmentTotals {
  std::int64_t invested = 0;
  std::int64_t current = 0;
  std::int64_t result = 0;
  std::optional<std::int64_t> result_percent_bp;
};

struct TypeTotals {
  InvestmentType type = InvestmentType::other;
  std::int64_t count = 0;
  InvestmentTotals totals;
};

struct InvestmentList {
  std::vector<InvestmentView> investments;  // active first, then by name ignoring case, then id
  std::vector<TypeTotals> by_type;          // types with an active investment, in type order
  InvestmentTotals total;                   // over the active investments
};

// result = current − invested (overflow: AppError{InvalidInput} "soma monetária excedeu o
// limite") and its share of invested in bp (absent when invested is 0).
[[nodiscard]] InvestmentTotals investment_totals(std::int64_t invested, std::int64_t current);

// The cached quote of a symbol (trimmed, upper-cased); absent without a row or with a payload
// that does not read as {"price": integer, "changeBp": integer or null}.
[[nodiscard]] std::optional<Quote> cached_quote(db::Db& db, const std::string& symbol);

// The list as of `today` (the computer's date). For an active indexed investment whose value the
// index reproduces exactly from its application date, the index base is moved back to that date
// (its one write). All or nothing: any failure is thrown.
[[nodiscard]] InvestmentList load_investment_list(db::Db& db, const std::string& family_id, dates::Date today);

}  // namespace valmora::services::investments
