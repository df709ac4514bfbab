/*
 * Builds a family's income statement for one year. Every category part of the year and of the year
 * before is read through for_each_category_part and placed in a tree keyed by main category:
 * current amounts go by month, previous ones into a single total. Once both years are placed, the
 * tree derives totals, sorts main categories and their subcategory lines, and turns them into rows
 * with averages and changes in basis points. Income and expense sections are built separately and
 * then subtracted month by month into the result and the savings rate. Money sums and differences
 * are checked and throw invalid_input on overflow.
 */
#include "core/src/services/reports/annual_statement.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <utility>

#include "core/src/dates/clock.h"
#include "core/src/error/app_error.h"
#include "core/src/money/money.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/reports/period.h"
#include "core/src/text/text.h"

namespace valmora::services::reports {
namespace {

// Years outside 2000..2200, inclusive, are refused before the database is read.
constexpr std::int32_t kMinYear = 2000;
constexpr std::int32_t kMaxYear = 2200;

struct Node {
  std::optional<std::string> id;
  std::string name;
  MonthAmounts months{};
  std::int64_t previous_total = 0;
  std::int64_t total = 0;  // filled before sorting
};

// children gathers every part of the main category even when it has no subcategory. Its lines are
// emitted only once has_subcategories is set, by a part of either year.
struct MainNode {
  Node node;
  bool has_subcategories = false;
  std::map<std::string, Node> children;  // by category id; "" is the "Sem subcategoria" line
};

// 0 for January … 11 for December, from the two characters after the first "-" of the date; an
// unreadable month counts in January, a number above 12 in December.
std::size_t month_index(std::string_view date) {
  const auto dash = date.find('-');
  if (dash == std::string_view::npos || dash + 3 > date.size()) return 0;
  const char a = date[dash + 1];
  const char b = date[dash + 2];
  if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
  // For "2025-03-15" the characters '0' and '3' give month 3, which is index 2.
  const int month = (a - '0') * 10 + (b - '0');
  if (month < 1) return 0;
  return static_cast<std::size_t>(std::min(month, 12) - 1);
}

std::int64_t subtract_money(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  // The GCC/Clang builtin reports a wrap instead of letting it happen, and the difference is
  // refused with the shared sum-overflow message.
  if (__builtin_sub_overflow(a, b, &out)) throw invalid_input(money::kSumOverflowMessage);
  return out;
}

std::int64_t month_sum(const MonthAmounts& months) { return money::sum_money(months); }

// Gives the change of total against previous in basis points of the previous magnitude, or none
// when previous is zero. For example, 150 against 100 is 50 over 100, which is 5000. INT64_MIN is
// measured as INT64_MAX because its negation would overflow.
std::optional<std::int64_t> change_bp(std::int64_t total, std::int64_t previous) {
  if (previous == 0) return std::nullopt;
  const std::int64_t magnitude = previous == INT64_MIN ? INT64_MAX : (previous < 0 ? -previous : previous);
  return money::ratio_bp(subtract_money(total, previous), magnitude);
}

// Largest year total first; equal totals by name ignoring case, then by key for a stable answer.
template <class T, class Key>
void sort_nodes(std::vector<T*>& list, Key key_of) {
  // key_of lets main nodes and their lines share one comparator.
  std::sort(list.begin(), list.end(), [&](const T* a, const T* b) {
    const Node& x = key_of(*a);
    const Node& y = key_of(*b);
    if (x.total != y.total) return x.total > y.total;
    if (const auto c = text::compare_ignoring_case(x.name, y.name); c != 0) return c < 0;
    return x.id.value_or("") < y.id.value_or("");
  });
}

// Main categories are keyed "c:" plus their id and the uncategorised part "-", so that key can
// never equal a category's key.
class SectionTree {
 public:
  // A part booked to a subcategory goes under its parent and into that subcategory's line. A part
  // booked directly to a main category, or with no category, goes into the "" line, which carries
  // the main category's id or none. Previous-year amounts reach only previous_total, so a category
  // used only last year keeps twelve zero months.
  void place(const CategoryPart& row, bool previous_year) {
    const ReportRef* main = row.parent ? row.parent : row.category;
    const std::string key = main ? "c:" + main->id : std::string("-");
    auto [it, created] = mains_.try_emplace(key);
    MainNode& m = it->second;
    if (created) {
      m.node.id = main ? std::optional<std::string>(main->id) : std::nullopt;
      m.node.name = main ? main->name : std::string(kNoCategory);
    }
    const bool through_sub = row.parent != nullptr && row.category != nullptr;
    if (through_sub) m.has_subcategories = true;
    const std::string child_key = through_sub ? row.category->id : std::string();
    auto [child, child_created] = m.children.try_emplace(child_key);
    if (child_created) {
      child->second.id = through_sub ? std::optional<std::string>(row.category->id) : m.node.id;
      child->second.name = through_sub ? row.category->name : std::string(kNoSubcategory);
    }
    if (previous_year) {
      m.node.previous_total = money::add_money(m.node.previous_total, row.amount);
      child->second.previous_total = money::add_money(child->second.previous_total, row.amount);
    } else {
      const std::size_t month = month_index(row.date);
      m.node.months[month] = money::add_money(m.node.months[month], row.amount);
      child->second.months[month] = money::add_money(child->second.months[month], row.amount);
    }
  }

  // Totals are recomputed from the months before sorting, since place fills only months and
  // previous totals. Averages are truncated towards zero by divisor.
  AnnualStatementSection section(std::int64_t divisor) {
    std::vector<MainNode*> order;
    for (auto& [key, m] : mains_) {
      m.node.total = month_sum(m.node.months);
      for (auto& [child_key, c] : m.children) c.total = month_sum(c.months);
      order.push_back(&m);
    }
    sort_nodes(order, [](const MainNode& m) -> const Node& { return m.node; });

    AnnualStatementSection out;
    money::MoneySum previous;
    for (MainNode* m : order) {
      out.rows.push_back(row_of(m->node, 0, divisor));
      // Only level-0 nodes feed the section months, so a subcategory's amounts are not counted
      // twice.
      for (std::size_t i = 0; i < 12; ++i) out.months[i] = money::add_money(out.months[i], m->node.months[i]);
      previous.add(m->node.previous_total);
      if (!m->has_subcategories) continue;
      std::vector<Node*> children;
      for (auto& [child_key, c] : m->children) children.push_back(&c);
      sort_nodes(children, [](const Node& n) -> const Node& { return n; });
      for (const Node* c : children) out.rows.push_back(row_of(*c, 1, divisor));
    }
    out.total = month_sum(out.months);
    out.average = out.total / divisor;
    out.previous_total = previous.total();
    out.change_bp = change_bp(out.total, out.previous_total);
    return out;
  }

 private:
  static AnnualStatementRow row_of(const Node& n, std::int32_t level, std::int64_t divisor) {
    AnnualStatementRow row;
    row.category_id = n.id;
    row.name = n.name;
    row.level = level;
    row.months = n.months;
    row.total = n.total;
    row.average = n.total / divisor;
    row.previous_total = n.previous_total;
    row.change_bp = change_bp(n.total, n.previous_total);
    return row;
  }

  std::map<std::string, MainNode> mains_;
};

// The current year is placed before the previous one, but both only add, so the order changes no
// sum; sorting waits for section.
AnnualStatementSection build_section(db::Db& db, const ReportPeriod& year, const ReportPeriod& previous,
                                     ReportKind kind, std::int64_t divisor) {
  SectionTree tree;
  for_each_category_part(db, year, kind, [&](const CategoryPart& part) { tree.place(part, false); });
  for_each_category_part(db, previous, kind, [&](const CategoryPart& part) { tree.place(part, true); });
  return tree.section(divisor);
}

// Result over income in basis points, or none without positive income. For example, 610 over 1000
// gives 6100.
std::optional<std::int64_t> savings_rate(std::int64_t result, std::int64_t income) {
  if (income <= 0) return std::nullopt;
  return money::ratio_bp(result, income);
}

}  // namespace

AnnualStatement build_annual_statement(db::Db& db, std::int32_t year, std::string_view today,
                                       const std::optional<std::string>& responsible_user_id) {
  // The year is checked before today is parsed, so a bad year reports "ano inválido" even when
  // today is unreadable too.
  if (year < kMinYear || year > kMaxYear) throw invalid_input("ano inválido");
  const dates::Date today_date = dates::parse_today(today);

  AnnualStatement out;
  out.year = year;
  // Averages cover the months elapsed when the year is today's year: 5 for 2026 on 2026-05-20. A
  // past or future year counts all 12.
  out.months_counted = today_date.year == year ? static_cast<std::uint32_t>(today_date.month) : 12u;
  const std::int64_t divisor = statement_divisor(out.months_counted);

  ReportPeriod period;
  period.family_id = current_family_id(db);
  period.responsible = resolve_responsible(db, period.family_id, responsible_user_id);
  period.from = fmt::format("{:04}-01-01", year);
  period.to = fmt::format("{:04}-12-31", year);
  // The previous period shares the family and responsible and only moves the bounds one year back.
  ReportPeriod previous = period;
  previous.from = fmt::format("{:04}-01-01", year - 1);
  previous.to = fmt::format("{:04}-12-31", year - 1);

  out.income = build_section(db, period, previous, ReportKind::Income, divisor);
  out.expense = build_section(db, period, previous, ReportKind::Expense, divisor);

  // Each month's result is income minus expense, both taken from the level-0 sums.
  for (std::size_t i = 0; i < 12; ++i) out.result[i] = subtract_money(out.income.months[i], out.expense.months[i]);
  out.result_total = subtract_money(out.income.total, out.expense.total);
  out.previous_result_total = subtract_money(out.income.previous_total, out.expense.previous_total);
  out.savings_rate_bp = savings_rate(out.result_total, out.income.total);
  out.previous_savings_rate_bp = savings_rate(out.previous_result_total, out.income.previous_total);
  return out;
}

}  // namespace valmora::services::reports
