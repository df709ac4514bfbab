// Commands of the period reports: by category, cash flow, balance evolution, expense split, top
// expenses, the annual statement, the yearly tax report and the year review. They only read.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "src/commands/command.h"
#include "src/commands/report_records.h"
#include "src/commands/tables.h"

namespace valmora::commands {
namespace {

namespace reports = services::reports;

// Puts the filter under one `filter` key. An empty argument object is refused with "falta o campo
// `filter`".
struct FilterArgs {
  reports::ReportFilter filter;
  static constexpr auto describe() { return record("Args", field("filter", &FilterArgs::filter)); }
};

// `year` and `month` name the last month of a run of `months` months. For example, 2024, 2 and 12
// cover 2023-03 through 2024-02. The fields are unsigned, so -1 is refused while reading, before
// any range check. `responsibleUserId` may be left out.
struct CashFlowArgs {
  std::int32_t year = 0;
  std::uint32_t month = 0;
  std::uint32_t months = 0;
  std::optional<std::string> responsible_user_id;
  // The 1 to 24 range on `months` and the month check are applied by the service, not by this
  // description.
  static constexpr auto describe() {
    return record("Args", field("year", &CashFlowArgs::year), field("month", &CashFlowArgs::month),
                  field("months", &CashFlowArgs::months),
                  field("responsibleUserId", &CashFlowArgs::responsible_user_id));
  }
};

// Same window as CashFlowArgs, without a responsible filter.
struct EvolutionArgs {
  std::int32_t year = 0;
  std::uint32_t month = 0;
  std::uint32_t months = 0;
  static constexpr auto describe() {
    return record("Args", field("year", &EvolutionArgs::year), field("month", &EvolutionArgs::month),
                  field("months", &EvolutionArgs::months));
  }
};

// `today` decides how many months of the year count. The tests show the year is checked before
// `today`, and `today` before the responsible.
struct AnnualStatementArgs {
  std::int32_t year = 0;
  TodayText today;
  std::optional<std::string> responsible_user_id;
  static constexpr auto describe() {
    return record("Args", field("year", &AnnualStatementArgs::year), field("today", &AnnualStatementArgs::today),
                  field("responsibleUserId", &AnnualStatementArgs::responsible_user_id));
  }
};

struct YearArgs {
  std::int32_t year = 0;
  static constexpr auto describe() { return record("Args", field("year", &YearArgs::year)); }
};

// Like AnnualStatementArgs, without the responsible filter.
struct YearReviewArgs {
  std::int32_t year = 0;
  TodayText today;
  static constexpr auto describe() {
    return record("Args", field("year", &YearReviewArgs::year), field("today", &YearReviewArgs::today));
  }
};

// Expenses and income share one service; only the ReportKind passed differs.
reports::CategoryReport report_expenses_by_category(Ctx& ctx, FilterArgs args) {
  return reports::category_report(ctx.db, args.filter, reports::ReportKind::Expense);
}

reports::CategoryReport report_income_by_category(Ctx& ctx, FilterArgs args) {
  return reports::category_report(ctx.db, args.filter, reports::ReportKind::Income);
}

reports::MonthlyTotals report_cash_flow(Ctx& ctx, CashFlowArgs args) {
  return reports::monthly_totals(ctx.db, args.year, args.month, args.months, args.responsible_user_id);
}

// The service result is wrapped as {"points": [...]}, so this reply is an object, while
// report_top_expenses answers with a bare array.
json report_balance_evolution(Ctx& ctx, EvolutionArgs args) {
  return json{{"points", to_json_value(reports::balance_evolution(ctx.db, args.year, args.month, args.months))}};
}

reports::ExpenseSplit report_expense_split(Ctx& ctx, FilterArgs args) {
  return reports::expense_split(ctx.db, args.filter);
}

// The reply is the vector itself, written as a JSON array of ExpenseRow objects.
std::vector<reports::ExpenseRow> report_top_expenses(Ctx& ctx, FilterArgs args) {
  return reports::top_expenses(ctx.db, args.filter);
}

reports::AnnualStatement annual_statement(Ctx& ctx, AnnualStatementArgs args) {
  return reports::build_annual_statement(ctx.db, args.year, args.today, args.responsible_user_id);
}

reports::TaxReport get_tax_report(Ctx& ctx, YearArgs args) { return reports::get_tax_report(ctx.db, args.year); }

reports::YearReview year_review(Ctx& ctx, YearReviewArgs args) {
  return reports::year_review(ctx.db, args.year, args.today);
}

// Each string is the name callers pass to invoke. It matches the bound function's name here, but
// nothing enforces that.
constexpr Command kReportCommands[] = {
    command<report_expenses_by_category>("report_expenses_by_category"),
    command<report_income_by_category>("report_income_by_category"),
    command<report_cash_flow>("report_cash_flow"),
    command<report_balance_evolution>("report_balance_evolution"),
    command<report_expense_split>("report_expense_split"),
    command<report_top_expenses>("report_top_expenses"),
    command<annual_statement>("annual_statement"),
    command<get_tax_report>("get_tax_report"),
    command<year_review>("year_review"),
};

}  // namespace

// kReportCommands has static storage, so the returned span stays valid for the life of the
// program.
std::span<const Command> report_commands() { return kReportCommands; }

}  // namespace valmora::commands
