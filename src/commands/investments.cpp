// Commands of the investments and the portfolio. Every command that changes an investment
// answers the whole investment list, built after its change is committed.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/src/dates/clock.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/investments/benchmarks.h"
#include "core/src/services/investments/editing.h"
#include "src/commands/command.h"
#include "src/commands/investment_records.h"
#include "src/commands/tables.h"

namespace valmora::commands {

namespace investments = services::investments;
namespace returns = services::returns;

namespace {

// Empty optionals become null, so every key of an answer object is written even when it has no
// value; the integer form forwards to the shared writer.
json opt(const std::optional<std::int64_t>& v) { return to_json_optional_integer(v); }
// A string is written as held; bad bytes are only replaced later, when answer_text writes the
// whole answer.
json opt(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }

// Shared by the list's overall total and by each by-type row, which then adds its type and count
// to the same object.
json totals_json(const investments::InvestmentTotals& t) {
  return {{"invested", t.invested}, {"current", t.current}, {"result", t.result},
          {"resultPercentBp", opt(t.result_percent_bp)}};
}

// Joins the stored record (s) with the figures the view derives from it: result, dividends and
// index comparisons. The order written here does not reach the output, since json objects keep
// their keys sorted.
json view_json(const investments::InvestmentView& v) {
  const auto& s = v.stored;
  json out = {
      {"id", s.id},
      {"name", s.name},
      {"institution", opt(s.institution)},
      {"type", investments::investment_type_name(s.type)},
      {"quantityE8", opt(s.quantity_e8)},
      {"averagePrice", opt(s.average_price)},
      {"investedAmount", s.invested_amount},
      {"currentValue", s.current_value},
      {"applicationDate", opt(s.application_date)},
      {"responsibleUserId", opt(s.responsible_user_id)},
      {"active", s.active},
      {"result", v.result},
      {"resultPercentBp", opt(v.result_percent_bp)},
      {"indexer", s.indexer ? json(investments::indexer_name(*s.indexer)) : json(nullptr)},
      {"indexerPercentBp", opt(s.indexer_percent_bp)},
      {"accruedUntil", opt(s.accrued_until)},
      {"quoteSymbol", opt(s.quote_symbol)},
      {"quoteUpdatedAt", opt(s.quote_updated_at)},
      {"dividendsTotal", v.dividends_total},
      {"resultWithDividends", v.result_with_dividends},
      {"resultWithDividendsBp", opt(v.result_with_dividends_bp)},
      {"percentOfCdiBp", opt(v.percent_of_cdi_bp)},
      {"realGainBp", opt(v.real_gain_bp)},
      {"indexValue", opt(v.index_value)},
  };
  // quote and benchmark are nested objects when present and null otherwise. They are added after
  // the literal so the conditional can pick between the two json forms.
  out["quote"] = v.quote ? json{{"price", v.quote->price},
                                {"changeBp", opt(v.quote->change_bp)},
                                {"fetchedAt", v.quote->fetched_at}}
                         : json(nullptr);
  // The benchmark dates go out as text through to_string, while the other dates are handed to json
  // as the view holds them.
  out["benchmark"] = v.benchmark ? json{{"from", v.benchmark->from.to_string()},
                                        {"to", v.benchmark->to.to_string()},
                                        {"cdiBp", opt(v.benchmark->cdi_bp)},
                                        {"ipcaBp", opt(v.benchmark->ipca_bp)}}
                                 : json(nullptr);
  return out;
}

// One period of a return, used both in every group's period list and for the optional period of a
// history.
json period_json(const returns::PeriodReturn& p) {
  return {{"key", p.key},
          {"from", p.from},
          {"to", p.to},
          {"startValue", p.start_value},
          {"endValue", p.end_value},
          {"netFlows", p.net_flows},
          {"gain", p.gain},
          {"returnBp", opt(p.return_bp)},
          {"cdiBp", opt(p.cdi_bp)},
          {"ipcaBp", opt(p.ipca_bp)},
          {"percentOfCdiBp", opt(p.percent_of_cdi_bp)},
          {"realGainBp", opt(p.real_gain_bp)}};
}

// A group is the portfolio, one investment type or one investment, each with its periods in list
// order.
json group_json(const returns::PeriodReturnGroup& g) {
  return {{"id", g.id}, {"name", g.name}, {"periods", json_list(g.periods, period_json)}};
}

}  // namespace

// By-type rows are built one by one because each joins totals_json with the type's text and count;
// the investments go through json_list in the order the service returned them.
json to_json_investment_list(const investments::InvestmentList& list) {
  json by_type = json::array();
  for (const auto& line : list.by_type) {
    json row = totals_json(line.totals);
    row["type"] = investments::investment_type_name(line.type);
    row["count"] = line.count;
    by_type.push_back(std::move(row));
  }
  return {{"investments", json_list(list.investments, view_json)},
          {"byType", std::move(by_type)},
          {"total", totals_json(list.total)}};
}

json to_json_movements(const std::vector<investments::InvestmentMovement>& list) {
  return json_list(list, [](const investments::InvestmentMovement& m) {
    // The kind is written as deposit for a deposit and as redeem for every other kind.
    return json{{"id", m.id},
                {"kind", m.kind == investments::MovementKind::deposit ? "deposit" : "redeem"},
                {"amount", m.amount},
                {"date", m.date},
                {"investedDelta", m.invested_delta},
                {"quantityDeltaE8", opt(m.quantity_delta_e8)},
                {"accountId", opt(m.account_id)},
                {"accountName", opt(m.account_name)},
                {"transactionId", opt(m.transaction_id)},
                {"undone", m.undone}};
  });
}

json to_json_dividend_list(const std::vector<investments::DividendView>& list) {
  return json_list(list, [](const investments::DividendView& d) {
    // Keys are listed alphabetically here, but the output is sorted either way.
    return json{{"accountName", opt(d.account_name)}, {"amount", d.amount},
                {"date", d.date},                     {"id", d.id},
                {"investmentId", d.investment_id},    {"kind", investments::dividend_kind_name(d.kind)},
                {"transactionId", d.transaction_id}};
  });
}

json to_json_allocation(const investments::AllocationView& view) {
  // targetValue and difference come per line from the service; the suggestion, when present, is
  // written as the type's text, otherwise as null.
  return {{"hasTargets", view.has_targets},
          {"lines", json_list(view.lines,
                              [](const investments::AllocationLine& l) {
                                return json{{"current", l.current},       {"currentBp", l.current_bp},
                                            {"difference", l.difference}, {"targetBp", l.target_bp},
                                            {"targetValue", l.target_value},
                                            {"type", investments::investment_type_name(l.type)}};
                              })},
          {"suggestion",
           view.suggestion ? json(investments::investment_type_name(*view.suggestion)) : json(nullptr)},
          {"total", view.total}};
}

json to_json_portfolio_returns(const returns::PortfolioReturns& r) {
  // since is null when the service gives no starting date.
  return {{"portfolio", group_json(r.portfolio)},
          {"byType", json_list(r.by_type, group_json)},
          {"byInvestment", json_list(r.by_investment, group_json)},
          {"since", opt(r.since)}};
}

json to_json_portfolio_history(const returns::PortfolioHistory& h) {
  // Points keep the service's order; period is null when the history has none.
  return {{"points", json_list(h.points,
                               [](const returns::HistoryPoint& p) {
                                 return json{{"date", p.date},
                                             {"value", p.value},
                                             {"invested", p.invested},
                                             {"indexBp", p.index_bp}};
                               })},
          {"period", h.period ? period_json(*h.period) : json(nullptr)}};
}

namespace {

// Each Args struct is the request shape of one command: describe names its keys, and the request
// is read into it before the handler is called.
struct CreateArgs {
  investments::InvestmentInput input;
  static constexpr auto describe() { return record("Args", field("input", &CreateArgs::input)); }
};

struct UpdateArgs {
  std::string id;
  investments::InvestmentInput input;
  static constexpr auto describe() {
    return record("Args", field("id", &UpdateArgs::id), field("input", &UpdateArgs::input));
  }
};

// The new value is a whole number; a fractional JSON number is refused on reading, as for every
// i64 field.
struct ValueArgs {
  std::string id;
  std::int64_t current_value = 0;
  static constexpr auto describe() {
    return record("Args", field("id", &ValueArgs::id), field("currentValue", &ValueArgs::current_value));
  }
};

struct MovementArgs {
  std::string id;
  investments::MovementInput input;
  static constexpr auto describe() {
    return record("Args", field("id", &MovementArgs::id), field("input", &MovementArgs::input));
  }
};

// id names the investment and movementId the movement, as the integer id that to_json_movements
// writes.
struct UndoMovementArgs {
  std::string id;
  std::int64_t movement_id = 0;
  static constexpr auto describe() {
    return record("Args", field("id", &UndoMovementArgs::id), field("movementId", &UndoMovementArgs::movement_id));
  }
};

struct DividendListArgs {
  std::string investment_id;
  static constexpr auto describe() { return record("Args", field("investmentId", &DividendListArgs::investment_id)); }
};

struct AddDividendArgs {
  std::string investment_id;
  investments::DividendInput input;
  static constexpr auto describe() {
    return record("Args", field("investmentId", &AddDividendArgs::investment_id),
                  field("input", &AddDividendArgs::input));
  }
};

// A single key, dividendId; the request names no investment.
struct UndoDividendArgs {
  std::string dividend_id;
  static constexpr auto describe() { return record("Args", field("dividendId", &UndoDividendArgs::dividend_id)); }
};

struct TargetsArgs {
  std::vector<investments::TargetInput> targets;
  static constexpr auto describe() { return record("Args", field("targets", &TargetsArgs::targets)); }
};

// today is text parsed by dates::parse_today, and the returns commands also pass the local date
// beside it.
struct TodayArgs {
  TodayText today;
  static constexpr auto describe() { return record("Args", field("today", &TodayArgs::today)); }
};

// Both the investment and the start may be left out; they reach portfolio_history as read, without
// parsing.
struct HistoryArgs {
  std::optional<std::string> investment_id;
  std::optional<std::string> from;
  TodayText today;
  static constexpr auto describe() {
    return record("Args", field("investmentId", &HistoryArgs::investment_id), field("from", &HistoryArgs::from),
                  field("today", &HistoryArgs::today));
  }
};

// The list as the interface receives it, for the family, as of the computer's date.
json list_of(Ctx& ctx, const std::string& family) {
  // Called after the service call, so the answer reflects the change just made; the date is never
  // taken from the request.
  return to_json_investment_list(investments::load_investment_list(ctx.db, family, dates::local_today()));
}

// Reads only; the family is the current one in the database, as for most commands here.
json list_investments(Ctx& ctx) { return list_of(ctx, services::current_family_id(ctx.db)); }

json create_investment(Ctx& ctx, CreateArgs args) {
  // The family is looked up once and used both for the change and for the list that answers it.
  const auto family = services::current_family_id(ctx.db);
  (void)investments::create_investment(ctx.db, family, args.input, dates::local_today());
  // The service's return value is discarded, so a caller finds the new investment in the list, as
  // the tests do by name.
  return list_of(ctx, family);
}

json update_investment(Ctx& ctx, UpdateArgs args) {
  const auto family = services::current_family_id(ctx.db);
  investments::update_investment(ctx.db, family, args.id, args.input, dates::local_today());
  return list_of(ctx, family);
}

// The hand-typed value is passed with the local date; the clock test then sees accruedUntil set to
// the day before and indexValue showing the indexed figure.
json update_investment_value(Ctx& ctx, ValueArgs args) {
  const auto family = services::current_family_id(ctx.db);
  investments::update_investment_value(ctx.db, family, args.id, args.current_value, dates::local_today());
  return list_of(ctx, family);
}

// Archiving keeps the investment; it only clears active, which reactivate_investment sets again.
json archive_investment(Ctx& ctx, IdArgs args) {
  const auto family = services::current_family_id(ctx.db);
  investments::set_investment_active(ctx.db, family, args.id, false);
  return list_of(ctx, family);
}

json reactivate_investment(Ctx& ctx, IdArgs args) {
  const auto family = services::current_family_id(ctx.db);
  investments::set_investment_active(ctx.db, family, args.id, true);
  return list_of(ctx, family);
}

// Unlike archiving, this command is registered for the owner only in the table below.
json delete_investment(Ctx& ctx, IdArgs args) {
  const auto family = services::current_family_id(ctx.db);
  investments::delete_investment(ctx.db, family, args.id);
  return list_of(ctx, family);
}

// Recomputes the current value from the index series since the application date; with online rates
// off it fails with the error the clock test checks.
json rebuild_investment_from_index(Ctx& ctx, IdArgs args) {
  const auto family = services::current_family_id(ctx.db);
  investments::rebuild_investment_from_index(ctx.db, family, args.id, dates::local_today());
  return list_of(ctx, family);
}

// Deposit and redeem share record_movement and differ only in the kind they pass.
json deposit_investment(Ctx& ctx, MovementArgs args) {
  const auto family = services::current_family_id(ctx.db);
  investments::record_movement(ctx.db, family, args.id, investments::MovementKind::deposit, args.input,
                               dates::local_today());
  return list_of(ctx, family);
}

json redeem_investment(Ctx& ctx, MovementArgs args) {
  const auto family = services::current_family_id(ctx.db);
  investments::record_movement(ctx.db, family, args.id, investments::MovementKind::redeem, args.input,
                               dates::local_today());
  return list_of(ctx, family);
}

// Reads only, and answers the movements rather than the investment list.
json investment_movements(Ctx& ctx, IdArgs args) {
  return to_json_movements(investments::list_movements(ctx.db, services::current_family_id(ctx.db), args.id));
}

// Takes the local date like the movement it reverses; the clock test shows the value falling back
// to the indexed figure without the deposit.
json undo_investment_movement(Ctx& ctx, UndoMovementArgs args) {
  const auto family = services::current_family_id(ctx.db);
  investments::undo_movement(ctx.db, family, args.id, args.movement_id, dates::local_today());
  return list_of(ctx, family);
}

json list_dividends(Ctx& ctx, DividendListArgs args) {
  return to_json_dividend_list(
      investments::load_dividends(ctx.db, services::current_family_id(ctx.db), args.investment_id));
}

// Answers that investment's dividend list, read after the change, not the investment list.
json add_dividend(Ctx& ctx, AddDividendArgs args) {
  const auto family = services::current_family_id(ctx.db);
  investments::add_dividend(ctx.db, family, args.investment_id, args.input);
  return to_json_dividend_list(investments::load_dividends(ctx.db, family, args.investment_id));
}

json undo_dividend(Ctx& ctx, UndoDividendArgs args) {
  const auto family = services::current_family_id(ctx.db);
  // The investment id comes from the undo itself, because the request names only the dividend.
  const auto investment_id = investments::undo_dividend(ctx.db, family, args.dividend_id);
  return to_json_dividend_list(investments::load_dividends(ctx.db, family, investment_id));
}

json get_allocation(Ctx& ctx) {
  return to_json_allocation(investments::compute_allocation(ctx.db, services::current_family_id(ctx.db)));
}

// The family is taken from what set_allocation_targets returns rather than looked up first, and
// the answer is the allocation recomputed with the new targets.
json set_allocation_targets(Ctx& ctx, TargetsArgs args) {
  const auto family = investments::set_allocation_targets(ctx.db, args.targets);
  return to_json_allocation(investments::compute_allocation(ctx.db, family));
}

// Two dates go to the service: the one parsed from the request and the computer's local date.
json portfolio_returns(Ctx& ctx, TodayArgs args) {
  const auto today = dates::parse_today(args.today);
  return to_json_portfolio_returns(
      returns::portfolio_returns(ctx.db, services::current_family_id(ctx.db), today, dates::local_today()));
}

// As in portfolio_returns, both the request's date and the local date are passed; the optional
// investment and start pass through as read.
json portfolio_history(Ctx& ctx, HistoryArgs args) {
  const auto today = dates::parse_today(args.today);
  return to_json_portfolio_history(returns::portfolio_history(ctx.db, services::current_family_id(ctx.db),
                                                              args.investment_id, args.from, today,
                                                              dates::local_today()));
}

// The yearly CDI as of the computer's local date.
json current_cdi_annual(Ctx& ctx) {
  // Takes no arguments; the answer is the rate as a whole number, or null when the service has
  // none, as with an empty cache in the tests.
  return to_json_optional_integer(investments::current_cdi_annual(ctx.db, dates::local_today()));
}

// Each command's name matches its handler; deleting an investment is owner-only, while archiving
// and every other command here carry no such mark.
constexpr Command kInvestmentCommands[] = {
    command<list_investments>("list_investments"),
    command<create_investment>("create_investment"),
    command<update_investment>("update_investment"),
    command<update_investment_value>("update_investment_value"),
    command<archive_investment>("archive_investment"),
    command<reactivate_investment>("reactivate_investment"),
    command<delete_investment>("delete_investment", OwnerOnly::yes),
    command<rebuild_investment_from_index>("rebuild_investment_from_index"),
    command<deposit_investment>("deposit_investment"),
    command<redeem_investment>("redeem_investment"),
    command<investment_movements>("investment_movements"),
    command<undo_investment_movement>("undo_investment_movement"),
    command<list_dividends>("list_dividends"),
    command<add_dividend>("add_dividend"),
    command<undo_dividend>("undo_dividend"),
    command<get_allocation>("get_allocation"),
    command<set_allocation_targets>("set_allocation_targets"),
    command<portfolio_returns>("portfolio_returns"),
    command<portfolio_history>("portfolio_history"),
    command<current_cdi_annual>("current_cdi_annual"),
};

}  // namespace

// The span views a constant static table, so it stays valid for the whole run.
std::span<const Command> investment_commands() { return kInvestmentCommands; }

}  // namespace valmora::commands
