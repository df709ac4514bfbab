#include "core/src/services/forecast/forecast.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "core/src/dates/clock.h"
#include "core/src/error/app_error.h"
#include "core/src/money/money.h"
#include "core/src/services/accounts/balances.h"
#include "core/src/services/cards/credit_ahead.h"
#include "core/src/services/cards/invoices.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/liabilities/list.h"
#include "core/src/services/liabilities/records.h"
#include "core/src/services/liabilities/schedule.h"
#include "core/src/services/recurring/rules.h"
#include "core/src/services/recurring/sync.h"

namespace valmora::services::forecast {
namespace {

using dates::Date;
using dates::YearMonth;

constexpr auto kActiveAccounts = R"sql(SELECT id FROM accounts WHERE family_id = ?1 AND active = 1)sql";

constexpr auto kPendingEntries = R"sql(
SELECT type, amount, date, account_id, destination_account_id FROM transactions
WHERE family_id = ?1 AND status = 'pending' AND date <= ?2 AND credit_card_id IS NULL)sql";

Date parse_stored_date(std::string_view text) {
  const auto d = Date::parse(text);
  if (!d) throw invalid_input("data inválida");
  return *d;
}

// −amount, for amounts whose negation may not fit (a sum of flows).
std::int64_t negated(std::int64_t amount) {
  if (amount == std::numeric_limits<std::int64_t>::min()) throw invalid_input(money::kSumOverflowMessage);
  return -amount;
}

// Collects the flows in the order of the steps; every date is moved up to today.
class FlowCollector {
 public:
  FlowCollector(Date today, const std::set<std::string>& active) : today_(today), active_(active) {}

  void add(std::int64_t amount, Date date, FlowKind kind) { flows_.push_back({amount, std::max(date, today_), kind}); }

  bool is_active(const std::optional<std::string>& account) const {
    return account && active_.contains(*account);
  }

  // A movement between the accounts: counted only when it crosses the edge of the active set.
  void add_transfer(std::int64_t amount, Date date, const std::optional<std::string>& source,
                    const std::optional<std::string>& destination) {
    const bool from_active = is_active(source);
    const bool to_active = is_active(destination);
    if (from_active == to_active) return;
    add(from_active ? -amount : amount, date, FlowKind::Transfer);
  }

  std::vector<ForecastFlow>& flows() { return flows_; }

 private:
  Date today_;
  const std::set<std::string>& active_;
  std::vector<ForecastFlow> flows_;
};

void add_pending_entries(db::Db& db, const std::string& family, const std::string& end, FlowCollector& out) {
  db.query(
      kPendingEntries,
      [&](const db::Row& r) {
        const std::string type = r.text(0);
        const std::int64_t amount = r.int64(1);
        const Date date = parse_stored_date(r.text(2));
        const auto account = r.opt_text(3);
        if (type == "transfer") {
          out.add_transfer(amount, date, account, r.opt_text(4));
          return;
        }
        if (!out.is_active(account)) return;
        if (type == "income") {
          out.add(amount, date, FlowKind::Income);
        } else if (type == "expense") {
          out.add(amount, date, FlowKind::Expense);
        } else if (type == "investment") {
          out.add(-amount, date, FlowKind::Transfer);
        } else if (type == "redemption") {
          out.add(amount, date, FlowKind::Transfer);
        }
      },
      family, end);
}

// A card invoice within the horizon with what it holds: its own amount when it is stored
// (installments and carry-overs in less its credits, read as the card reads it) and the
// card-charged occurrences that will fall in it.
struct HeldInvoice {
  std::string reference_month;
  Date due_date;
  std::int64_t held = 0;
};

// By card, each card's invoices by reference month: the order in which they close.
using CardInvoices = std::map<std::string, std::vector<HeldInvoice>>;

void add_stored_invoices(db::Db& db, const std::string& family, const std::string& end, CardInvoices& out) {
  for (const cards::UnpaidCardInvoices& card : cards::load_unpaid_invoices(db, family, end)) {
    std::vector<HeldInvoice>& held = out[card.card_id];
    for (const cards::UnpaidInvoice& invoice : card.invoices) {
      held.push_back({invoice.reference_month, invoice.due_date, invoice.amount});
    }
  }
}

// One card flow per invoice: what the family will pay on it, never below zero. A credit larger
// than its invoice stays with the card and lowers its next invoices, in order, as the card
// carries it when the invoice closes; it never comes back as money.
void add_card_invoices(const CardInvoices& invoices, FlowCollector& out) {
  for (const auto& [card, held] : invoices) {
    std::vector<std::int64_t> amounts;
    amounts.reserve(held.size());
    for (const HeldInvoice& invoice : held) amounts.push_back(invoice.held);
    const std::vector<cards::CreditAhead> ahead = cards::credit_ahead(amounts);
    for (std::size_t i = 0; i < held.size(); ++i) {
      if (ahead[i].to_pay > 0) out.add(ahead[i].to_pay, held[i].due_date, FlowKind::Card);
    }
  }
}

void add_occurrences(db::Db& db, Date today, Date end, FlowCollector& out, CardInvoices& card_invoices) {
  using recurring::RecurringType;
  for (const auto& o : recurring::pending_recurring_occurrences(db, today, end)) {
    if (o.credit_card_id) {
      const cards::InvoiceFor invoice = cards::card_invoice_for_date(db, *o.credit_card_id, o.date);
      if (end < invoice.due_date) continue;
      std::vector<HeldInvoice>& held = card_invoices[*o.credit_card_id];
      auto at = std::find_if(held.begin(), held.end(), [&](const HeldInvoice& h) {
        return !(h.reference_month < invoice.reference_month);
      });
      if (at == held.end() || at->reference_month != invoice.reference_month) {
        at = held.insert(at, HeldInvoice{invoice.reference_month, invoice.due_date, 0});
      }
      at->held = money::add_money(at->held, o.amount);
      continue;
    }
    switch (o.type) {
      case RecurringType::Income:
        if (out.is_active(o.account_id)) out.add(o.amount, o.date, FlowKind::Income);
        break;
      case RecurringType::Expense:
        if (out.is_active(o.account_id)) out.add(o.amount, o.date, FlowKind::Expense);
        break;
      case RecurringType::Transfer:
        out.add_transfer(o.amount, o.date, o.account_id, o.destination_account_id);
        break;
    }
  }
}

// The installments still to pay of the active SAC and Price debts, each on its due date up to
// `end` (the next one first, which may be overdue and is then expected today). They are owed
// whichever account paid them before: one since archived leaves them to the family's other
// money, as for a debt never paid from an account.
void add_debt_installments(db::Db& db, const std::string& family, Date today, Date end, FlowCollector& out) {
  static const std::string kScheduledDebts =
      std::string(liabilities::kLiabilityBaseQuery) +
      " WHERE family_id = ?1 AND active = 1 AND amortization IN ('sac', 'price') ORDER BY id";
  std::vector<liabilities::Liability> debts;
  db.query(kScheduledDebts, [&](const db::Row& r) { debts.push_back(liabilities::read_liability_row(r)); }, family);
  for (liabilities::Liability& l : debts) {
    liabilities::fill_liability_fields(l, today);
    if (!l.next_installment) continue;
    for (const liabilities::ScheduleRow& row : liabilities::remaining_schedule(l, today)) {
      if (!row.due_date) continue;
      const Date due = parse_stored_date(*row.due_date);
      if (end < due) break;
      out.add(row.payment, due, FlowKind::Expense);
    }
  }
}

}  // namespace

Date month_end_after(Date date, std::uint32_t n) {
  const YearMonth month = YearMonth::of(date).plus_months(n);
  if (month.year > dates::kMaxDate.year) throw invalid_input("período fora do calendário");
  return month.last_day();
}

std::int64_t sum_flows_of_month(const std::vector<ForecastFlow>& flows, std::string_view month, FlowKind kind) {
  const auto key = YearMonth::parse(month);
  return money::sum_money_if(
      flows, [&](const ForecastFlow& f) { return f.kind == kind && key && YearMonth::of(f.date) == *key; },
      &ForecastFlow::amount);
}

Forecast cash_flow_forecast(db::Db& db, std::uint32_t months, std::string_view today_text) {
  if (months < 1 || months > kMaxForecastMonths) {
    throw invalid_input(fmt::format("a previsão vai de 1 a {} meses", kMaxForecastMonths));
  }
  const Date today = dates::parse_today(today_text);
  const Date end = month_end_after(today, months - 1);
  const std::string end_text = dates::format_date(end);
  const std::string family = current_family_id(db);

  Forecast out;
  std::set<std::string> active;
  db.query(kActiveAccounts, [&](const db::Row& r) { active.insert(r.text(0)); }, family);
  money::MoneySum opening;
  for (const std::string& id : active) opening.add(accounts::account_balance(db, id).current);
  out.opening = opening.total();

  FlowCollector collector(today, active);
  CardInvoices card_invoices;
  accounts::with_sum_overflow_check([&] {
    add_pending_entries(db, family, end_text, collector);
    add_stored_invoices(db, family, end_text, card_invoices);
  });
  add_occurrences(db, today, end, collector, card_invoices);
  add_card_invoices(card_invoices, collector);
  add_debt_installments(db, family, today, end, collector);
  const std::vector<ForecastFlow>& flows = collector.flows();

  std::int64_t opening_of_month = out.opening;
  for (std::uint32_t i = 0; i < months; ++i) {
    ForecastMonth m;
    m.month = dates::format_month_key(month_end_after(today, i));
    m.opening = opening_of_month;
    m.income = sum_flows_of_month(flows, m.month, FlowKind::Income);
    m.expense = sum_flows_of_month(flows, m.month, FlowKind::Expense);
    m.card_invoices = sum_flows_of_month(flows, m.month, FlowKind::Card);
    m.transfers = sum_flows_of_month(flows, m.month, FlowKind::Transfer);
    m.closing = money::MoneySum()
                    .add(m.opening)
                    .add(m.income)
                    .add(negated(m.expense))
                    .add(negated(m.card_invoices))
                    .add(m.transfers)
                    .total();
    opening_of_month = m.closing;
    out.months.push_back(std::move(m));
  }

  std::map<Date, std::int64_t> changes{{today, 0}};
  for (const ForecastFlow& f : flows) {
    const bool adds = f.kind == FlowKind::Income || f.kind == FlowKind::Transfer;
    std::int64_t& day = changes[f.date];
    day = money::add_money(day, adds ? f.amount : negated(f.amount));
  }
  std::int64_t balance = out.opening;
  std::optional<LowPoint> lowest;
  for (const auto& [date, change] : changes) {
    balance = money::add_money(balance, change);
    if (!lowest || balance < lowest->balance) lowest = LowPoint{dates::format_date(date), balance};
  }
  if (balance != out.months.back().closing) {
    throw integrity_error(fmt::format("a previsão não fechou: {} ≠ {}", balance, out.months.back().closing));
  }

  out.income = money::sum_money(out.months, &ForecastMonth::income);
  out.expense = money::sum_money(out.months, &ForecastMonth::expense);
  out.card_invoices = money::sum_money(out.months, &ForecastMonth::card_invoices);
  out.transfers = money::sum_money(out.months, &ForecastMonth::transfers);
  out.closing = out.months.back().closing;
  out.lowest = *lowest;
  out.goes_negative = out.lowest.balance < 0;
  return out;
}

}  // namespace valmora::services::forecast
