/*
 * Compares a family's active investment values, summed by type, with its stored target shares, and
 * replaces those targets. compute_allocation reads both tables into maps keyed by the type's name
 * text and walks the types in a fixed order. For each type it builds one line with the current
 * share, the target value and the gap, and it picks the type with the largest positive gap as the
 * suggestion. set_allocation_targets checks its whole input before it opens a transaction, then
 * deletes the family's target rows and inserts the new ones.
 */
#include "core/src/services/investments/allocation.h"

#include <fmt/format.h>

#include <map>
#include <set>

#include "core/src/error/app_error.h"
#include "core/src/money/money.h"
#include "core/src/services/common/family_scope.h"

namespace valmora::services::investments {
namespace {

constexpr auto kActiveValues = R"sql(SELECT type, current_value FROM investments WHERE family_id = ?1 AND active = 1)sql";
constexpr auto kTargets = R"sql(SELECT type, percent_bp FROM allocation_targets WHERE family_id = ?1)sql";
constexpr auto kDeleteTargets = R"sql(DELETE FROM allocation_targets WHERE family_id = ?1)sql";
constexpr auto kInsertTarget = R"sql(INSERT INTO allocation_targets (family_id, type, percent_bp) VALUES (?1, ?2, ?3))sql";

// This order sets the order of the view's lines. Because the suggestion test uses >=, a type later
// in this array wins a tie.
constexpr InvestmentType kTypeOrder[] = {
    InvestmentType::treasury, InvestmentType::cdb,   InvestmentType::lci_lca, InvestmentType::stock,
    InvestmentType::reit,     InvestmentType::etf,   InvestmentType::fund,    InvestmentType::crypto,
    InvestmentType::pension,  InvestmentType::other,
};

}  // namespace

AllocationView compute_allocation(db::Db& db, const std::string& family_id) {
  std::map<std::string, std::int64_t, std::less<>> sums;
  // add_money is checked, so an overflowing sum throws instead of wrapping. The std::less<> maps
  // let find take the string_view from investment_type_name.
  db.query(
      kActiveValues, [&](const db::Row& r) { sums[r.text(0)] = money::add_money(sums[r.text(0)], r.int64(1)); },
      family_id);
  std::map<std::string, std::int64_t, std::less<>> targets;
  db.query(kTargets, [&](const db::Row& r) { targets[r.text(0)] = r.int64(1); }, family_id);

  AllocationView view;
  // Without any target row, target_bp, difference and the suggestion all stay zero or empty.
  view.has_targets = !targets.empty();
  money::MoneySum total;
  // The total counts every type name the query returned, even one with no line in kTypeOrder.
  for (const auto& [type, sum] : sums) total.add(sum);
  view.total = total.total();

  std::int64_t best = 0;
  for (const auto type : kTypeOrder) {
    const std::string_view name = investment_type_name(type);
    const auto s = sums.find(name);
    const auto t = targets.find(name);
    AllocationLine line;
    line.type = type;
    line.current = s == sums.end() ? 0 : s->second;
    line.target_bp = view.has_targets && t != targets.end() ? t->second : 0;
    if (line.current == 0 && line.target_bp == 0) continue;
    const __int128 tot = view.total;
    // Half-up rounding in 128 bits, so bp × total cannot overflow. Example: 2500 bp of 1000003
    // gives (2500007500 + 5000) / 10000 = 250001.
    line.target_value = static_cast<std::int64_t>((static_cast<__int128>(line.target_bp) * tot + 5000) / 10000);
    // A total below 1 gives 0, which avoids a division by zero. Example: 333 of 1000 gives
    // (3330000 + 500) / 1000 = 3330 bp.
    line.current_bp =
        view.total < 1 ? 0 : static_cast<std::int64_t>((static_cast<__int128>(line.current) * 10000 + tot / 2) / tot);
    line.difference = view.has_targets ? line.target_value - line.current : 0;
    // best starts at 0 and the difference must be positive, so a family with no underweight type
    // gets no suggestion.
    if (view.has_targets && line.difference > 0 && line.difference >= best) {
      best = line.difference;
      view.suggestion = type;
    }
    view.lines.push_back(line);
  }
  return view;
}

// Zero targets are dropped before the range check, so 0 never fails it, while a negative value
// does.
std::string set_allocation_targets(db::Db& db, const std::vector<TargetInput>& targets) {
  std::vector<TargetInput> kept;
  for (const auto& t : targets) {
    if (t.percent_bp != 0) kept.push_back(t);
  }
  for (const auto& t : kept) {
    if (t.percent_bp < 0 || t.percent_bp > 10000) throw invalid_input("cada alvo vai de 0% a 100%");
  }
  std::set<InvestmentType> seen;
  std::int64_t sum = 0;
  for (const auto& t : kept) {
    if (!seen.insert(t.type).second) throw invalid_input("cada tipo aparece uma vez só");
    sum += t.percent_bp;  // at most ten targets of at most 10000 each
  }
  // An empty set skips the sum rule. A sum of 9950 is shown as "99,50%".
  if (!kept.empty() && sum != 10000) {
    throw invalid_input(fmt::format("os alvos somam {},{:02}%: precisam somar 100%", sum / 100, sum % 100));
  }
  // All checks above run before this transaction and before the family lookup, so bad input
  // touches nothing.
  db::Transaction tx(db);
  const std::string family_id = current_family_id(db);
  // The delete and the inserts commit together, so the family never has a partial set of targets.
  db.exec(kDeleteTargets, family_id);
  for (const auto& t : kept) db.exec(kInsertTarget, family_id, investment_type_name(t.type), t.percent_bp);
  tx.commit();
  return family_id;
}

}  // namespace valmora::services::investments
