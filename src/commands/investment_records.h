#pragma once
// How the investment records read and write as JSON.
#include "core/src/services/investments/records.h"
#include "src/commands/record.h"

namespace valmora::commands {

template <>
struct EnumText<services::investments::InvestmentType> {
  using E = services::investments::InvestmentType;
  static constexpr EnumName<E> kNames[] = {
      {E::treasury, "treasury"}, {E::cdb, "cdb"},   {E::lci_lca, "lci_lca"}, {E::stock, "stock"},
      {E::reit, "reit"},         {E::etf, "etf"},   {E::fund, "fund"},       {E::crypto, "crypto"},
      {E::pension, "pension"},   {E::other, "other"},
  };
};

template <>
struct EnumText<services::investments::Indexer> {
  using E = services::investments::Indexer;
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
    return record("InvestmentInput", field("name", &T::name), field("institution", &T::institution),
                  field("type", &T::type), field("quantity", &T::quantity), field("averagePrice", &T::average_price),
                  field("investedAmount", &T::invested_amount), field("currentValue", &T::current_value),
                  field("applicationDate", &T::application_date), field("responsibleUserId", &T::responsible_user_id),
                  field("indexer", &T::indexer), field("indexerPercentBp", &T::indexer_percent_bp),
                  field("quoteSymbol", &T::quote_symbol));
  }
};

}  // namespace valmora::commands
