#include "core/src/services/calendar/calendar.h"

#include <algorithm>
#include <utility>

#include "core/src/dates/dates.h"
#include "core/src/error/app_error.h"
#include "core/src/money/money.h"
#include "core/src/services/accounts/balances.h"
#include "core/src/services/cards/credit_ahead.h"
#include "core/src/services/cards/invoices.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/liabilities/records.h"
#include "core/src/services/liabilities/schedule.h"
#include "core/src/services/recurring/rules.h"
#include "core/src/services/recurring/sync.h"

namespace valmora::services::calendar {
namespace {

using dates::Date;

constexpr std::string_view kInvalidMonth = "mês inválido";
constexpr std::string_view kInvalidDate = "data inválida";

constexpr auto kMonthEntries = R"sql(
SELECT t.type, t.description, t.amount, t.date, t.status, a.name, d.name, c.name
FROM transactions t
LEFT JOIN accounts a ON a.id = t.account_id
LEFT JOIN accounts d ON d.id = t.destination_account_id
LEFT JOIN categories c ON c.id = t.category_id
WHERE t.family_id = ?1 AND t.date BETWEEN ?2 AND ?3 AND t.status <> 'cancelled'
  AND NOT (t.type = 'expense' AND t.credit_card_id IS NOT NULL)
ORDER BY t.date, t.created_at, t.id)sql";

constexpr std::string_view kDebtsDueFilter =
    " WHERE family_id = ?1 AND active = 1 AND current_balance > 0"
    " AND (total_installments IS NULL OR paid_installments < total_installments)";

struct DatedItem {
  Date date;
  CalendarItem item;
};

Date parse_stored_date(std::string_view text) {
  const auto d = Date::parse(text);
  if (!d) throw invalid_input(kInvalidDate);
  return *d;
}

std::optional<std::string> first_name(const db::Row& r, std::initializer_list<int> columns) {
  for (const int c : columns) {
    if (!r.is_null(c)) return r.text(c);
  }
  return std::nullopt;
}

void add_entries(db::Db& db, const std::string& family, const std::string& first, const std::string& last, Date today,
                 std::vector<DatedItem>& out) {
  db.query(
      kMonthEntries,
      [&](const db::Row& r) {
        const std::string type = r.text(0);
        const std::int64_t amount = r.int64(2);
        const Date date = parse_stored_date(r.text(3));
        CalendarItem item;
        item.label = r.text(1);
        if (r.text(4) == "confirmed") {
          item.state = CalendarItemState::Done;
        } else {
          item.state = date < today ? CalendarItemState::Overdue : CalendarItemState::Planned;
        }
        if (type == "income" || type == "expense") {
          item.kind = type == "income" ? CalendarItemKind::Income : CalendarItemKind::Expense;
          item.amount = type == "income" ? amount : -amount;
          item.detail = first_name(r, {7, 5});
        } else if (type == "transfer") {
          item.kind = CalendarItemKind::Transfer;
          item.amount = 0;
          item.detail = r.text(5) + " → " + r.text(6);
        } else {
          item.kind = type == "card_payment" ? CalendarItemKind::Invoice : CalendarItemKind::Investment;
          item.amount = type == "redemption" ? amount : -amount;
          item.detail = r.opt_text(5);
        }
        out.push_back({date, std::move(item)});
      },
      family, first, last);
}

// The invoices due in the month at what the family will pay on each: a credit larger than its
// invoice stays with the card and lowers its next invoices, in order, as the card carries it when
// that invoice closes (and as the forecast and the card page count it); it never shows as money.
// An invoice that a pending card payment entry names shows as that entry, yet takes its share of
// the credit.
void add_invoices(db::Db& db, const std::string& family, Date first, const std::string& last, Date today,
                  std::vector<DatedItem>& out) {
  std::vector<cards::UnpaidCardInvoices> unpaid;
  accounts::with_sum_overflow_check([&] { unpaid = cards::load_unpaid_invoices(db, family, last); });
  for (const cards::UnpaidCardInvoices& card : unpaid) {
    std::vector<std::int64_t> amounts;
    amounts.reserve(card.invoices.size());
    for (const cards::UnpaidInvoice& invoice : card.invoices) amounts.push_back(invoice.amount);
    const std::vector<cards::CreditAhead> ahead = cards::credit_ahead(amounts);
    for (std::size_t i = 0; i < card.invoices.size(); ++i) {
      const cards::UnpaidInvoice& invoice = card.invoices[i];
      if (ahead[i].to_pay < 1 || invoice.due_date < first || invoice.pending_payment) continue;
      CalendarItem item;
      item.kind = CalendarItemKind::Invoice;
      item.state = invoice.due_date < today ? CalendarItemState::Overdue : CalendarItemState::Planned;
      item.label = "Fatura " + card.card_name;
      item.detail = dates::month_label(invoice.reference_month);
      item.amount = -ahead[i].to_pay;
      out.push_back({invoice.due_date, std::move(item)});
    }
  }
}

void add_occurrences(db::Db& db, Date first, Date last, Date today, std::vector<DatedItem>& out) {
  using recurring::RecurringType;
  const Date from = std::max(first, today);
  // A month wholly past has none; the rules need not be read for it.
  if (last < from) return;
  for (const auto& o : recurring::pending_recurring_occurrences(db, from, last)) {
    // A card's charges show through its invoice.
    if (o.credit_card_id) continue;
    CalendarItem item;
    item.state = CalendarItemState::Projected;
    item.label = o.description;
    item.detail = "recorrente";
    switch (o.type) {
      case RecurringType::Income:
        item.kind = CalendarItemKind::Income;
        item.amount = o.amount;
        break;
      case RecurringType::Expense:
        item.kind = CalendarItemKind::Expense;
        item.amount = -o.amount;
        break;
      case RecurringType::Transfer:
        item.kind = CalendarItemKind::Transfer;
        item.amount = 0;
        break;
    }
    out.push_back({o.date, std::move(item)});
  }
}

// A debt with a SAC or Price schedule shows each installment still to pay that falls due in the
// month, with its amount (overdue before today); one without a schedule shows its due day with no
// amount, but not before the due date of its next installment when its first due date tells
// which installments are paid. An installment already paid is never shown as to come: its entry
// stands for it.
void add_debts(db::Db& db, const std::string& family, Date first, Date last, Date today,
               std::vector<DatedItem>& out) {
  static const std::string kDebtsDue = std::string(liabilities::kLiabilityBaseQuery) + std::string(kDebtsDueFilter);
  std::vector<liabilities::Liability> debts;
  db.query(kDebtsDue, [&](const db::Row& r) { debts.push_back(liabilities::read_liability_row(r)); }, family);
  const int month_days = dates::days_in_month(first.year, first.month);
  for (const liabilities::Liability& l : debts) {
    CalendarItem item;
    item.kind = CalendarItemKind::Debt;
    item.state = CalendarItemState::Planned;
    item.label = "Parcela " + l.name;
    const auto rows = liabilities::remaining_schedule(l, today);
    if (!rows.empty()) {
      for (const liabilities::ScheduleRow& row : rows) {
        if (!row.due_date) break;
        const Date due = parse_stored_date(*row.due_date);
        if (last < due) break;
        if (due < first) continue;
        CalendarItem installment = item;
        installment.state = due < today ? CalendarItemState::Overdue : CalendarItemState::Planned;
        installment.amount = -row.payment;
        out.push_back({due, std::move(installment)});
      }
      continue;
    }
    if (!l.due_day) continue;
    const int day = static_cast<int>(std::min<std::int64_t>(*l.due_day, month_days));
    const Date due{first.year, first.month, std::max(day, 1)};
    if (l.first_due_date) {
      const auto next = liabilities::next_installment_due(l, today);
      if (next && first < Date{next->year, next->month, 1}) continue;
    }
    out.push_back({due, std::move(item)});
  }
}

}  // namespace

MonthCalendar month_calendar(db::Db& db, std::string_view month, std::string_view today_text) {
  const std::string first_text = std::string(month) + "-01";
  const auto first = Date::parse(first_text);
  if (!first) throw invalid_input(kInvalidMonth);
  const auto next = first->month == 12 ? Date::from_ymd(first->year + 1, 1, 1)
                                       : Date::from_ymd(first->year, first->month + 1, 1);
  if (!next) throw invalid_input(kInvalidMonth);
  const Date last = dates::add_days(*next, -1);
  const auto today = Date::parse(today_text);
  if (!today) throw invalid_input("a data de hoje é inválida");
  const std::string family = current_family_id(db);
  const std::string last_text = dates::format_date(last);

  std::vector<DatedItem> items;
  add_entries(db, family, first_text, last_text, *today, items);
  add_invoices(db, family, *first, last_text, *today, items);
  add_occurrences(db, *first, last, *today, items);
  add_debts(db, family, *first, last, *today, items);
  std::stable_sort(items.begin(), items.end(), [](const DatedItem& a, const DatedItem& b) { return a.date < b.date; });

  MonthCalendar out;
  out.month = std::string(month);
  money::MoneySum total_in;
  money::MoneySum total_out;
  for (const DatedItem& d : items) {
    if (!d.item.amount) continue;
    if (*d.item.amount > 0) {
      total_in.add(*d.item.amount);
    } else {
      // Every amount here is a stored positive amount negated, so its absolute value fits.
      total_out.add(-*d.item.amount);
    }
  }
  out.total_in = total_in.total();
  out.total_out = total_out.total();
  for (DatedItem& d : items) {
    const std::int64_t amount = d.item.amount.value_or(0);
    const std::string date = dates::format_date(d.date);
    if (out.days.empty() || out.days.back().date != date) {
      out.days.push_back({date, {}, amount});
    } else {
      out.days.back().net = money::add_money(out.days.back().net, amount);
    }
    out.days.back().items.push_back(std::move(d.item));
  }
  return out;
}

}  // namespace valmora::services::calendar
