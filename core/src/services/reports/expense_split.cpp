/*
 * Two expense reports. expense_split reads the period's full expense rows and sums them by
 * responsible member and by card or account. A split entry's parts each add their amount, but the
 * entry counts once. top_expenses streams the bare parts through LargestParts, which keeps the
 * best `limit` of them in a heap. expense_rows_of then rereads only those kept parts with their
 * names, in ranked order.
 */
#include "core/src/services/reports/expense_split.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "core/src/money/money.h"
#include "core/src/text/text.h"

namespace valmora::services::reports {
namespace {

struct Payment {
  std::string kind;
  std::string id;
  std::string name;
};

// The card when the row names one, else the account, else an account without id named "—".
Payment payment_of(const ReportRow& row) {
  // A card takes precedence over an account when the row has both.
  if (row.card) return {"card", row.card->id, row.card->name};
  if (row.account) return {"account", row.account->id, row.account->name};
  return {"account", "", "\u2014"};
}

// The same ordering as the category report: amount descending, name ignoring case, then id.
template <class T, class Id>
void sort_groups(std::vector<T>& list, Id id_of) {
  std::sort(list.begin(), list.end(), [&](const T& a, const T& b) {
    if (a.amount != b.amount) return a.amount > b.amount;
    if (const auto c = text::compare_ignoring_case(a.name, b.name); c != 0) return c < 0;
    return id_of(a) < id_of(b);
  });
}

}  // namespace

ExpenseSplit expense_split(db::Db& db, const ReportFilter& filter) {
  const ReportPeriod period = resolve_report_period(db, filter);
  const std::vector<ReportRow> rows = report_transaction_rows(db, period, ReportKind::Expense);

  ExpenseSplit split;
  // The maps hold the index of each group in split's vectors, so groups keep their first-seen
  // order until the sort at the end.
  std::unordered_map<std::string, std::size_t> members;  // "" for the rows without a member
  // The kind is part of the key, so a card and an account that share an id still form separate
  // groups.
  std::unordered_map<std::string, std::size_t> payments;  // kind + "\n" + id
  for (const ReportRow& row : rows) {
    const std::string member_key = row.responsible_user_id.value_or("");
    auto [m, new_member] = members.try_emplace(member_key, split.by_responsible.size());
    if (new_member) {
      split.by_responsible.push_back(
          ResponsibleShare{row.responsible_user_id, row.responsible_name.value_or("Sem responsável"), 0, 0, 0});
    }
    Payment pay = payment_of(row);
    auto [p, new_payment] = payments.try_emplace(pay.kind + "\n" + pay.id, split.by_payment.size());
    if (new_payment) split.by_payment.push_back(PaymentShare{pay.kind, pay.id, pay.name, 0, 0, 0});

    ResponsibleShare& member = split.by_responsible[m->second];
    PaymentShare& payment = split.by_payment[p->second];
    member.amount = money::add_money(member.amount, row.amount);
    payment.amount = money::add_money(payment.amount, row.amount);
    // Every part adds its amount, but only the part flagged first_part bumps the counts, so a
    // split entry counts as one entry.
    if (row.first_part) {
      ++member.count;
      ++payment.count;
    }
    split.total = money::add_money(split.total, row.amount);
  }
  // Shares are taken only after every row is summed, because they need the final total.
  for (auto& g : split.by_responsible) g.share_bp = money::ratio_bp(g.amount, split.total).value_or(0);
  for (auto& g : split.by_payment) g.share_bp = money::ratio_bp(g.amount, split.total).value_or(0);
  sort_groups(split.by_responsible, [](const ResponsibleShare& g) { return g.user_id.value_or(""); });
  sort_groups(split.by_payment, [](const PaymentShare& g) { return std::make_pair(g.kind, g.id); });
  return split;
}

namespace {

// A row as it is ranked: its amount, date, entry id and category id ("" without one).
struct RankKey {
  std::int64_t amount;
  std::string_view date;
  std::string_view id;
  std::string_view category;
};

// RankedPart already stores the category as text, "" when there is none.
RankKey key_of(const RankedPart& p) { return {p.amount, p.date, p.id, p.category_key}; }

RankKey key_of(const PeriodPart& p) {
  // A part without a category ranks with an empty category id, the same as a RankedPart built from
  // it.
  return {p.amount, p.date, p.id, p.category ? std::string_view(p.category->id) : std::string_view()};
}

// Whether `a` comes before `b` in the list. Parts of one entry with the same amount and category
// are the same row of the list, whichever comes first.
bool before(const RankKey& a, const RankKey& b) {
  if (a.amount != b.amount) return a.amount > b.amount;
  if (a.date != b.date) return a.date > b.date;
  if (a.id != b.id) return a.id > b.id;
  return a.category < b.category;
}

bool ranks_before(const RankedPart& a, const RankedPart& b) { return before(key_of(a), key_of(b)); }

}  // namespace

void LargestParts::offer(const PeriodPart& part) {
  // A limit of 0 keeps nothing; without this return, the heap would be read while empty below.
  if (limit_ == 0) return;
  // With ranks_before as the heap order, the front is the kept row every other kept row comes
  // before, meaning the smallest one.
  if (kept_.size() == limit_) {
    // A new part that does not beat the smallest kept row is dropped. This also happens on an
    // exact tie, so among equal rows the one offered first stays.
    if (!before(key_of(part), key_of(kept_.front()))) return;
    std::pop_heap(kept_.begin(), kept_.end(), ranks_before);
    kept_.pop_back();
  }
  kept_.push_back(RankedPart{part.rowid, part.position, std::string(part.id), std::string(part.date), part.amount,
                             part.category ? part.category->id : std::string()});
  std::push_heap(kept_.begin(), kept_.end(), ranks_before);
}

std::vector<RankedPart> LargestParts::take() {
  // sort_heap leaves the rows in ranks_before order, largest first. The move leaves kept_ emptied
  // of meaning, so take() is meant to be called once.
  std::sort_heap(kept_.begin(), kept_.end(), ranks_before);
  return std::move(kept_);
}

std::vector<ExpenseRow> expense_rows_of(db::Db& db, const ReportPeriod& period, const std::vector<RankedPart>& parts) {
  // report_rows_of returns the rows in the order of `parts` and leaves out any part it does not
  // find.
  std::vector<ReportRow> rows = report_rows_of(db, period, ReportKind::Expense, parts);
  std::vector<ExpenseRow> out;
  out.reserve(rows.size());
  for (ReportRow& r : rows) {
    ExpenseRow e;
    e.id = std::move(r.id);
    e.description = std::move(r.description);
    e.date = std::move(r.date);
    e.amount = r.amount;
    if (r.category) {
      e.category_id = r.category->id;
      // A subcategory shows as "Parent › Sub"; a main category shows its own name only.
      e.category_name = r.parent ? r.parent->name + " \u203A " + r.category->name : r.category->name;
    }
    Payment pay = payment_of(r);
    e.payment_kind = std::move(pay.kind);
    e.payment_id = std::move(pay.id);
    e.payment_name = std::move(pay.name);
    e.responsible_name = std::move(r.responsible_name);
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<ExpenseRow> top_expenses(db::Db& db, const ReportFilter& filter, std::size_t limit) {
  const ReportPeriod period = resolve_report_period(db, filter);
  // The rows are ranked on their amount, date, entry and category alone; only the rows kept are
  // then read with their names.
  LargestParts largest(limit);
  // Only the parts in the current top `limit` are copied; every other part is dropped as it
  // streams past.
  for_each_period_part(db, period, ReportKind::Expense, [&](const PeriodPart& p) { largest.offer(p); });
  return expense_rows_of(db, period, largest.take());
}

}  // namespace valmora::services::reports
