/*
 * Sums a month's confirmed and pending expense per main category with one query, read row by row
 * into a map.
 */
#include "core/src/services/budgets/spending.h"

#include "core/src/dates/dates.h"
#include "core/src/money/money.h"

namespace valmora::services::budgets {
namespace {

// A split entry yields one row per part. An entry without parts yields one row with its own amount
// and category.
constexpr auto kMonthSpending = R"sql(
SELECT COALESCE(c.parent_id, c.id), t.status, COALESCE(s.amount, t.amount)
FROM transactions t
LEFT JOIN transaction_splits s ON s.transaction_id = t.id
LEFT JOIN categories c ON c.id = COALESCE(s.category_id, t.category_id)
WHERE t.family_id = ?1
AND t.type = 'expense'
AND t.status IN ('confirmed', 'pending')
AND t.date BETWEEN ?2 AND ?3)sql";

// "%Y-%m-%d" of day `day` of the month, four-digit year and two-digit month and day.
std::string day_text(std::int32_t year, std::uint32_t month, int day) {
  return dates::Date{static_cast<int>(year), static_cast<int>(month), day}.to_string();
}

}  // namespace

CategorySpending month_spending_by_category(db::Db& db, const std::string& family_id, std::int32_t year,
                                            std::uint32_t month) {
  // The last day, for example 29 for February 2024, makes the inclusive BETWEEN range cover the
  // whole month.
  const int last = dates::days_in_month(static_cast<int>(year), static_cast<int>(month));
  CategorySpending out;
  db.query(
      kMonthSpending,
      [&](const db::Row& row) {
        // operator[] creates a key the first time it appears, so only keys with rows exist. A
        // missing category comes in as none.
        SpendingSums& sums = out[row.opt_text(0)];
        std::int64_t& sum = row.text(1) == "confirmed" ? sums.confirmed : sums.pending;
        // add_money refuses an overflowing sum instead of wrapping.
        sum = money::add_money(sum, row.int64(2));
      },
      family_id, day_text(year, month, 1), day_text(year, month, last));
  return out;
}

}  // namespace valmora::services::budgets
