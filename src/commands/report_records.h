/*
 * Each Describe specialization names a record and pairs every JSON key with a member pointer, so
 * the snake_case members of the report types become camelCase keys. A member that is itself a
 * described record, or a vector of them (subcategories, categories, rows, items and so on), is
 * written through that type's own description, so the JSON nests exactly as the C++ types do.
 * NetWorthPoint is the one type given a JsonType writer instead of a description. The report
 * commands return these types and rely on these descriptions for their replies. ReportFilter's
 * description is also the one used when a filter is read from command arguments.
 */
#pragma once
// How the records of the period reports read and write as JSON. The lists of CategoryShare and
// ExpenseRow are written only through these descriptions, whichever command answers them.
#include <vector>

#include "core/src/services/reports/annual_statement.h"
#include "core/src/services/reports/balance_evolution.h"
#include "core/src/services/reports/category_report.h"
#include "core/src/services/reports/expense_split.h"
#include "core/src/services/reports/monthly_totals.h"
#include "core/src/services/reports/period.h"
#include "core/src/services/reports/tax_report.h"
#include "core/src/services/reports/year_review.h"
#include "src/commands/category_records.h"
#include "src/commands/investment_records.h"
#include "src/commands/record.h"

namespace valmora::commands {

// Read from the `filter` argument of several report commands. A missing `from` or `to` is refused
// with "falta o campo `to`"-style messages. `responsibleUserId` may be null. In the tests, padded
// dates and a blank responsible are accepted and treated as no responsible.
template <>
struct Describe<services::reports::ReportFilter> {
  using T = services::reports::ReportFilter;
  // The key strings are the wire names. Renaming a key changes the API for every command that
  // reads or returns this record.
  static constexpr auto describe() {
    return record("ReportFilter", field("from", &T::from), field("to", &T::to),
                  field("responsibleUserId", &T::responsible_user_id));
  }
};

// A breakdown of one main category. `direct` marks the part booked on the main category itself,
// not on a child. In the tests, a main category of 100000 with 30000 direct and 70000 on one child
// gives shareBp 3000 and 7000. These shares are relative to the parent, not to the report total.
template <>
struct Describe<services::reports::SubcategoryShare> {
  using T = services::reports::SubcategoryShare;
  static constexpr auto describe() {
    return record("SubcategoryShare", field("categoryId", &T::category_id), field("name", &T::name),
                  field("direct", &T::direct), field("amount", &T::amount), field("shareBp", &T::share_bp),
                  field("count", &T::count));
  }
};

// `shareBp` is in hundredths of a percent, so 10000 is the whole report. The tests expect 4785 for
// 100000 out of 209000, and 431 for 9000. `color` may be null. `subcategories` is an empty array
// when nothing is booked below the category.
template <>
struct Describe<services::reports::CategoryShare> {
  using T = services::reports::CategoryShare;
  static constexpr auto describe() {
    return record("CategoryShare", field("categoryId", &T::category_id), field("name", &T::name),
                  field("color", &T::color), field("amount", &T::amount), field("shareBp", &T::share_bp),
                  field("count", &T::count), field("subcategories", &T::subcategories));
  }
};

// `total` is the sum the shares are taken from. An empty period gives total 0 and an empty
// categories array.
template <>
struct Describe<services::reports::CategoryReport> {
  using T = services::reports::CategoryReport;
  static constexpr auto describe() {
    // `categories` holds CategoryShare values, so each element is written through the
    // CategoryShare description above, with its own nested subcategories.
    return record("CategoryReport", field("total", &T::total), field("categories", &T::categories));
  }
};

// One month of a cash-flow run. `savingsRateBp` is null when the month has no income. Income
// 100000 against expense 125000 gives net -25000 and savingsRateBp -2500.
template <>
struct Describe<services::reports::MonthTotals> {
  using T = services::reports::MonthTotals;
  // `year` and `month` are written as separate numbers, not as a "YYYY-MM" text. NetWorthPoint,
  // further down, uses the text form instead.
  static constexpr auto describe() {
    return record("MonthTotals", field("year", &T::year), field("month", &T::month), field("income", &T::income),
                  field("expense", &T::expense), field("net", &T::net), field("savingsRateBp", &T::savings_rate_bp));
  }
};

// The run totals are sums over every element of `months`. The tests expect totalIncome 100000 and
// totalExpense 175000, giving totalNet -75000 and savingsRateBp -7500.
template <>
struct Describe<services::reports::MonthlyTotals> {
  using T = services::reports::MonthlyTotals;
  static constexpr auto describe() {
    return record("MonthlyTotals", field("months", &T::months), field("totalIncome", &T::total_income),
                  field("totalExpense", &T::total_expense), field("totalNet", &T::total_net),
                  field("savingsRateBp", &T::savings_rate_bp));
  }
};

// `date` is the last day of the month the balance is taken on (for example 2024-02-29). `accounts`
// is how many accounts entered that balance.
template <>
struct Describe<services::reports::BalancePoint> {
  using T = services::reports::BalancePoint;
  static constexpr auto describe() {
    return record("BalancePoint", field("year", &T::year), field("month", &T::month), field("date", &T::date),
                  field("balance", &T::balance), field("accounts", &T::accounts));
  }
};

// `userId` is null for the row of expenses with no responsible, which the tests name "Sem
// responsável".
template <>
struct Describe<services::reports::ResponsibleShare> {
  using T = services::reports::ResponsibleShare;
  static constexpr auto describe() {
    return record("ResponsibleShare", field("userId", &T::user_id), field("name", &T::name),
                  field("amount", &T::amount), field("shareBp", &T::share_bp), field("count", &T::count));
  }
};

// `kind` tells whether `id` names an account or a credit card ("account" or "card" in the tests).
// The same id value can therefore refer to either table.
template <>
struct Describe<services::reports::PaymentShare> {
  using T = services::reports::PaymentShare;
  static constexpr auto describe() {
    return record("PaymentShare", field("kind", &T::kind), field("id", &T::id), field("name", &T::name),
                  field("amount", &T::amount), field("shareBp", &T::share_bp), field("count", &T::count));
  }
};

// Two views of the same expenses. In the tests both `byResponsible` and `byPayment` add up to
// `total` (60000 + 40000 = 100000).
template <>
struct Describe<services::reports::ExpenseSplit> {
  using T = services::reports::ExpenseSplit;
  static constexpr auto describe() {
    // `byResponsible` and `byPayment` are vectors of the two share types above, so each list
    // element is an object, and an empty period gives empty arrays.
    return record("ExpenseSplit", field("total", &T::total), field("byResponsible", &T::by_responsible),
                  field("byPayment", &T::by_payment));
  }
};

// One row per expense part. An entry split across categories yields one row per part, all with the
// same `id`. `categoryName` of a subcategory joins parent and child with " › ". `categoryId` and
// `responsibleName` are null when unset.
template <>
struct Describe<services::reports::ExpenseRow> {
  using T = services::reports::ExpenseRow;
  static constexpr auto describe() {
    // `paymentKind`, `paymentId` and `paymentName` carry the same account-or-card pair as
    // PaymentShare. The expected rows in the tests use the values "card" and "account".
    return record("ExpenseRow", field("id", &T::id), field("description", &T::description), field("date", &T::date),
                  field("amount", &T::amount), field("categoryId", &T::category_id),
                  field("categoryName", &T::category_name), field("paymentKind", &T::payment_kind),
                  field("paymentId", &T::payment_id), field("paymentName", &T::payment_name),
                  field("responsibleName", &T::responsible_name));
  }
};

// `months` holds twelve monthly amounts, January first. `level` 0 is a main category and 1 a row
// below it. In the tests, a total of 1900 over 5 counted months gives average 380. Against a
// previous total of 100, `changeBp` is 180000. A drop from 300 to 0 gives -10000.
template <>
struct Describe<services::reports::AnnualStatementRow> {
  using T = services::reports::AnnualStatementRow;
  static constexpr auto describe() {
    return record("AnnualStatementRow", field("categoryId", &T::category_id), field("name", &T::name),
                  field("level", &T::level), field("months", &T::months), field("total", &T::total),
                  field("average", &T::average), field("previousTotal", &T::previous_total),
                  field("changeBp", &T::change_bp));
  }
};

// Carries the same totals as a row, summed over the section, with `rows` listing its categories.
template <>
struct Describe<services::reports::AnnualStatementSection> {
  using T = services::reports::AnnualStatementSection;
  static constexpr auto describe() {
    // The section's `months`, `total` and `average` follow the same shape as those of
    // AnnualStatementRow, which keeps rows and section totals aligned column by column.
    return record("AnnualStatementSection", field("rows", &T::rows), field("months", &T::months),
                  field("total", &T::total), field("average", &T::average),
                  field("previousTotal", &T::previous_total), field("changeBp", &T::change_bp));
  }
};

// `result` is the per-month net of the two sections. In the tests, income 5000 and expense 1900
// give resultTotal 3100 and savingsRateBp 6200. `previousSavingsRateBp` is null when the previous
// year had no income. `monthsCounted` was 5 for a "today" in May.
template <>
struct Describe<services::reports::AnnualStatement> {
  using T = services::reports::AnnualStatement;
  static constexpr auto describe() {
    // `income` and `expense` are AnnualStatementSection values, so each nests its own rows.
    // `result` sits next to them as a twelve-month list.
    return record("AnnualStatement", field("year", &T::year), field("income", &T::income),
                  field("expense", &T::expense), field("result", &T::result), field("resultTotal", &T::result_total),
                  field("previousResultTotal", &T::previous_result_total),
                  field("savingsRateBp", &T::savings_rate_bp),
                  field("previousSavingsRateBp", &T::previous_savings_rate_bp),
                  field("monthsCounted", &T::months_counted));
  }
};

// The tax records below map one member to one key each. They are filled only by get_tax_report,
// which nests them in TaxReport.
template <>
struct Describe<services::reports::TaxAccountLine> {
  using T = services::reports::TaxAccountLine;
  static constexpr auto describe() {
    return record("TaxAccountLine", field("name", &T::name), field("institution", &T::institution),
                  field("active", &T::active), field("previous", &T::previous), field("current", &T::current));
  }
};

template <>
struct Describe<services::reports::TaxHolding> {
  using T = services::reports::TaxHolding;
  static constexpr auto describe() {
    return record("TaxHolding", field("name", &T::name), field("detail", &T::detail), field("cost", &T::cost),
                  field("current", &T::current));
  }
};

template <>
struct Describe<services::reports::TaxDebt> {
  using T = services::reports::TaxDebt;
  static constexpr auto describe() {
    return record("TaxDebt", field("name", &T::name), field("balanceAtYearEnd", &T::balance_at_year_end));
  }
};

template <>
struct Describe<services::reports::DeductibleItem> {
  using T = services::reports::DeductibleItem;
  static constexpr auto describe() {
    return record("DeductibleItem", field("date", &T::date), field("description", &T::description),
                  field("categoryName", &T::category_name), field("responsibleName", &T::responsible_name),
                  field("amount", &T::amount));
  }
};

template <>
struct Describe<services::reports::DeductibleGroup> {
  using T = services::reports::DeductibleGroup;
  static constexpr auto describe() {
    return record("DeductibleGroup", field("kind", &T::kind), field("total", &T::total), field("items", &T::items));
  }
};

template <>
struct Describe<services::reports::IncomeLine> {
  using T = services::reports::IncomeLine;
  static constexpr auto describe() {
    return record("IncomeLine", field("categoryName", &T::category_name), field("amount", &T::amount));
  }
};

template <>
struct Describe<services::reports::DividendLine> {
  using T = services::reports::DividendLine;
  static constexpr auto describe() {
    return record("DividendLine", field("kind", &T::kind), field("label", &T::label), field("amount", &T::amount));
  }
};

// Groups the lists above under one year. Each element is written through its own description, so
// this record only fixes the top-level keys.
template <>
struct Describe<services::reports::TaxReport> {
  using T = services::reports::TaxReport;
  static constexpr auto describe() {
    // `incomeTotal` is a separate key next to the `incomes` list rather than a member of each
    // IncomeLine.
    return record("TaxReport", field("year", &T::year), field("accounts", &T::accounts),
                  field("investments", &T::investments), field("assets", &T::assets), field("debts", &T::debts),
                  field("deductibles", &T::deductibles), field("incomes", &T::incomes),
                  field("incomeTotal", &T::income_total), field("dividends", &T::dividends));
  }
};

// The record name is "YearTotals", not the C++ type name, so messages naming this record use that
// name.
template <>
struct Describe<services::reports::MonthSums> {
  using T = services::reports::MonthSums;
  static constexpr auto describe() {
    return record("YearTotals", field("income", &T::income), field("expense", &T::expense), field("net", &T::net),
                  field("savingsRateBp", &T::savings_rate_bp));
  }
};

// A month's net worth is written as the pair ["YYYY-MM", net].
template <>
struct JsonType<services::reports::NetWorthPoint> {
  // json::array keeps its order, so the month is always element 0 and the net element 1. A reader
  // must index the pair rather than look up keys.
  static json write(const services::reports::NetWorthPoint& p) { return json::array({p.month, p.net}); }
};

// Gathers year totals, monthly series and top lists for one year. Each nested member is written
// through the description or JsonType of its own type.
template <>
struct Describe<services::reports::YearReview> {
  using T = services::reports::YearReview;
  static constexpr auto describe() {
    return record("YearReview", field("year", &T::year), field("totals", &T::totals), field("previous", &T::previous),
                  field("months", &T::months), field("bestMonth", &T::best_month),
                  field("worstMonth", &T::worst_month), field("topCategories", &T::top_categories),
                  field("topExpenses", &T::top_expenses), field("patrimonyStart", &T::patrimony_start),
                  field("patrimonyEnd", &T::patrimony_end), field("dividends", &T::dividends),
                  field("goalsCompleted", &T::goals_completed),
                  field("subscriptionsMonthly", &T::subscriptions_monthly),
                  field("transactionsCount", &T::transactions_count));
  }
};

}  // namespace valmora::commands
