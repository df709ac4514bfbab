// The net worth command: the figures of now, the monthly history and the change from the last
// stored month.
#include <span>
#include <string>

#include "core/src/services/patrimony/patrimony.h"
#include "src/commands/command.h"
#include "src/commands/tables.h"

namespace valmora::commands {

namespace patrimony = services::patrimony;

namespace {

// The command's only argument; describe() exposes it under the key "today" for the argument
// reader, with TodayText as its type.
struct TodayArgs {
  TodayText today;
  static constexpr auto describe() { return record("Args", field("today", &TodayArgs::today)); }
};

// Maps one set of figures to camelCase keys, used for both the current figures and every history
// row, so both carry the same eight keys.
json parts_json(const patrimony::NetWorthParts& p) {
  return {{"accounts", p.accounts},
          {"investments", p.investments},
          {"assets", p.assets},
          {"liabilities", p.liabilities},
          {"cards", p.cards},
          {"totalAssets", p.total_assets},
          {"totalLiabilities", p.total_liabilities},
          {"net", p.net}};
}

// Asks the patrimony service for the figures as of args.today and shapes them: each history month
// gets its parts plus month and netToday, where an empty optional becomes null.
json get_patrimony(Ctx& ctx, TodayArgs args) {
  const patrimony::Patrimony p = patrimony::get_patrimony(ctx.db, args.today);
  json history = json_list(p.history, [](const patrimony::PatrimonyMonth& m) {
    json row = parts_json(m.parts);
    row["month"] = m.month;
    row["netToday"] = to_json_optional_integer(m.net_today);
    return row;
  });
  // An empty change_since is written as JSON null rather than left out.
  return {{"current", parts_json(p.current)},
          {"history", std::move(history)},
          {"changeFromPrevious", to_json_optional_integer(p.change_from_previous)},
          {"changeSince", p.change_since ? json(*p.change_since) : json(nullptr)}};
}

// The table patrimony_commands() hands out; get_patrimony is its only entry.
constexpr Command kPatrimonyCommands[] = {
    command<get_patrimony>("get_patrimony"),
};

}  // namespace

std::span<const Command> patrimony_commands() { return kPatrimonyCommands; }

}  // namespace valmora::commands
