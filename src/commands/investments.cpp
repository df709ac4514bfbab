// Commands of the investments and the portfolio.
#include <optional>
#include <span>

#include "core/src/dates/clock.h"
#include "core/src/services/investments/benchmarks.h"
#include "src/commands/command.h"
#include "src/commands/investment_records.h"
#include "src/commands/tables.h"

namespace valmora::commands {
namespace {

namespace investments = services::investments;

// The yearly CDI as of the computer's local date.
json current_cdi_annual(Ctx& ctx) {
  return to_json_optional_integer(investments::current_cdi_annual(ctx.db, dates::local_today()));
}

constexpr Command kInvestmentCommands[] = {
    command<current_cdi_annual>("current_cdi_annual"),
};

}  // namespace

std::span<const Command> investment_commands() { return kInvestmentCommands; }

}  // namespace valmora::commands
