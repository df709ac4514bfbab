#include "core/src/services/reports/tax_report.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "core/src/error/app_error.h"
#include "core/src/money/money.h"
#include "core/src/services/accounts/balances.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/investments/dividends.h"
#include "core/src/services/reports/annual_statement.h"

namespace valmora::services::reports {
namespace {

constexpr std::int32_t kMinYear = 2000;
constexpr std::int32_t kMaxYear = 2200;

constexpr auto kAccounts = R"sql(
SELECT id, name, institution, active FROM accounts
WHERE family_id = ?1
ORDER BY active DESC, name COLLATE NOCASE, id)sql";

// The holdings, however late they were typed in (a family may register in March what it owned in
// December): an investment is left out only when its application date is after the year's last
// day (?2). An asset has no date of acquisition: every active one is listed.
constexpr auto kInvestments = R"sql(
SELECT name, institution, invested_amount, current_value FROM investments
WHERE family_id = ?1 AND active = 1
  AND (application_date IS NULL OR application_date NOT GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'
       OR application_date <= ?2)
ORDER BY name COLLATE NOCASE, id)sql";

constexpr auto kAssets = R"sql(
SELECT name, current_value FROM assets
WHERE family_id = ?1 AND active = 1
ORDER BY name COLLATE NOCASE, id)sql";

// Debts the family had on the year's last day (?2): registered by then (local calendar day), or
// registered later with a first due date or a payment on or before that day.
constexpr auto kDebts = R"sql(
SELECT id, name, current_balance FROM liabilities l
WHERE family_id = ?1
  AND (date(created_at, 'localtime') <= ?2 OR first_due_date <= ?2
       OR EXISTS (SELECT 1 FROM audit_log a
                  WHERE a.entity = 'liability' AND a.entity_id = l.id AND a.action = 'payment'
                    AND json_extract(a.payload, '$.date') <= ?2))
ORDER BY name COLLATE NOCASE, id)sql";

// What lowered a debt after the day (?2), each by what it took off the balance: the installments
// dated after it, the extra amortizations dated after it and not undone, and a settlement made
// after it (by the local day it was made: it carries no date of its own).
constexpr auto kReductionsAfter = R"sql(
SELECT json_extract(payload, '$.amount') FROM audit_log
WHERE entity = 'liability' AND action = 'payment' AND entity_id = ?1 AND json_extract(payload, '$.date') > ?2
UNION ALL
SELECT amount FROM liability_amortizations WHERE liability_id = ?1 AND status = 'active' AND date > ?2
UNION ALL
SELECT json_extract(payload, '$.previousBalance') FROM audit_log
WHERE entity = 'liability' AND action = 'settle' AND entity_id = ?1 AND date(created_at, 'localtime') > ?2)sql";

// One row per category part of the year's confirmed expenses whose category, or else its
// parent, carries a deduction mark.
constexpr auto kDeductibleRows = R"sql(
SELECT t.date, t.description, c.name, u.name, COALESCE(s.amount, t.amount),
       COALESCE(c.tax_deductible, p.tax_deductible)
FROM transactions t
LEFT JOIN transaction_splits s ON s.transaction_id = t.id
JOIN categories c ON c.id = COALESCE(s.category_id, t.category_id)
LEFT JOIN categories p ON p.id = c.parent_id
LEFT JOIN users u ON u.id = t.responsible_user_id
WHERE t.family_id = ?1 AND t.type = 'expense' AND t.status = 'confirmed' AND t.date BETWEEN ?2 AND ?3
  AND COALESCE(c.tax_deductible, p.tax_deductible) IS NOT NULL
ORDER BY t.date, t.created_at, t.id, s.position)sql";

// One row per category part of the year's confirmed income, named after its main category.
constexpr auto kIncomeRows = R"sql(
SELECT COALESCE(p.name, c.name), COALESCE(s.amount, t.amount)
FROM transactions t
LEFT JOIN transaction_splits s ON s.transaction_id = t.id
LEFT JOIN categories c ON c.id = COALESCE(s.category_id, t.category_id)
LEFT JOIN categories p ON p.id = c.parent_id
WHERE t.family_id = ?1 AND t.type = 'income' AND t.status = 'confirmed' AND t.date BETWEEN ?2 AND ?3
ORDER BY t.date, t.created_at, t.id, s.position)sql";

// The dividends lead: a few hundred of them, instead of every entry of the year.
constexpr auto kDividendRows = R"sql(
SELECT d.kind, t.amount
FROM investment_dividends d
CROSS JOIN transactions t ON t.id = d.transaction_id
WHERE t.family_id = ?1 AND t.status <> 'cancelled' AND t.date BETWEEN ?2 AND ?3)sql";

void check_year(std::int32_t year) {
  if (year < kMinYear || year > kMaxYear) throw invalid_input("ano inválido");
}

std::string first_day(std::int32_t year) { return fmt::format("{}-01-01", year); }
std::string last_day(std::int32_t year) { return fmt::format("{}-12-31", year); }

std::vector<TaxAccountLine> account_lines(db::Db& db, const std::string& family_id, std::int32_t year) {
  struct Account {
    std::string id;
    TaxAccountLine line;
  };
  std::vector<Account> accounts;
  db.query(
      kAccounts,
      [&](const db::Row& row) {
        Account a;
        a.id = row.text(0);
        a.line.name = row.text(1);
        a.line.institution = row.opt_text(2);
        a.line.active = row.boolean(3);
        accounts.push_back(std::move(a));
      },
      family_id);

  const std::vector<std::string> days = {last_day(year - 1), last_day(year)};
  std::vector<TaxAccountLine> out;
  for (Account& a : accounts) {
    const auto balances = accounts::account_balances_at(db, a.id, days);
    if (!balances[1]) continue;  // opened after the year
    a.line.previous = balances[0];
    a.line.current = balances[1];
    out.push_back(std::move(a.line));
  }
  return out;
}

std::vector<TaxHolding> investment_holdings(db::Db& db, const std::string& family_id, std::int32_t year) {
  std::vector<TaxHolding> out;
  db.query(
      kInvestments,
      [&](const db::Row& row) { out.push_back({row.text(0), row.opt_text(1), row.int64(2), row.int64(3)}); },
      family_id, last_day(year));
  return out;
}

std::vector<TaxHolding> asset_holdings(db::Db& db, const std::string& family_id) {
  std::vector<TaxHolding> out;
  db.query(
      kAssets, [&](const db::Row& row) { out.push_back({row.text(0), std::nullopt, row.int64(1), row.int64(1)}); },
      family_id);
  return out;
}

// A debt's balance at the year's end is its current balance with every reduction after the year
// added back: what was paid, amortized or settled later was still owed on the last day. A debt
// settled or archived after the year is listed with what it owed then.
std::vector<TaxDebt> debts_at_year_end(db::Db& db, const std::string& family_id, std::int32_t year) {
  struct Debt {
    std::string id;
    std::string name;
    std::int64_t balance = 0;
  };
  std::vector<Debt> debts;
  db.query(
      kDebts, [&](const db::Row& row) { debts.push_back({row.text(0), row.text(1), row.int64(2)}); }, family_id,
      last_day(year));

  const std::string year_end = last_day(year);
  std::vector<TaxDebt> out;
  for (const Debt& d : debts) {
    std::vector<std::int64_t> owed{d.balance};
    db.query(
        kReductionsAfter,
        [&](const db::Row& row) {
          if (!row.is_null(0)) owed.push_back(row.int64(0));
        },
        d.id, year_end);
    const std::int64_t balance = money::sum_money(owed);
    if (balance > 0) out.push_back({d.name, balance});
  }
  return out;
}

std::vector<DeductibleGroup> deductible_groups(db::Db& db, const std::string& family_id, std::int32_t year) {
  std::vector<DeductibleGroup> groups;
  db.query(
      kDeductibleRows,
      [&](const db::Row& row) {
        const auto kind = row.text(5) == "health" ? categories::TaxDeduction::health
                                                  : categories::TaxDeduction::education;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const DeductibleGroup& g) { return g.kind == kind; });
        if (group == groups.end()) {
          groups.push_back({kind, 0, {}});
          group = groups.end() - 1;
        }
        DeductibleItem item{row.text(0), row.text(1), row.text(2), row.opt_text(3), row.int64(4)};
        group->total = money::add_money(group->total, item.amount);
        group->items.push_back(std::move(item));
      },
      family_id, first_day(year), last_day(year));
  std::stable_sort(groups.begin(), groups.end(), [](const DeductibleGroup& a, const DeductibleGroup& b) {
    return a.kind == categories::TaxDeduction::health && b.kind != categories::TaxDeduction::health;
  });
  return groups;
}

std::vector<IncomeLine> income_lines(db::Db& db, const std::string& family_id, std::int32_t year) {
  std::vector<IncomeLine> lines;
  db.query(
      kIncomeRows,
      [&](const db::Row& row) {
        std::string name = row.is_null(0) ? std::string(kNoCategory) : row.text(0);
        auto line = std::find_if(lines.begin(), lines.end(), [&](const IncomeLine& l) { return l.category_name == name; });
        if (line == lines.end()) {
          lines.push_back({std::move(name), 0});
          line = lines.end() - 1;
        }
        line->amount = money::add_money(line->amount, row.int64(1));
      },
      family_id, first_day(year), last_day(year));
  std::stable_sort(lines.begin(), lines.end(),
                   [](const IncomeLine& a, const IncomeLine& b) { return a.amount > b.amount; });
  return lines;
}

}  // namespace

DividendSums dividends_by_kind(db::Db& db, std::string_view family_id, std::int32_t year) {
  using investments::DividendKind;
  constexpr std::array kOrder = {DividendKind::dividend, DividendKind::jcp, DividendKind::income, DividendKind::other};
  std::array<std::optional<std::int64_t>, kOrder.size()> sums{};
  db.query(
      kDividendRows,
      [&](const db::Row& row) {
        const DividendKind kind = investments::dividend_kind_from_text(row.text(0));
        auto& sum = sums[static_cast<std::size_t>(std::find(kOrder.begin(), kOrder.end(), kind) - kOrder.begin())];
        sum = money::add_money(sum.value_or(0), row.int64(1));
      },
      family_id, first_day(year), last_day(year));
  DividendSums out;
  for (std::size_t i = 0; i < kOrder.size(); ++i) {
    if (sums[i]) out.emplace_back(kOrder[i], *sums[i]);
  }
  return out;
}

TaxReport get_tax_report(db::Db& db, std::int32_t year) {
  check_year(year);
  const std::string family_id = current_family_id(db);

  TaxReport out;
  out.year = year;
  out.accounts = account_lines(db, family_id, year);
  out.investments = investment_holdings(db, family_id, year);
  out.assets = asset_holdings(db, family_id);
  out.debts = debts_at_year_end(db, family_id, year);
  out.deductibles = deductible_groups(db, family_id, year);
  out.incomes = income_lines(db, family_id, year);
  out.income_total = money::sum_money(out.incomes, &IncomeLine::amount);
  for (const auto& [kind, amount] : dividends_by_kind(db, family_id, year)) {
    out.dividends.push_back({kind, std::string(investments::dividend_label(kind)), amount});
  }
  return out;
}

}  // namespace valmora::services::reports
