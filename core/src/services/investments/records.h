#pragma once
// What an investment is: its kinds, its index, the typed input of the create and edit commands
// with its checks, and the reading of one stored row. Money in centavos, quantities in
// hundred-millionths of a unit, the index share in basis points (10000 = 100%).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/db/db.h"

namespace valmora::services::investments {

// In the order of the totals by type.
enum class InvestmentType { treasury, cdb, lci_lca, stock, reit, etf, fund, crypto, pension, other };
enum class Indexer { cdi, selic };
enum class DividendKind { dividend, jcp, income, other };

// The stored (and JSON) texts. Reading a stored text is lenient: an unknown type reads as
// `other`, an unknown indexer as none, an unknown dividend kind as `other`.
[[nodiscard]] std::string_view investment_type_name(InvestmentType type);
[[nodiscard]] InvestmentType investment_type_from_text(std::string_view text);
[[nodiscard]] std::string_view indexer_name(Indexer indexer);
[[nodiscard]] std::optional<Indexer> indexer_from_text(const std::optional<std::string>& text);
[[nodiscard]] std::string_view dividend_kind_name(DividendKind kind);
[[nodiscard]] DividendKind dividend_kind_from_text(std::string_view text);

// The index share used when none is given (100% of the index), and its bounds (0,01%..500%).
inline constexpr std::int64_t kDefaultIndexerPercentBp = 10000;
inline constexpr std::int64_t kMaxIndexerPercentBp = 50000;

// The investment as typed in the create and edit forms.
struct InvestmentInput {
  std::string name;
  std::optional<std::string> institution;
  InvestmentType type = InvestmentType::other;
  std::optional<std::string> quantity;  // Brazilian decimal with up to 8 decimals
  std::optional<std::int64_t> average_price;
  std::int64_t invested_amount = 0;
  std::int64_t current_value = 0;
  std::optional<std::string> application_date;
  std::optional<std::string> responsible_user_id;
  std::optional<Indexer> indexer;
  std::optional<std::int64_t> indexer_percent_bp;
  std::optional<std::string> quote_symbol;
};

// The checked form that is stored.
struct ValidInvestment {
  std::string name;
  std::optional<std::string> institution;
  InvestmentType type = InvestmentType::other;
  std::optional<std::int64_t> quantity_e8;
  std::optional<std::int64_t> average_price;
  std::int64_t invested_amount = 0;
  std::int64_t current_value = 0;
  std::optional<std::string> application_date;
  std::optional<std::string> responsible_user_id;
  std::optional<Indexer> indexer;
  std::optional<std::int64_t> indexer_percent_bp;  // present exactly when indexer is
  std::optional<std::string> quote_symbol;         // trimmed and upper-cased
};

// Checks the input in a fixed order and answers its stored form. Throws AppError{InvalidInput}
// with the message of the first failing check; reads the database only to check the
// responsible member. The same check serves a new and an edited investment.
[[nodiscard]] ValidInvestment validate_investment_input(db::Db& db, const std::string& family_id,
                                                        const InvestmentInput& in);

// The stored part of an investment.
struct Investment {
  std::string id;
  std::string name;
  std::optional<std::string> institution;
  InvestmentType type = InvestmentType::other;
  std::optional<std::int64_t> quantity_e8;
  std::optional<std::int64_t> average_price;
  std::int64_t invested_amount = 0;
  std::int64_t current_value = 0;
  std::optional<std::string> application_date;
  std::optional<std::string> responsible_user_id;
  bool active = true;
  std::optional<Indexer> indexer;
  std::optional<std::int64_t> indexer_percent_bp;
  std::optional<std::string> accrued_until;
  std::optional<std::string> quote_symbol;
  std::optional<std::string> quote_updated_at;
};

// Maps a row of the sixteen stored columns, in the order id, name, institution, type,
// quantity_e8, average_price, invested_amount, current_value, application_date,
// responsible_user_id, active, indexer, indexer_percent_bp, accrued_until, quote_symbol,
// quote_updated_at (leniently for type and indexer; active is exactly 1).
[[nodiscard]] Investment read_investment_row(const db::Row& row);

// AppError{NotFound} "investimento não encontrado".
[[nodiscard]] AppError investment_not_found();

// The family's investment of that id (archived ones included). Throws investment_not_found().
[[nodiscard]] Investment get_investment(db::Db& db, const std::string& family_id, const std::string& id);

}  // namespace valmora::services::investments
