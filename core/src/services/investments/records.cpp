/*
 * Converts investments between their stored form and typed values. Two-way tables map the type and
 * dividend enums to their stored texts. validate_investment_input cleans and checks form input
 * into the stored shape, and read_investment_row with get_investment loads one family-scoped row.
 * Each field is read by position, so the column order of kGetInvestment and the indexes in
 * read_investment_row must stay in step.
 */
#include "core/src/services/investments/records.h"

#include <array>
#include <utility>

#include "core/src/dates/dates.h"
#include "core/src/error/app_error.h"
#include "core/src/money/money.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/text/text.h"

namespace valmora::services::investments {
namespace {

// Filtering on family_id as well as id makes another family's investment read exactly like a
// missing one.
constexpr auto kGetInvestment =
    R"sql(SELECT id, name, institution, type, quantity_e8, average_price, invested_amount, current_value,
       application_date, responsible_user_id, active, indexer, indexer_percent_bp, accrued_until, quote_symbol,
       quote_updated_at
FROM investments WHERE family_id = ?1 AND id = ?2)sql";

// Searched linearly in both directions; a text not in the table reads as other rather than
// failing.
constexpr std::array<std::pair<InvestmentType, std::string_view>, 10> kTypeNames = {{
    {InvestmentType::treasury, "treasury"},
    {InvestmentType::cdb, "cdb"},
    {InvestmentType::lci_lca, "lci_lca"},
    {InvestmentType::stock, "stock"},
    {InvestmentType::reit, "reit"},
    {InvestmentType::etf, "etf"},
    {InvestmentType::fund, "fund"},
    {InvestmentType::crypto, "crypto"},
    {InvestmentType::pension, "pension"},
    {InvestmentType::other, "other"},
}};

constexpr std::array<std::pair<DividendKind, std::string_view>, 4> kDividendNames = {{
    {DividendKind::dividend, "dividend"},
    {DividendKind::jcp, "jcp"},
    {DividendKind::income, "income"},
    {DividendKind::other, "other"},
}};

// Compared with size(), so it counts bytes: twelve-letter symbols pass and thirteen fail.
constexpr std::size_t kMaxQuoteSymbolBytes = 12;

}  // namespace

std::string_view investment_type_name(InvestmentType type) {
  for (const auto& [value, name] : kTypeNames) {
    if (value == type) return name;
  }
  // Only reached for a value that is not in the table.
  return "other";
}

InvestmentType investment_type_from_text(std::string_view text) {
  for (const auto& [value, name] : kTypeNames) {
    if (name == text) return value;
  }
  return InvestmentType::other;
}

// Any value other than selic is named cdi.
std::string_view indexer_name(Indexer indexer) { return indexer == Indexer::selic ? "selic" : "cdi"; }

std::optional<Indexer> indexer_from_text(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  if (*text == "cdi") return Indexer::cdi;
  if (*text == "selic") return Indexer::selic;
  return std::nullopt;
}

std::string_view dividend_kind_name(DividendKind kind) {
  for (const auto& [value, name] : kDividendNames) {
    if (value == kind) return name;
  }
  return "other";
}

DividendKind dividend_kind_from_text(std::string_view text) {
  for (const auto& [value, name] : kDividendNames) {
    if (name == text) return value;
  }
  return DividendKind::other;
}

// Fields are checked in the order they are assigned, and each check throws at once, so the
// earliest failing field decides the message.
ValidInvestment validate_investment_input(db::Db& db, const std::string& family_id, const InvestmentInput& in) {
  ValidInvestment out;
  out.name = text::clean_name(in.name, "do investimento");
  out.institution = text::clean_optional_text(in.institution, "o nome da instituição");
  out.type = in.type;
  out.quantity_e8 = money::parse_quantity(in.quantity);
  if (in.average_price) out.average_price = money::check_money_limit(*in.average_price, "o preço médio");
  out.invested_amount = money::check_money_limit(in.invested_amount, "o valor investido");
  out.current_value = money::check_money_limit(in.current_value, "o valor atual");
  // A blank or all-space date is stored as none instead of being parsed.
  if (in.application_date && !text::is_blank(*in.application_date)) {
    out.application_date = dates::parse_date_field(*in.application_date, "a data de aplicação");
  }
  out.responsible_user_id = check_responsible_member(db, family_id, in.responsible_user_id);
  if (in.indexer) {
    // The share is only read when an indexer is chosen; otherwise it stays absent whatever was
    // typed. For example, 0 with no indexer is accepted and dropped.
    const std::int64_t percent = in.indexer_percent_bp.value_or(kDefaultIndexerPercentBp);
    if (percent < 1 || percent > kMaxIndexerPercentBp) {
      throw invalid_input("o percentual do indexador vai de 0,01% a 500%");
    }
    out.indexer = in.indexer;
    out.indexer_percent_bp = percent;
  }
  const auto symbol = text::trim_upper_optional_text(in.quote_symbol);
  // A symbol that trims to empty counts as none, so it never triggers the quantity or indexer
  // checks.
  if (symbol && !symbol->empty()) {
    if (symbol->size() > kMaxQuoteSymbolBytes || !text::is_quote_symbol_text(*symbol)) {
      throw invalid_input("o código da cotação tem só letras e números (ex.: PETR4, HGLG11, BTC)");
    }
    // Quantity is checked before the indexer conflict, so a symbol with quantity 0 and an indexer
    // reports the missing quantity.
    if (!out.quantity_e8 || *out.quantity_e8 <= 0) {
      throw invalid_input("para atualizar pela cotação, informe a quantidade");
    }
    if (in.indexer) throw invalid_input("escolha indexador OU cotação, não os dois");
    out.quote_symbol = symbol;
  }
  return out;
}

Investment read_investment_row(const db::Row& row) {
  Investment inv;
  inv.id = row.text(0);
  inv.name = row.text(1);
  inv.institution = row.opt_text(2);
  inv.type = investment_type_from_text(row.text(3));
  inv.quantity_e8 = row.opt_int64(4);
  inv.average_price = row.opt_int64(5);
  inv.invested_amount = row.int64(6);
  inv.current_value = row.int64(7);
  inv.application_date = row.opt_text(8);
  inv.responsible_user_id = row.opt_text(9);
  // Null, 0 or any value other than exactly 1 reads as archived.
  inv.active = !row.is_null(10) && row.int64(10) == 1;
  inv.indexer = indexer_from_text(row.opt_text(11));
  inv.indexer_percent_bp = row.opt_int64(12);
  inv.accrued_until = row.opt_text(13);
  inv.quote_symbol = row.opt_text(14);
  inv.quote_updated_at = row.opt_text(15);
  return inv;
}

AppError investment_not_found() { return not_found("investimento não encontrado"); }

Investment get_investment(db::Db& db, const std::string& family_id, const std::string& id) {
  auto inv = db.query_one(kGetInvestment, read_investment_row, family_id, id);
  // An absent row, whether missing or another family's, becomes NotFound.
  if (!inv) throw investment_not_found();
  return std::move(*inv);
}

}  // namespace valmora::services::investments
