// Commands of the month and year budgets and of the seasonal items.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/src/services/budgets/month_commands.h"
#include "core/src/services/budgets/month_view.h"
#include "core/src/services/budgets/seasonal_items.h"
#include "core/src/services/budgets/year_commands.h"
#include "core/src/services/budgets/year_view.h"
#include "src/commands/command.h"
#include "src/commands/tables.h"

namespace valmora::commands {

namespace budgets = services::budgets;

// Gives BudgetStatus its wire text. In the month test a line with 79999 spent of 100000 reads
// "ok", and one with 80000 spent reads "warning".
template <>
struct EnumText<budgets::BudgetStatus> {
  using E = budgets::BudgetStatus;
  // Each of the three enumerators is paired with exactly one text.
  static constexpr EnumName<E> kNames[] = {{E::ok, "ok"}, {E::warning, "warning"}, {E::over, "over"}};
};

// Maps each BudgetLine member to its camelCase key. The exact reply in the month test lists keys
// alphabetically, so the order here does not set key order on output. In that test a budget of
// 100000 with 79999 spent and 1000 pending gives remaining 20001 and usedPercent 79. Pending is
// reported but not subtracted, and the percent is cut to a whole number.
template <>
struct Describe<budgets::BudgetLine> {
  using T = budgets::BudgetLine;
  static constexpr auto describe() {
    return record("BudgetLine", field("categoryId", &T::category_id), field("categoryName", &T::category_name),
                  field("color", &T::color), field("categoryActive", &T::category_active),
                  field("budgeted", &T::budgeted), field("seasonal", &T::seasonal),
                  field("seasonalItems", &T::seasonal_items), field("hasBudget", &T::has_budget),
                  field("rollover", &T::rollover), field("carried", &T::carried), field("available", &T::available),
                  field("spent", &T::spent), field("pending", &T::pending), field("remaining", &T::remaining),
                  field("usedPercent", &T::used_percent), field("status", &T::status));
  }
};

// Spending in categories without a budget for the month. An entry with no category appears with
// categoryId null under the name "Sem categoria", as the month test's 500 does.
template <>
struct Describe<budgets::UnbudgetedSpending> {
  using T = budgets::UnbudgetedSpending;
  static constexpr auto describe() {
    return record("UnbudgetedSpending", field("categoryId", &T::category_id),
                  field("categoryName", &T::category_name), field("color", &T::color), field("spent", &T::spent),
                  field("pending", &T::pending));
  }
};

// The month as a whole. In the month test totalSpent is 79999, while the uncategorized 500 appears
// only in unbudgeted and unbudgetedTotal, so the totals cover budgeted lines alone.
template <>
struct Describe<budgets::BudgetMonthView> {
  using T = budgets::BudgetMonthView;
  static constexpr auto describe() {
    return record("BudgetMonthView", field("year", &T::year), field("month", &T::month), field("lines", &T::lines),
                  field("totalBudgeted", &T::total_budgeted), field("totalAvailable", &T::total_available),
                  field("totalSpent", &T::total_spent), field("totalPending", &T::total_pending),
                  field("totalRemaining", &T::total_remaining), field("totalUsedPercent", &T::total_used_percent),
                  field("totalStatus", &T::total_status), field("unbudgeted", &T::unbudgeted),
                  field("unbudgetedTotal", &T::unbudgeted_total));
  }
};

// Reply of copy_previous_budgets: how many budgets were copied, with the resulting month view
// nested under "month".
template <>
struct Describe<budgets::BudgetMonthCopy> {
  using T = budgets::BudgetMonthCopy;
  static constexpr auto describe() {
    return record("BudgetMonthCopy", field("copied", &T::copied), field("month", &T::month));
  }
};

// One month cell of a year line. budgeted is null for a month sent as null to set_year_budgets, as
// July is in the year test.
template <>
struct Describe<budgets::BudgetYearMonth> {
  using T = budgets::BudgetYearMonth;
  static constexpr auto describe() {
    return record("BudgetYearMonth", field("budgeted", &T::budgeted), field("seasonal", &T::seasonal),
                  field("spent", &T::spent), field("pending", &T::pending));
  }
};

// One category's row in the year view. months is indexed from zero, so months[6] is July.
template <>
struct Describe<budgets::BudgetYearLine> {
  using T = budgets::BudgetYearLine;
  static constexpr auto describe() {
    return record("BudgetYearLine", field("categoryId", &T::category_id), field("categoryName", &T::category_name),
                  field("color", &T::color), field("categoryActive", &T::category_active),
                  field("months", &T::months), field("planned", &T::planned), field("spent", &T::spent),
                  field("projection", &T::projection), field("lastYearSpent", &T::last_year_spent));
  }
};

// A stored seasonal item as the year view lists it. endYear is null when the input leaves it out,
// and categoryName comes from the item's category.
template <>
struct Describe<budgets::SeasonalItem> {
  using T = budgets::SeasonalItem;
  static constexpr auto describe() {
    return record("SeasonalItem", field("id", &T::id), field("description", &T::description),
                  field("categoryId", &T::category_id), field("categoryName", &T::category_name),
                  field("amount", &T::amount), field("month", &T::month), field("startYear", &T::start_year),
                  field("endYear", &T::end_year));
  }
};

// The year view. In the year test, eleven months of 100000 (July null) give planned 1100000. A
// today of 2025-03-10 gives monthsElapsed 2 for 2025 and 0 for 2026. A single item of 13 gives
// seasonalTotal 13 and monthlyProvision 2.
template <>
struct Describe<budgets::BudgetYearView> {
  using T = budgets::BudgetYearView;
  static constexpr auto describe() {
    return record("BudgetYearView", field("year", &T::year), field("lines", &T::lines),
                  field("plannedByMonth", &T::planned_by_month), field("spentByMonth", &T::spent_by_month),
                  field("planned", &T::planned), field("spent", &T::spent), field("projection", &T::projection),
                  field("seasonalItems", &T::seasonal_items), field("seasonalTotal", &T::seasonal_total),
                  field("monthlyProvision", &T::monthly_provision), field("monthsElapsed", &T::months_elapsed));
  }
};

// Reply of copy_previous_year_budgets: the count copied, with the target year's view nested under
// "year". Copying eleven filled months into 2026 reports 11.
template <>
struct Describe<budgets::BudgetYearCopy> {
  using T = budgets::BudgetYearCopy;
  static constexpr auto describe() {
    return record("BudgetYearCopy", field("copied", &T::copied), field("year", &T::year));
  }
};

// Seasonal item input, shared by create and update. The service trims the description and
// collapses inner spaces, so "  IPVA   carro " is stored as "IPVA carro". It refuses an endYear
// earlier than startYear.
template <>
struct Describe<budgets::SeasonalInput> {
  using T = budgets::SeasonalInput;
  static constexpr auto describe() {
    return record("SeasonalInput", field("description", &T::description), field("categoryId", &T::category_id),
                  field("amount", &T::amount), field("month", &T::month), field("startYear", &T::start_year),
                  field("endYear", &T::end_year));
  }
};

namespace {

// Year and month for the month commands. copy_previous_budgets uses the same record and copies
// into this month from the month before.
struct MonthArgs {
  std::int32_t year = 0;
  // Unsigned, so -1 fails at parsing with a u32 type error. 0 and 13 parse, and the service then
  // refuses them as "mês inválido".
  std::uint32_t month = 0;
  static constexpr auto describe() {
    return record("Args", field("year", &MonthArgs::year), field("month", &MonthArgs::month));
  }
};

// Input of set_budget. With month 13 and amount -1 the reply names the month. An amount of 0 is
// still kept as a budget, with hasBudget true and budgeted 0.
struct SetBudgetArgs {
  std::int32_t year = 0;
  std::uint32_t month = 0;
  std::string category_id;
  std::int64_t amount = 0;
  static constexpr auto describe() {
    return record("Args", field("year", &SetBudgetArgs::year), field("month", &SetBudgetArgs::month),
                  field("categoryId", &SetBudgetArgs::category_id), field("amount", &SetBudgetArgs::amount));
  }
};

// Field order is also the position order. remove_budget accepts [year, month, categoryId] as a
// JSON array and refuses a two-element array because the record has three fields.
struct RemoveBudgetArgs {
  std::int32_t year = 0;
  std::uint32_t month = 0;
  std::string category_id;
  static constexpr auto describe() {
    return record("Args", field("year", &RemoveBudgetArgs::year), field("month", &RemoveBudgetArgs::month),
                  field("categoryId", &RemoveBudgetArgs::category_id));
  }
};

// For year reads and year copies. today decides monthsElapsed in the reply.
struct YearArgs {
  std::int32_t year = 0;
  // Any text passes parsing here. "ontem" reaches the service, and its error lacks the "argumentos
  // inválidos" prefix that parsing errors carry.
  TodayText today;
  static constexpr auto describe() {
    return record("Args", field("year", &YearArgs::year), field("today", &YearArgs::today));
  }
};

// Input of set_year_budgets. The answer is the year view rebuilt after the write.
struct SetYearArgs {
  std::string category_id;
  std::int32_t year = 0;
  // One entry per month starting with January. A null entry leaves that month without a budget, so
  // eleven numbers and one null plan eleven months.
  std::vector<std::optional<std::int64_t>> amounts;
  TodayText today;
  static constexpr auto describe() {
    return record("Args", field("categoryId", &SetYearArgs::category_id), field("year", &SetYearArgs::year),
                  field("amounts", &SetYearArgs::amounts), field("today", &SetYearArgs::today));
  }
};

// year and today let the reply be the year view rebuilt after the item is added.
struct CreateSeasonalArgs {
  budgets::SeasonalInput input;
  std::int32_t year = 0;
  TodayText today;
  static constexpr auto describe() {
    return record("Args", field("input", &CreateSeasonalArgs::input), field("year", &CreateSeasonalArgs::year),
                  field("today", &CreateSeasonalArgs::today));
  }
};

// Same as for creation, plus the id of the item to change. An endYear before startYear is refused.
struct UpdateSeasonalArgs {
  std::string id;
  budgets::SeasonalInput input;
  std::int32_t year = 0;
  TodayText today;
  static constexpr auto describe() {
    return record("Args", field("id", &UpdateSeasonalArgs::id), field("input", &UpdateSeasonalArgs::input),
                  field("year", &UpdateSeasonalArgs::year), field("today", &UpdateSeasonalArgs::today));
  }
};

// An id that matches no item answers NOT_FOUND with "gasto sazonal não encontrado".
struct DeleteSeasonalArgs {
  std::string id;
  std::int32_t year = 0;
  TodayText today;
  static constexpr auto describe() {
    return record("Args", field("id", &DeleteSeasonalArgs::id), field("year", &DeleteSeasonalArgs::year),
                  field("today", &DeleteSeasonalArgs::today));
  }
};

// The month view as the interface receives it.
json serialize_budget_month(const budgets::BudgetMonthView& view) { return to_json_value(view); }

// The month commands return the view already serialized as json. The year commands below return
// the struct and leave its conversion to command<>.
json get_budget_month(Ctx& ctx, MonthArgs args) {
  return serialize_budget_month(budgets::build_budget_month(ctx.db, args.year, args.month));
}

// Writes the budget, then answers with the whole month view rebuilt after the write.
json set_budget(Ctx& ctx, SetBudgetArgs args) {
  return serialize_budget_month(budgets::set_budget(ctx.db, args.year, args.month, args.category_id, args.amount));
}

// Answers the month view without the removed budget. A category with no budget that month gives
// NOT_FOUND.
json remove_budget(Ctx& ctx, RemoveBudgetArgs args) {
  return serialize_budget_month(budgets::remove_budget(ctx.db, args.year, args.month, args.category_id));
}

// Copies the previous month's budgets into year/month. In the test a second call for the same
// month reports 0 copied.
budgets::BudgetMonthCopy copy_previous_budgets(Ctx& ctx, MonthArgs args) {
  return budgets::copy_previous_budgets(ctx.db, args.year, args.month);
}

// Builds the year view, with today setting monthsElapsed.
budgets::BudgetYearView get_budget_year(Ctx& ctx, YearArgs args) {
  return budgets::build_budget_year(ctx.db, args.year, args.today);
}

// Writes the months of one category, then answers the rebuilt year view.
budgets::BudgetYearView set_year_budgets(Ctx& ctx, SetYearArgs args) {
  return budgets::set_year_budgets(ctx.db, args.category_id, args.year, args.amounts, args.today);
}

// Copies the previous year's budgets into year.
budgets::BudgetYearCopy copy_previous_year_budgets(Ctx& ctx, YearArgs args) {
  return budgets::copy_previous_year_budgets(ctx.db, args.year, args.today);
}

// Each seasonal command changes an item, then answers the year view for year as of today.
budgets::BudgetYearView create_seasonal_item(Ctx& ctx, CreateSeasonalArgs args) {
  return budgets::create_seasonal_item(ctx.db, args.input, args.year, args.today);
}

budgets::BudgetYearView update_seasonal_item(Ctx& ctx, UpdateSeasonalArgs args) {
  return budgets::update_seasonal_item(ctx.db, args.id, args.input, args.year, args.today);
}

budgets::BudgetYearView delete_seasonal_item(Ctx& ctx, DeleteSeasonalArgs args) {
  return budgets::delete_seasonal_item(ctx.db, args.id, args.year, args.today);
}

// Binds each invocable name to the handler given as template argument. The strings are the names
// that callers pass to invoke.
constexpr Command kBudgetCommands[] = {
    command<get_budget_month>("get_budget_month"),
    command<set_budget>("set_budget"),
    command<remove_budget>("remove_budget"),
    command<copy_previous_budgets>("copy_previous_budgets"),
    command<get_budget_year>("get_budget_year"),
    command<set_year_budgets>("set_year_budgets"),
    command<copy_previous_year_budgets>("copy_previous_year_budgets"),
    command<create_seasonal_item>("create_seasonal_item"),
    command<update_seasonal_item>("update_seasonal_item"),
    command<delete_seasonal_item>("delete_seasonal_item"),
};

}  // namespace

// The array has static storage, so the returned span stays valid for the whole program.
std::span<const Command> budget_commands() { return kBudgetCommands; }

}  // namespace valmora::commands
