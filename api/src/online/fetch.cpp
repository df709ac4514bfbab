/*
 * Turns a FetchPlan into HTTP GETs and gathers each answer into FetchedOnlineData. series_url
 * picks the series address from the wanted first date or the cached last date. Holiday years and
 * histories are plain per-item GETs kept raw. All coins share one batched request whose body
 * crypto_quote reads once per coin, while each stock gets its own chart request read by
 * stock_quote. Prices go through json_number_to_cents, and a stock's day change is worked out in
 * 128-bit integers so no step overflows.
 */
#include "api/src/online/fetch.h"

#include <fmt/format.h>

#include <cmath>

namespace valmora::api::online {

namespace {

using nlohmann::json;

// Day count times 86400 seconds; a history's end adds 86399 to reach the last second of today.
std::int64_t unix_seconds(dates::Date date) { return date.to_days() * 86400; }

// The member `key` of an object, or nullptr.
const json* member(const json& object, const char* key) {
  // Non-objects, discarded parses included, give nullptr, so lookups can be chained through any
  // JSON without type checks.
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// ⌊a ÷ b⌋ for b > 0, rounding towards minus infinity.
__int128 floor_div(__int128 a, __int128 b) {
  __int128 q = a / b;
  // Plain / truncates towards zero, so an inexact negative quotient is moved down one: -7 ÷ 2
  // gives -3, then -4.
  if ((a % b != 0) && (a < 0)) --q;
  return q;
}

// Clamps into int64 instead of letting the narrowing cast wrap.
std::int64_t saturate(__int128 value) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  if (value > kMax) return kMax;
  if (value < kMin) return kMin;
  return static_cast<std::int64_t>(value);
}

// A failed batch returns its own error text, so every coin of the batch gets the same message. A
// coin absent from the body or without a usable BRL price gets the missing-quote message. The 24h
// change is a percentage, so ×100 gives basis points: 2.5 becomes 250. A non-numeric or non-finite
// change leaves change_bp empty.
std::variant<Quote, std::string> crypto_quote(const HttpResult& answer, const json& body, const QuoteRequest& request) {
  if (!answer.ok) return answer.text;
  const std::string missing = fmt::format("sem cotação para {}", request.code);
  const json* coin = body.is_object() ? member(body, request.symbol.value.c_str()) : nullptr;
  if (coin == nullptr || !coin->is_object()) return missing;
  const json* brl = member(*coin, "brl");
  const auto price = brl ? json_number_to_cents(*brl) : std::nullopt;
  if (!price) return missing;
  Quote quote{*price, std::nullopt};
  if (const json* change = member(*coin, "brl_24h_change"); change && change->is_number()) {
    const double value = change->get<double>();
    if (std::isfinite(value)) quote.change_bp = times_100_rounded(value);
  }
  return quote;
}

// Only the first chart result's meta is read, and only BRL prices are accepted; another currency
// or no price gives the "em reais" message.
std::variant<Quote, std::string> stock_quote(const HttpResult& answer, const QuoteRequest& request) {
  if (!answer.ok) return answer.text;
  const std::string missing = fmt::format("sem cotação em reais para {}", request.code);
  const json body = parse_answer(answer.text);
  const json* chart = member(body, "chart");
  const json* result = chart ? member(*chart, "result") : nullptr;
  if (result == nullptr || !result->is_array() || result->empty()) return missing;
  const json* meta = member(result->front(), "meta");
  if (meta == nullptr || !meta->is_object()) return missing;
  const json* currency = member(*meta, "currency");
  if (currency == nullptr || !currency->is_string() || currency->get_ref<const std::string&>() != "BRL") return missing;
  const json* market = member(*meta, "regularMarketPrice");
  const auto price = market ? json_number_to_cents(*market) : std::nullopt;
  if (!price) return missing;
  Quote quote{*price, std::nullopt};
  // previousClose is read only when chartPreviousClose is absent, not when it is present but
  // unusable.
  const json* previous_value = member(*meta, "chartPreviousClose");
  if (previous_value == nullptr) previous_value = member(*meta, "previousClose");
  const auto previous = previous_value ? json_number_to_cents(*previous_value) : std::nullopt;
  // Basis points rounded half up: ((price − previous)·10000 + previous/2) floored by previous.
  // Price 1234, previous 1200: 340600 ÷ 1200 = 283.8 → 283; price 1166: −339400 ÷ 1200 = −282.8 →
  // −283. A previous close of zero or less leaves the change empty rather than dividing by it.
  if (previous && *previous > 0) {
    const __int128 p = *previous;
    quote.change_bp = saturate(floor_div((static_cast<__int128>(*price) - p) * 10000 + p / 2, p));
  }
  return quote;
}

}  // namespace

// Enum values outside the three cases fall through to the cdi code.
int sgs_code(RateSeries series) {
  switch (series) {
    case RateSeries::cdi: return 12;
    case RateSeries::selic: return 11;
    case RateSeries::ipca: return 433;
  }
  return 12;
}

int latest_points(RateSeries series) { return series == RateSeries::ipca ? 20 : 10; }

std::string series_url(const OnlineEndpoints& endpoints, const SeriesRequest& request, dates::Date today) {
  const std::string address =
      fmt::format("{}/dados/serie/bcdata.sgs.{}/dados", endpoints.series_base, sgs_code(request.series));
  std::optional<dates::Date> start;
  // A wanted first date takes precedence over the cached last date. For ipca the start moves to
  // the first of its month: 2024-03-17 asks from 01/03/2024.
  if (request.from) {
    start = *request.from;
    if (request.series == RateSeries::ipca) start->day = 1;
  } else if (request.last) {
    // Re-asks the week before the last cached point: 2024-03-10 starts at 2024-03-03. If that
    // would fall before kMinDate, the cached date itself is the start.
    const auto days = request.last->to_days() - 7;
    start = days < dates::kMinDate.to_days() ? *request.last : dates::Date::from_days(days);
  }
  if (start) {
    return fmt::format("{}?formato=json&dataInicial={}&dataFinal={}", address, format_br_date(*start),
                       format_br_date(today));
  }
  // With neither date, the latest-points address is used with no date range.
  return fmt::format("{}/ultimos/{}?formato=json", address, latest_points(request.series));
}

FetchedOnlineData fetch_online_data(const FetchPlan& plan, const OnlineContext& context, dates::Date today) {
  const OnlineEndpoints& endpoints = context.endpoints;
  FetchedOnlineData data;
  // Series pass empty_on_404, so a 404 reads as an empty list; holiday years keep a 404 as an
  // error.
  for (const auto& request : plan.series) {
    data.series.push_back({request.series, http_get(context.http, series_url(endpoints, request, today), true)});
  }
  for (const auto year : plan.holiday_years) {
    const auto url = fmt::format("{}/api/feriados/v1/{}", endpoints.holidays_base, url_escape(std::to_string(year)));
    data.holidays.push_back({year, http_get(context.http, url, false)});
  }
  std::string coins;
  // Ids are escaped one by one and joined with raw commas, so a comma inside an id can't split it.
  // With no coins in the plan no request is sent.
  for (const auto& request : plan.quotes) {
    if (request.symbol.kind != QuoteKind::crypto) continue;
    if (!coins.empty()) coins += ",";
    coins += url_escape(request.symbol.value);
  }
  if (!coins.empty()) {
    const auto url = fmt::format("{}/api/v3/simple/price?ids={}&vs_currencies=brl&include_24hr_change=true",
                                 endpoints.crypto_base, coins);
    const HttpResult answer = http_get(context.http, url, false);
    // Parsed once for all coins. A failed request leaves a null body, which crypto_quote never
    // reads because it returns the error first.
    const json body = answer.ok ? parse_answer(answer.text) : json();
    for (const auto& request : plan.quotes) {
      if (request.symbol.kind != QuoteKind::crypto) continue;
      // True for any answer that arrived and for refusals of the code as unknown; false for lost
      // connections, server errors, 408 and 429.
      data.quotes.push_back({request.investment_id, crypto_quote(answer, body, request),
                             answer.ok || refused_as_unknown(answer)});
    }
  }
  // Stock answers go after all crypto answers, whatever the interleaving in the plan.
  for (const auto& request : plan.quotes) {
    if (request.symbol.kind != QuoteKind::stock) continue;
    const auto url = fmt::format("{}/v8/finance/chart/{}?range=1d&interval=1d", endpoints.chart_base,
                                 url_escape(request.symbol.value));
    const HttpResult answer = http_get(context.http, url, false);
    data.quotes.push_back(
        {request.investment_id, stock_quote(answer, request), answer.ok || refused_as_unknown(answer)});
  }
  // Histories stay raw bodies; the range ends at today's last second.
  for (const auto& request : plan.histories) {
    const auto url = fmt::format("{}/v8/finance/chart/{}?period1={}&period2={}&interval=1d", endpoints.chart_base,
                                 url_escape(request.symbol), unix_seconds(request.from),
                                 unix_seconds(today) + 86399);
    data.histories.push_back({request.investment_id, http_get(context.http, url, false)});
  }
  return data;
}

}  // namespace valmora::api::online
