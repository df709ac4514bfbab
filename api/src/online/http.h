#pragma once
// The network side of the online refresh: one HTTPS GET per call (libcurl), the four services'
// base addresses, and the two number readers the online answers go through. Nothing here reads
// or writes the database.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/src/dates/dates.h"

namespace valmora::api::online {

// The four services, each "scheme://host" without a trailing slash; their paths never overlap.
struct OnlineEndpoints {
  std::string series_base;    // the central bank's time series
  std::string holidays_base;  // national holidays
  std::string chart_base;     // stock quotes and price histories
  std::string crypto_base;    // crypto prices in reais
};

// How every request is made. TLS verification is never switched off.
struct HttpOptions {
  long timeout_ms = 12000;        // one limit for the whole request
  std::string ca_file;            // trusted roots; empty = the system's
  bool allow_plain_http = false;  // only for the local test address
  // Shared by the copies of these options: once set, a request in flight is aborted (within
  // about a second) and no new one is made; both answer "sem conexão com {host}".
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
};

// Endpoints and options, built once at start-up.
struct OnlineContext {
  OnlineEndpoints endpoints;
  HttpOptions http;
};

// The fixed public services.
[[nodiscard]] OnlineEndpoints online_endpoints();

// The context for this process: the public services, or, when `test_base` is exactly
// "http://127.0.0.1:{port}" or "https://127.0.0.1:{port}", that one address for all four
// (plain http allowed for it alone). Any other non-empty value is ignored with a line on
// standard error.
[[nodiscard]] OnlineContext online_context_for(const std::optional<std::string>& test_base);

// The body text, or the error message shown to the user.
struct HttpResult {
  bool ok = false;
  std::string text;
  // The status of an answer refused with 400 or more; 0 for a body and when no answer came.
  long status = 0;
};

// Whether a refused answer says the service does not know what was asked (a client error other
// than a time-out or too many requests): asking again within hours gets the same answer.
[[nodiscard]] bool refused_as_unknown(const HttpResult& result);

// GET `url`: the body (invalid UTF-8 replaced by U+FFFD), "[]" for a 404 when `empty_on_404`,
// or one of "sem conexão com {host}", "{host} respondeu com erro {status}",
// "resposta ilegível de {host}".
[[nodiscard]] HttpResult http_get(const HttpOptions& options, const std::string& url, bool empty_on_404);

// The host part of a URL, as the messages name it.
[[nodiscard]] std::string url_host(std::string_view url);

// "%d/%m/%Y".
[[nodiscard]] std::string format_br_date(dates::Date date);

// Percent-encodes every byte but ASCII letters, digits, "-", ".", "_" and "~".
[[nodiscard]] std::string url_escape(std::string_view text);

// Invalid UTF-8 sequences become U+FFFD.
[[nodiscard]] std::string sanitize_utf8(std::string_view bytes);

// Parses an answer as JSON; discarded (is_discarded()) when it is not JSON or nests deeper than
// the answers ever do.
[[nodiscard]] nlohmann::json parse_answer(std::string_view text);

// A decimal text ("-12.345", blanks around allowed) as a whole number of 10^-decimals units,
// rounded half up on the first dropped digit; none for anything else or beyond 64 bits.
[[nodiscard]] std::optional<std::int64_t> parse_fixed_decimal(std::string_view text, unsigned decimals);

// A price in reais (a JSON number, or a text holding a decimal) as centavos; never negative.
[[nodiscard]] std::optional<std::int64_t> json_number_to_cents(const nlohmann::json& value);

// value × 100 rounded half away from zero, saturating at both ends of 64 bits (NaN gives 0).
[[nodiscard]] std::int64_t times_100_rounded(double value);

}  // namespace valmora::api::online
