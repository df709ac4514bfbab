/*
 * Groups a period's rows by main category. CategorySums::add routes each row to the group of its
 * parent category, or of its own category when it has no parent, or to one shared "Sem categoria"
 * group when it has neither. Inside a group it also tallies the category the row actually used.
 * report() turns the groups into shares of the total, sorts them and clears the object so it can
 * be fed again. category_report streams the rows from for_each_category_part into one
 * CategorySums.
 */
#include "core/src/services/reports/category_report.h"

#include <algorithm>
#include <utility>

#include "core/src/money/money.h"
#include "core/src/text/text.h"

namespace valmora::services::reports {
namespace {

// ratio_bp may give no value; that share is then reported as 0 basis points instead of failing.
std::int64_t share(std::int64_t part, std::int64_t whole) { return money::ratio_bp(part, whole).value_or(0); }

// Amount descending, then name ignoring case, then the given id for a stable answer.
template <class T, class Id>
void sort_shares(std::vector<T>& list, Id id_of) {
  // Amount descending, then name ignoring case, then the caller's id, so equal amounts and names
  // still get a fixed order.
  std::sort(list.begin(), list.end(), [&](const T& a, const T& b) {
    if (a.amount != b.amount) return a.amount > b.amount;
    if (const auto c = text::compare_ignoring_case(a.name, b.name); c != 0) return c < 0;
    return id_of(a) < id_of(b);
  });
}

}  // namespace

void CategorySums::add(const ReportRef* category, const ReportRef* parent, std::int64_t amount) {
  // Sums go to the top category: a row booked on a subcategory adds to its parent's group.
  const ReportRef* main = parent ? parent : category;
  std::size_t index = 0;
  if (main == nullptr) {
    // The uncategorised group is created on its first row only and its index is kept, so every
    // later row without a category lands in the same group.
    if (!uncategorised_) {
      uncategorised_ = groups_.size();
      groups_.push_back(Group{std::nullopt, "Sem categoria", std::nullopt, 0, 0, {}});
    }
    index = *uncategorised_;
  } else if (const auto it = by_id_.find(main->id); it != by_id_.end()) {
    index = it->second;
  } else {
    index = groups_.size();
    by_id_.emplace(main->id, index);
    groups_.push_back(Group{main->id, main->name, main->color, 0, 0, {}});
  }
  Group& group = groups_[index];
  group.amount = money::add_money(group.amount, amount);
  ++group.count;
  if (category) {
    // The key's bool is true when the row's category has no parent, which means it is the main
    // category itself. For example, a row on "Comida" gives (Comida's id, true), and a row on its
    // subcategory "Mercado" gives (Mercado's id, false). The map creates the item on first use.
    Item& item = group.items[{category->id, parent == nullptr}];
    // The name is copied only when the item is new.
    if (item.count == 0) item.name = category->name;
    item.amount = money::add_money(item.amount, amount);
    ++item.count;
  }
}

CategoryReport CategorySums::report() {
  CategoryReport report;
  // The total is taken first because every group's share below is measured against it.
  report.total = money::sum_money(groups_, &Group::amount);
  report.categories.reserve(groups_.size());
  for (Group& g : groups_) {
    CategoryShare s;
    s.category_id = g.id;
    s.name = std::move(g.name);
    s.color = std::move(g.color);
    s.amount = g.amount;
    s.share_bp = share(g.amount, report.total);
    s.count = g.count;
    // The subcategory list is filled only when some item is a real subcategory (direct == false).
    // A group whose rows all sit on the main category, or the uncategorised group, has an empty
    // list.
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
  // The uncategorised group sorts with id "", so on an exact tie of amount and name it comes
  // before any real id.
  sort_shares(report.categories, [](const CategoryShare& x) { return x.category_id.value_or(""); });
  // Names and colours were moved out above, so the groups must be cleared. The next add() then
  // starts from nothing.
  groups_.clear();
  by_id_.clear();
  uncategorised_.reset();
  return report;
}

CategoryReport category_report(db::Db& db, const ReportFilter& filter, ReportKind kind) {
  const ReportPeriod period = resolve_report_period(db, filter);
  CategorySums sums;
  for_each_category_part(db, period, kind,
                         [&](const CategoryPart& row) { sums.add(row.category, row.parent, row.amount); });
  return sums.report();
}

}  // namespace valmora::services::reports
