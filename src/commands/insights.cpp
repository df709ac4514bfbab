// Commands of the insights: the spending alerts.
#include <span>
#include <string>
#include <vector>

#include "core/src/services/insights/spending_alerts.h"
#include "src/commands/command.h"
#include "src/commands/tables.h"

namespace valmora::commands {

namespace insights = services::insights;

// Each field pairs a SpendingAlert member with its JSON key, so these strings (for example
// "aboveBp" and "categoryId") are the exact keys the command's output carries.
template <>
struct Describe<insights::SpendingAlert> {
  using T = insights::SpendingAlert;
  static constexpr auto describe() {
    return record("SpendingAlert", field("categoryId", &T::category_id), field("name", &T::name),
                  field("color", &T::color), field("spent", &T::spent), field("typical", &T::typical),
                  field("aboveBp", &T::above_bp), field("months", &T::months));
  }
};

namespace {

struct TodayArgs {
  TodayText today;
  // The "today" key is required: a call without it is refused with INVALID_INPUT, and a day-first
  // date such as "15/03/2024" is refused too.
  static constexpr auto describe() { return record("Args", field("today", &TodayArgs::today)); }
};

// Forwards to the service using the context's database; when no family has been created yet, the
// call ends in a NOT_FOUND error.
std::vector<insights::SpendingAlert> spending_alerts(Ctx& ctx, TodayArgs args) {
  return insights::spending_alerts(ctx.db, args.today);
}

constexpr Command kInsightCommands[] = {
    command<spending_alerts>("spending_alerts"),
};

}  // namespace

// The span views a namespace-scope array, so it stays valid for the whole run.
std::span<const Command> insight_commands() { return kInsightCommands; }

}  // namespace valmora::commands
