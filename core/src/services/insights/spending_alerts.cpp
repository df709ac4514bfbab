#include "core/src/services/insights/spending_alerts.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <utility>

#include "core/src/dates/clock.h"
#include "core/src/dates/dates.h"
#include "core/src/services/budgets/spending.h"
#include "core/src/services/common/family_scope.h"

namespace valmora::services::insights {
namespace {

constexpr int kHistoryMonths = 6;
constexpr std::size_t kMinHistoryValues = 3;
// Both must hold: R$ 50,00 above the typical month and at least 130% of it.
constexpr std::int64_t kMinExcess = 5000;
constexpr __int128 kMinRatioBp = 13000;

constexpr auto kCategory = R"sql(SELECT name, color FROM categories WHERE id = ?1 AND family_id = ?2)sql";

using Key = std::optional<std::string>;

// The median of `values` (not empty): the middle value, or the two middle values averaged and
// rounded down.
std::int64_t median(std::vector<std::int64_t> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  if (n % 2 == 1) return values[n / 2];
  return static_cast<std::int64_t>((static_cast<__int128>(values[n / 2 - 1]) + values[n / 2]) / 2);
}

std::int64_t saturate(__int128 value) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  return value > kMax ? kMax : static_cast<std::int64_t>(value);
}

// The name and color an alert shows for `key`: "Sem categoria" for none, "Categoria" for a
// category not found.
std::pair<std::string, std::optional<std::string>> category_label(db::Db& db, const Key& key,
                                                                   const std::string& family_id) {
  if (!key) return {"Sem categoria", std::nullopt};
  auto row = db.query_one(
      kCategory, [](const db::Row& r) { return std::make_pair(r.text(0), r.opt_text(1)); }, *key, family_id);
  if (!row) return {"Categoria", std::nullopt};
  return std::move(*row);
}

}  // namespace

std::vector<SpendingAlert> spending_alerts(db::Db& db, std::string_view today_text) {
  const dates::Date today = dates::parse_today(today_text);
  const std::string family_id = current_family_id(db);
  const dates::YearMonth month = dates::YearMonth::of(today);

  const budgets::CategorySpending current =
      budgets::month_spending_by_category(db, family_id, month.year, static_cast<std::uint32_t>(month.month));
  std::unordered_map<Key, std::vector<std::int64_t>> history;
  for (int i = 1; i <= kHistoryMonths; ++i) {
    const dates::YearMonth before = month.plus_months(-i);
    const auto spending =
        budgets::month_spending_by_category(db, family_id, before.year, static_cast<std::uint32_t>(before.month));
    for (const auto& [key, sums] : spending) {
      if (sums.confirmed > 0) history[key].push_back(sums.confirmed);
    }
  }

  std::vector<SpendingAlert> alerts;
  for (const auto& [key, sums] : current) {
    const auto found = history.find(key);
    if (found == history.end() || found->second.size() < kMinHistoryValues) continue;
    const std::int64_t spent = sums.confirmed;
    const std::int64_t typical = median(found->second);
    // Both are at least 0, so the difference cannot overflow.
    if (spent - typical < kMinExcess) continue;
    const __int128 ratio = static_cast<__int128>(spent) * 10000 / typical;
    if (ratio < kMinRatioBp) continue;

    auto [name, color] = category_label(db, key, family_id);
    alerts.push_back(SpendingAlert{.category_id = key,
                                   .name = std::move(name),
                                   .color = std::move(color),
                                   .spent = spent,
                                   .typical = typical,
                                   .above_bp = saturate(ratio - 10000),
                                   .months = static_cast<std::uint32_t>(found->second.size())});
  }

  // The map's order is arbitrary: ties of the excess go by name (bytes), then by id.
  std::stable_sort(alerts.begin(), alerts.end(), [](const SpendingAlert& a, const SpendingAlert& b) {
    const std::int64_t excess_a = a.spent - a.typical;
    const std::int64_t excess_b = b.spent - b.typical;
    if (excess_a != excess_b) return excess_a > excess_b;
    if (a.name != b.name) return a.name < b.name;
    return a.category_id < b.category_id;
  });
  return alerts;
}

}  // namespace valmora::services::insights
