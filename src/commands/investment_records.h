/*
 * Teaches the command layer the text of the investment enumerations and the shape of the
 * investment inputs, and declares the writers of the investment and returns answers. Each EnumText
 * specialization pairs every enumerator with the lower-case text that is read from requests and
 * written in answers. Each Describe specialization names an input's fields with their JSON keys,
 * in the order an array-form request gives them. The investment commands use the writers, defined
 * in investments.cpp, to turn service results into json.
 */
#pragma once
// How the investment records read and write as JSON.
#include "core/src/services/investments/allocation.h"
#include "core/src/services/investments/deposits.h"
#include "core/src/services/investments/dividends.h"
#include "core/src/services/investments/list.h"
#include "core/src/services/investments/movements.h"
#include "core/src/services/investments/records.h"
#include "core/src/services/returns/history.h"
#include "core/src/services/returns/returns.h"
#include "src/commands/record.h"

namespace valmora::commands {

template <>
struct EnumText<services::investments::InvestmentType> {
  using E = services::investments::InvestmentType;
  // The order here is the order in which the error for an unknown type lists the accepted texts,
  // as the tests check.
  static constexpr EnumName<E> kNames[] = {
      {E::treasury, "treasury"}, {E::cdb, "cdb"},   {E::lci_lca, "lci_lca"}, {E::stock, "stock"},
      {E::reit, "reit"},         {E::etf, "etf"},   {E::fund, "fund"},       {E::crypto, "crypto"},
      {E::pension, "pension"},   {E::other, "other"},
  };
};

template <>
struct EnumText<services::investments::Indexer> {
  using E = services::investments::Indexer;
  // Only these two indexers read; any other text, such as ipca, is refused with an error naming
  // both.
  static constexpr EnumName<E> kNames[] = {{E::cdi, "cdi"}, {E::selic, "selic"}};
};

template <>
struct EnumText<services::investments::DividendKind> {
  using E = services::investments::DividendKind;
  static constexpr EnumName<E> kNames[] = {
      {E::dividend, "dividend"}, {E::jcp, "jcp"}, {E::income, "income"}, {E::other, "other"}};
};

template <>
struct Describe<services::investments::InvestmentInput> {
  using T = services::investments::InvestmentInput;
  static constexpr auto describe() {
    // Optional members may be absent in the object form and then read as empty. The array form
    // gives all twelve values in this order, so currentValue is the seventh and quoteSymbol the
    // last.
    return record("InvestmentInput", field("name", &T::name), field("institution", &T::institution),
                  field("type", &T::type), field("quantity", &T::quantity), field("averagePrice", &T::average_price),
                  field("investedAmount", &T::invested_amount), field("currentValue", &T::current_value),
                  field("applicationDate", &T::application_date), field("responsibleUserId", &T::responsible_user_id),
                  field("indexer", &T::indexer), field("indexerPercentBp", &T::indexer_percent_bp),
                  field("quoteSymbol", &T::quote_symbol));
  }
};

// The array form may leave out the account and the quantity.
template <>
struct Describe<services::investments::MovementInput> {
  using T = services::investments::MovementInput;
  static constexpr auto describe() {
    return record("MovementInput", field("amount", &T::amount), field("date", &T::date),
                  field_or_default("accountId", &T::account_id), field_or_default("quantity", &T::quantity));
  }
};

template <>
struct Describe<services::investments::DividendInput> {
  using T = services::investments::DividendInput;
  static constexpr auto describe() {
    return record("DividendInput", field("kind", &T::kind), field("amount", &T::amount), field("date", &T::date),
                  field("accountId", &T::account_id), field("categoryId", &T::category_id));
  }
};

template <>
struct Describe<services::investments::TargetInput> {
  using T = services::investments::TargetInput;
  static constexpr auto describe() {
    // set_allocation_targets reads a list of these records under the key targets.
    return record("TargetInput", field("type", &T::type), field("percentBp", &T::percent_bp));
  }
};

// The answers, written by hand: their objects are maps, so keys come out in byte order.
[[nodiscard]] json to_json_investment_list(const services::investments::InvestmentList& list);
[[nodiscard]] json to_json_movements(const std::vector<services::investments::InvestmentMovement>& list);
[[nodiscard]] json to_json_dividend_list(const std::vector<services::investments::DividendView>& list);
// An allocation without a suggestion writes null for it.
[[nodiscard]] json to_json_allocation(const services::investments::AllocationView& view);
[[nodiscard]] json to_json_portfolio_returns(const services::returns::PortfolioReturns& r);
[[nodiscard]] json to_json_portfolio_history(const services::returns::PortfolioHistory& h);

}  // namespace valmora::commands
