#include "core/src/services/reports/category_report.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

#include "core/src/money/money.h"
#include "core/src/text/text.h"

namespace valmora::services::reports {
namespace {

struct Item {
  std::string name;
  std::int64_t amount = 0;
  std::uint32_t count = 0;
};

struct Group {
  std::optional<std::string> id;
  std::string name;
  std::optional<std::string> color;
  std::int64_t amount = 0;
  std::uint32_t count = 0;
  std::map<std::pair<std::string, bool>, Item> items;  // (category id, direct)
};

std::int64_t share(std::int64_t part, std::int64_t whole) { return money::ratio_bp(part, whole).value_or(0); }

// Amount descending, then name ignoring case, then the given id for a stable answer.
template <class T, class Id>
void sort_shares(std::vector<T>& list, Id id_of) {
  std::sort(list.begin(), list.end(), [&](const T& a, const T& b) {
    if (a.amount != b.amount) return a.amount > b.amount;
    if (const auto c = text::compare_ignoring_case(a.name, b.name); c != 0) return c < 0;
    return id_of(a) < id_of(b);
  });
}

}  // namespace

CategoryReport category_report(db::Db& db, const ReportFilter& filter, ReportKind kind) {
  const ReportPeriod period = resolve_report_period(db, filter);
  std::vector<Group> groups;
  std::unordered_map<std::string, std::size_t> by_id;
  std::optional<std::size_t> uncategorised;
  for_each_category_part(db, period, kind, [&](const CategoryPart& row) {
    const ReportRef* main = row.parent ? row.parent : row.category;
    std::size_t index = 0;
    if (main == nullptr) {
      if (!uncategorised) {
        uncategorised = groups.size();
        groups.push_back(Group{std::nullopt, "Sem categoria", std::nullopt, 0, 0, {}});
      }
      index = *uncategorised;
    } else if (const auto it = by_id.find(main->id); it != by_id.end()) {
      index = it->second;
    } else {
      index = groups.size();
      by_id.emplace(main->id, index);
      groups.push_back(Group{main->id, main->name, main->color, 0, 0, {}});
    }
    Group& group = groups[index];
    group.amount = money::add_money(group.amount, row.amount);
    ++group.count;
    if (row.category) {
      Item& item = group.items[{row.category->id, row.parent == nullptr}];
      if (item.count == 0) item.name = row.category->name;
      item.amount = money::add_money(item.amount, row.amount);
      ++item.count;
    }
  });

  CategoryReport report;
  report.total = money::sum_money(groups, &Group::amount);
  report.categories.reserve(groups.size());
  for (Group& g : groups) {
    CategoryShare s;
    s.category_id = g.id;
    s.name = std::move(g.name);
    s.color = std::move(g.color);
    s.amount = g.amount;
    s.share_bp = share(g.amount, report.total);
    s.count = g.count;
    const bool has_sub = std::any_of(g.items.begin(), g.items.end(), [](const auto& e) { return !e.first.second; });
    if (has_sub) {
      for (auto& [key, item] : g.items) {
        s.subcategories.push_back(SubcategoryShare{key.first, std::move(item.name), key.second, item.amount,
                                                   share(item.amount, g.amount), item.count});
      }
      sort_shares(s.subcategories,
                  [](const SubcategoryShare& x) { return std::make_pair(x.category_id, x.direct); });
    }
    report.categories.push_back(std::move(s));
  }
  sort_shares(report.categories, [](const CategoryShare& x) { return x.category_id.value_or(""); });
  return report;
}

}  // namespace valmora::services::reports
