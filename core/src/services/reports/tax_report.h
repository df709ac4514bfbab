#pragma once
// What the family's yearly income-tax return asks for, for one calendar year: the accounts at
// both year ends, the active investments and other assets, the debts at the year's end, the
// deductible health and education payments one by one, the confirmed income by main category and
// the investment income by kind. Reads only.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/categories/categories.h"
#include "core/src/services/investments/records.h"

namespace valmora::services::reports {

struct TaxAccountLine {
  std::string name;
  std::optional<std::string> institution;
  bool active = true;
  std::optional<std::int64_t> previous;  // end of 31 December of the year before; none before the opening date
  std::optional<std::int64_t> current;   // end of 31 December of the year
};

// An investment (institution, invested amount, current value) or an asset (none, current value
// twice); today's figures, not those of the year's end.
struct TaxHolding {
  std::string name;
  std::optional<std::string> detail;
  std::int64_t cost = 0;
  std::int64_t current = 0;
};

struct TaxDebt {
  std::string name;
  std::int64_t balance_at_year_end = 0;  // always above 0
};

struct DeductibleItem {
  std::string date;
  std::string description;
  std::string category_name;  // the part's or the entry's own category, a subcategory's own name
  std::optional<std::string> responsible_name;
  std::int64_t amount = 0;    // the part's, or the entry's when it has no parts
};

struct DeductibleGroup {
  categories::TaxDeduction kind = categories::TaxDeduction::health;
  std::int64_t total = 0;
  std::vector<DeductibleItem> items;  // by date, creation time, id
};

struct IncomeLine {
  std::string category_name;  // the main category's, "Sem categoria" for income without one
  std::int64_t amount = 0;
};

struct DividendLine {
  investments::DividendKind kind = investments::DividendKind::other;
  std::string label;  // "Dividendos", "JCP", "Rendimentos", "Proventos"
  std::int64_t amount = 0;
};

struct TaxReport {
  std::int32_t year = 0;
  std::vector<TaxAccountLine> accounts;      // active first, then by name ignoring case
  std::vector<TaxHolding> investments;       // active ones not applied after the year, by name ignoring case
  std::vector<TaxHolding> assets;            // active ones, by name ignoring case
  std::vector<TaxDebt> debts;                // owed at the year's end, by name ignoring case
  std::vector<DeductibleGroup> deductibles;  // health, then education; only those with items
  std::vector<IncomeLine> incomes;           // largest first, first met among equals
  std::int64_t income_total = 0;
  std::vector<DividendLine> dividends;       // dividend, jcp, income, other; only those that occur
};

using DividendSums = std::vector<std::pair<investments::DividendKind, std::int64_t>>;

// The family's dividends of the calendar year by kind: the amounts of the entries dated in it
// that a dividend row points to and that are not cancelled (pending ones count), in the kind
// order dividend, jcp, income, other, with only the kinds that occur. Throws "soma monetária
// excedeu o limite".
[[nodiscard]] DividendSums dividends_by_kind(db::Db& db, std::string_view family_id, std::int32_t year);

// The report of `year`. Throws, in this order: InvalidInput "ano inválido" (outside 2000..2200),
// NotFound "a família ainda não foi criada", InvalidInput "soma monetária excedeu o limite".
[[nodiscard]] TaxReport get_tax_report(db::Db& db, std::int32_t year);

}  // namespace valmora::services::reports
