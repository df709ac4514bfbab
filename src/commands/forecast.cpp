// The cash-flow forecast. Today is the computer's local date, read once per command.
#include <cstdint>
#include <span>

#include "core/src/dates/clock.h"
#include "core/src/services/forecast/forecast.h"
#include "src/commands/command.h"
#include "src/commands/tables.h"

namespace valmora::commands {

namespace fc = services::forecast;

// Names the JSON keys of one month of the forecast; the tests read these camelCase keys and check
// that each month's opening equals the previous month's closing.
template <>
struct Describe<fc::ForecastMonth> {
  using T = fc::ForecastMonth;
  static constexpr auto describe() {
    return record("ForecastMonth", field("month", &T::month), field("opening", &T::opening),
                  field("income", &T::income), field("expense", &T::expense),
                  field("cardInvoices", &T::card_invoices), field("transfers", &T::transfers),
                  field("closing", &T::closing));
  }
};

template <>
struct Describe<fc::LowPoint> {
  using T = fc::LowPoint;
  static constexpr auto describe() {
    return record("LowPoint", field("date", &T::date), field("balance", &T::balance));
  }
};

// The whole forecast: the months in order, the totals over the horizon, the lowest balance with
// its date, and whether that balance falls below zero.
template <>
struct Describe<fc::Forecast> {
  using T = fc::Forecast;
  static constexpr auto describe() {
    return record("Forecast", field("months", &T::months), field("opening", &T::opening), field("income", &T::income),
                  field("expense", &T::expense), field("cardInvoices", &T::card_invoices),
                  field("transfers", &T::transfers), field("closing", &T::closing), field("lowest", &T::lowest),
                  field("goesNegative", &T::goes_negative));
  }
};

namespace {

// This is the only argument. The tests show 0 and 13 refused with the 1-to-12 message, and a
// missing, negative or text value refused as invalid arguments.
struct ForecastArgs {
  std::uint32_t months = 0;
  static constexpr auto describe() { return record("Args", field("months", &ForecastArgs::months)); }
};

// Today is read as text here, once per call, so every date in the forecast counts from the same
// day; the tests pin that day with faketime.
fc::Forecast get_forecast(Ctx& ctx, ForecastArgs args) {
  return fc::cash_flow_forecast(ctx.db, args.months, dates::local_today_text());
}

// Binds the handler to the command name the app invokes.
constexpr Command kForecastCommands[] = {
    command<get_forecast>("get_forecast"),
};

}  // namespace

std::span<const Command> forecast_commands() { return kForecastCommands; }

}  // namespace valmora::commands
