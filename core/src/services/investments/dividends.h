#pragma once
// Dividends and other proceeds: each one is a confirmed income entry in one of the family's
// accounts, linked to the investment by a row of `investment_dividends`. Undoing cancels the
// entry; the link stays. Only links whose entry is not cancelled count anywhere.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/investments/records.h"

namespace valmora::services::investments {

struct DividendInput {
  DividendKind kind = DividendKind::other;
  std::int64_t amount = 0;  // centavos, 1..100000000000
  std::string date;         // "YYYY-MM-DD", blanks around it trimmed
  std::string account_id;
  std::string category_id;
};

struct DividendView {
  std::string id;  // the link row
  std::string investment_id;
  DividendKind kind = DividendKind::other;
  std::int64_t amount = 0;
  std::string date;
  std::optional<std::string> account_name;
  std::string transaction_id;
};

// "Dividendos", "JCP", "Rendimentos", "Proventos".
[[nodiscard]] std::string_view dividend_label(DividendKind kind);

// The investment's dividends that count, latest date first, then latest recorded first.
// NotFound "investimento não encontrado" for an id that is not the family's.
[[nodiscard]] std::vector<DividendView> load_dividends(db::Db& db, const std::string& family_id,
                                                       const std::string& investment_id);

// Records a dividend: the income entry "{label} — {name}" and its link, in one transaction.
// Refuses an archived investment and whatever the ledger refuses; nothing is written then.
void add_dividend(db::Db& db, const std::string& family_id, const std::string& investment_id,
                  const DividendInput& in);

// Cancels the dividend's entry (again and again without complaint) and answers its investment's
// id. NotFound "provento não encontrado" when the dividend is not the family's.
std::string undo_dividend(db::Db& db, const std::string& family_id, const std::string& dividend_id);

}  // namespace valmora::services::investments
