#pragma once
// The planning of a refresh, made under the database lock: which series, holiday years, quotes
// and price histories to ask for.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "api/src/online/fetch.h"
#include "core/src/db/db.h"

namespace valmora::api::online {

// Trimmed and upper-cased: a crypto ticker of the table gives its coin id; four letters and one
// to three digits give "{code}.SA"; any other valid investment code is asked unchanged. Empty or
// not a valid investment code (say, from an older or edited database): none.
[[nodiscard]] std::optional<QuoteSymbol> classify_quote_symbol(std::string_view code);

// The quotable investments of the current family (active, with a code and a quantity), by name;
// empty while the quotes feature is off.
[[nodiscard]] std::vector<QuoteRequest> quote_requests(db::Db& db);

// The stock investments without a stored price history, from their application date (at most
// 1825 days back).
[[nodiscard]] std::vector<HistoryRequest> history_requests(db::Db& db, dates::Date today);

// The years that have a "feriados:" row.
[[nodiscard]] std::set<std::int32_t> cached_holiday_years(db::Db& db);

// The plan of refresh_online. Throws AppError{InvalidInput} "a data de hoje é inválida".
[[nodiscard]] FetchPlan plan_online_refresh(db::Db& db, const std::string& today, bool force);

// The plan of refresh_quotes: quotes and histories only; the date is read only when there is a
// quote to ask.
[[nodiscard]] FetchPlan plan_quotes_refresh(db::Db& db, const std::string& today);

}  // namespace valmora::api::online
