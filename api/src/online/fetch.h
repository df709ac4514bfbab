#pragma once
// What a refresh asks the online services for (FetchPlan) and what came back (FetchedOnlineData):
// one answer per planned request, each the raw body or the request's own error message.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "api/src/online/http.h"
#include "core/src/dates/dates.h"
#include "core/src/services/online/cache.h"

namespace valmora::api::online {

using services::online::RateSeries;

// The central bank's code of a series (cdi 12, selic 11, ipca 433).
[[nodiscard]] int sgs_code(RateSeries series);
// How many latest points are asked when nothing is known yet (ipca 20, the others 10).
[[nodiscard]] int latest_points(RateSeries series);

struct SeriesRequest {
  std::optional<dates::Date> last;  // the latest date already cached
  RateSeries series = RateSeries::cdi;
  std::optional<dates::Date> from;  // the first date wanted
};

enum class QuoteKind { stock, crypto };

// A quotable code as the services know it: a chart symbol (PETR4.SA) or a coin id (bitcoin).
struct QuoteSymbol {
  QuoteKind kind = QuoteKind::stock;
  std::string value;
  bool operator==(const QuoteSymbol&) const = default;
};

struct QuoteRequest {
  QuoteSymbol symbol;
  std::string investment_id;
  std::string code;  // the investment's code as stored, for the messages
};

struct HistoryRequest {
  std::string investment_id;
  std::string symbol;  // the chart symbol
  dates::Date from;
};

struct FetchPlan {
  std::vector<SeriesRequest> series;
  std::vector<std::int32_t> holiday_years;
  std::vector<QuoteRequest> quotes;
  std::vector<HistoryRequest> histories;
  [[nodiscard]] bool empty() const {
    return series.empty() && holiday_years.empty() && quotes.empty() && histories.empty();
  }
};

struct Quote {
  std::int64_t price = 0;                // centavos per unit
  std::optional<std::int64_t> change_bp;  // change of the day in basis points
};

struct SeriesAnswer {
  RateSeries series = RateSeries::cdi;
  HttpResult body;
};
struct HolidayAnswer {
  std::int32_t year = 0;
  HttpResult body;
};
struct QuoteAnswer {
  std::string investment_id;
  std::variant<Quote, std::string> quote;  // the quote or the error message
  // The service answered for this code: a quote, an answer without a usable price, or a refusal
  // of the code as unknown. False when no answer came or the service failed on its side.
  bool answered = false;
};
struct HistoryAnswer {
  std::string investment_id;
  HttpResult body;
};

struct FetchedOnlineData {
  std::vector<SeriesAnswer> series;
  std::vector<HolidayAnswer> holidays;
  std::vector<QuoteAnswer> quotes;  // crypto answers first, then stocks, each in plan order
  std::vector<HistoryAnswer> histories;
};

// The URL of one series request (see fetch_online_data).
[[nodiscard]] std::string series_url(const OnlineEndpoints& endpoints, const SeriesRequest& request,
                                     dates::Date today);

// Asks every planned request, one after another: series, holiday years, crypto prices (one
// request for all coins), stock quotes, histories. Never fails as a whole.
[[nodiscard]] FetchedOnlineData fetch_online_data(const FetchPlan& plan, const OnlineContext& context,
                                                  dates::Date today);

}  // namespace valmora::api::online
