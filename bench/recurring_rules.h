#pragma once
// The recurring rules of the benchmarks: a card and 50 rules started in January 2015, added to
// the ten-year family database through create_card and create_recurring, as the recurring
// benchmark and the calendar and forecast benchmark use them.
#include <string>

#include "core/src/db/db.h"

namespace valmora::bench {

inline constexpr int kRecurringBenchRules = 50;

// A card and 50 rules from January 2015: 30 monthly expenses (5 of them on the card), 8 monthly
// incomes, 6 weekly expenses and 6 expenses on the 5th business day of the month.
void add_recurring_bench_rules(db::Db& db, const std::string& family);

}  // namespace valmora::bench
