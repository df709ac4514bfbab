#pragma once
// The portfolio of the benchmarks: 30 investments — 10 following the CDI over ten years of cached
// daily rates with monthly deposits and some redemptions, 12 quoted ones with five years of daily
// price history, 8 typed by hand — with the daily value points that daily refreshes leave and 200
// dividends, added to the family `family` of the ten-year database. Deterministic.
#include <string>

#include "core/src/db/db.h"

namespace valmora::bench {

void add_portfolio(valmora::db::Db& db, const std::string& family);

}  // namespace valmora::bench
