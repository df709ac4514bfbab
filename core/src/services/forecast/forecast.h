#pragma once
// The cash-flow forecast of the family's active accounts: from their current balance (confirmed
// entries), every flow already known to come (pending entries, what will be paid on each card
// invoice, its installments and carry-overs less its credits and never below zero, recurring
// occurrences not generated yet, the coming installments of the SAC and Price debts), month by
// month, with the lowest end-of-day balance of the horizon. A flow dated before today is expected
// today. Reads only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"

namespace valmora::services::forecast {

inline constexpr std::uint32_t kMaxForecastMonths = 12;

struct ForecastMonth {
  std::string month;  // "%Y-%m"
  std::int64_t opening = 0;
  std::int64_t income = 0;
  std::int64_t expense = 0;        // positive
  std::int64_t card_invoices = 0;  // what will be paid on the card invoices (never below zero each)
  std::int64_t transfers = 0;      // signed: money leaving the active accounts is negative
  std::int64_t closing = 0;        // opening + income − expense − card_invoices + transfers
};

struct LowPoint {
  std::string date;  // "%Y-%m-%d"
  std::int64_t balance = 0;
};

struct Forecast {
  std::vector<ForecastMonth> months;  // the current month first
  std::int64_t opening = 0;
  std::int64_t income = 0;
  std::int64_t expense = 0;
  std::int64_t card_invoices = 0;
  std::int64_t transfers = 0;
  std::int64_t closing = 0;
  LowPoint lowest;  // the earliest of the lowest end-of-day balances, today included
  bool goes_negative = false;
};

enum class FlowKind { Income, Expense, Card, Transfer };

// One known movement: income, expense and card flows carry the stored amount, a transfer flow
// its sign. Never dated before today.
struct ForecastFlow {
  std::int64_t amount = 0;
  dates::Date date;
  FlowKind kind = FlowKind::Income;
};

// The last day of the month `n` months after `date`'s month (0: its own month). Throws
// AppError{InvalidInput} "período fora do calendário" past the calendar's range.
[[nodiscard]] dates::Date month_end_after(dates::Date date, std::uint32_t n);

// The sum of the amounts of the flows of `kind` dated in `month` ("%Y-%m"). Throws
// AppError{InvalidInput} "soma monetária excedeu o limite" on overflow.
[[nodiscard]] std::int64_t sum_flows_of_month(const std::vector<ForecastFlow>& flows, std::string_view month,
                                              FlowKind kind);

// The forecast of `months` calendar months from the current one, `today` being the local date
// text. Throws AppError{InvalidInput} "a previsão vai de 1 a 12 meses" (checked first), "a data de
// hoje é inválida", "período fora do calendário", "data inválida" for a stored date that does not
// read, "soma monetária excedeu o limite"; NotFound "a família ainda não foi criada";
// Integrity "a previsão não fechou: {} ≠ {}" when the day-by-day balance misses the last
// closing; the errors of the balances, of the card due dates and of the recurring occurrences
// pass through.
[[nodiscard]] Forecast cash_flow_forecast(db::Db& db, std::uint32_t months, std::string_view today);

}  // namespace valmora::services::forecast
