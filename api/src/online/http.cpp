/*
 * Performs single blocking GETs through libcurl and turns every outcome into an HttpResult, along
 * with the text and number helpers the fetchers use. http_get makes one easy handle per call and
 * points curl's callbacks at a Transfer. on_header fixes the final status and aborts error answers
 * before their body, on_body appends under a size cap, and on_progress polls the caller's stop
 * flag. The outcome is then sorted into body, refusal with status, unreadable answer or no
 * connection. Bodies are repaired to valid UTF-8, JSON is parsed without exceptions behind a
 * nesting guard, and prices become integer cents.
 */
#include "api/src/online/http.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>

#include "core/src/text/text.h"

namespace valmora::api::online {

namespace {

using nlohmann::json;

// Cap on decoded body bytes; past it the transfer is aborted and reported as unreadable.
constexpr std::size_t kMaxBodyBytes = 10485760;
constexpr std::string_view kUserAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Valmora/1.4";
// No answer of the four services nests anywhere near this deep; deeper text is refused before
// the recursive parser sees it.
constexpr int kMaxJsonDepth = 256;

void init_curl_once() {
  static std::once_flag once;
  // curl_global_init is not thread-safe, so it runs once, whichever of online_context_for or
  // http_get comes first.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Per-call state shared by the header and body callbacks through their user pointer; it lives on
// http_get's stack for the whole perform.
struct Transfer {
  CURL* handle = nullptr;
  std::string body;
  long status = 0;
  bool final_headers = false;  // the headers of the answer that carries the body arrived
  // status_refused means on_header aborted on an error status; too_big means on_body hit the cap.
  bool status_refused = false;
  bool too_big = false;
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t length = size * count;
  const std::string_view line(data, length);
  // A blank line ends one header block. When redirects are followed, several blocks arrive; 1xx
  // interim and 3xx blocks are skipped, so the status kept belongs to the answer carrying the
  // body.
  if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && !(status >= 300 && status < 400)) {
      transfer->status = status;
      transfer->final_headers = true;
      // The status is decided here: an error answer's body is never read.
      if (status >= 400) {
        transfer->status_refused = true;
        // Returning less than length makes curl abort with a write error, which is why http_get
        // checks status_refused before the curl code.
        return 0;
      }
    }
  }
  return length;
}

// Called by libcurl while a transfer runs, at least about once a second even when nothing
// arrives: a nonzero answer aborts the transfer.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* stop = static_cast<const std::atomic<bool>*>(user);
  return stop->load() ? 1 : 0;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t length = size * count;
  // Counted after gzip inflation: curl hands over the decoded bytes.
  if (transfer->body.size() + length > kMaxBodyBytes) {
    // Returning 0 aborts the transfer; too_big then makes http_get report an unreadable answer
    // rather than no connection.
    transfer->too_big = true;
    return 0;
  }
  transfer->body.append(data, length);
  return length;
}

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Length of the valid UTF-8 sequence at `i`, or 0 with `consumed` = bytes of its broken prefix.
std::size_t utf8_sequence(std::string_view s, std::size_t i, std::size_t& consumed) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  consumed = 1;
  if (c < 0x80) return 1;
  std::size_t need = 0;
  // lo and hi bound only the second byte: E0 needs at least A0 (no overlong forms), ED at most 9F
  // (no surrogates), F0 at least 90, F4 at most 8F (nothing above U+10FFFF). C0, C1, F5 and up,
  // and stray continuation bytes fail at once.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    // A sequence cut off by the end of the input counts as broken.
    if (i + k >= s.size()) return 0;
    const unsigned char b = byte(i + k);
    const unsigned char min = k == 1 ? lo : 0x80;
    const unsigned char max = k == 1 ? hi : 0xBF;
    if (b < min || b > max) return 0;
    // consumed grows with each good continuation byte, so a truncated sequence is later replaced
    // by one U+FFFD, not one per byte.
    consumed = k + 1;
  }
  return need + 1;
}

bool only_digits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

// Production bases of the four services, used unless online_context_for accepts a test base.
OnlineEndpoints online_endpoints() {
  return {"https://api.bcb.gov.br", "https://brasilapi.com.br", "https://query1.finance.yahoo.com",
          "https://api.coingecko.com"};
}

OnlineContext online_context_for(const std::optional<std::string>& test_base) {
  init_curl_once();
  OnlineContext context{online_endpoints(), HttpOptions{}};
  // With no test base, or an empty one, the production endpoints and default options are returned.
  if (!test_base || test_base->empty()) return context;
  const std::string& base = *test_base;
  std::string_view rest;
  bool plain = false;
  // Only loopback bases are accepted, and plain http is allowed only when the base itself is http.
  if (base.starts_with("http://127.0.0.1:")) {
    rest = std::string_view(base).substr(17);
    plain = true;
  } else if (base.starts_with("https://127.0.0.1:")) {
    rest = std::string_view(base).substr(18);
  }
  unsigned port = 0;
  // The port must be one to five digits with no leading zero and at most 65535: "8080" passes,
  // while "0", "08080" and "8080/" are ignored.
  const bool port_ok = !rest.empty() && rest.size() <= 5 && only_digits(rest) && rest[0] != '0' &&
                       std::from_chars(rest.data(), rest.data() + rest.size(), port).ec == std::errc{} &&
                       port <= 65535;
  if (!port_ok) {
    std::fputs("VALMORA_TEST_ONLINE_BASE ignorado: esperado http://127.0.0.1:{porta} ou https://127.0.0.1:{porta}\n",
               stderr);
    return context;
  }
  // Every service points at the same base; the test server tells them apart by path.
  context.endpoints = {base, base, base, base};
  context.http.allow_plain_http = plain;
  return context;
}

HttpResult http_get(const HttpOptions& options, const std::string& url, bool empty_on_404) {
  init_curl_once();
  // The host, port included, names the server in every message.
  const std::string host = url_host(url);
  const auto no_connection = [&] { return HttpResult{false, fmt::format("sem conexão com {}", host)}; };
  // Without a caller flag a private one is made, so the progress callback always has a valid
  // pointer.
  const auto stop = options.stop ? options.stop : std::make_shared<std::atomic<bool>>(false);
  // A stop already requested skips the request and reads as no connection.
  if (stop->load()) return no_connection();
  std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  if (!handle) return no_connection();
  CURL* h = handle.get();
  Transfer transfer;
  transfer.handle = h;
  std::unique_ptr<curl_slist, SlistDeleter> headers(curl_slist_append(nullptr, "Accept: application/json"));
  const char* protocols = options.allow_plain_http ? "http,https" : "https";

  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  // Keeps libcurl from using signals for timeouts, which matters when transfers run on several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, options.timeout_ms);
  // Redirects are held to the same protocols, so an https request can't be redirected to plain
  // http unless plain http is allowed.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 3L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, std::string(kUserAgent).c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, options.ca_file.c_str());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  // The transfer-info callback, and with it the stop check, runs only with progress enabled.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, stop.get());

  const CURLcode code = curl_easy_perform(h);
  // A stop requested during the transfer also reads as no connection.
  if (code == CURLE_ABORTED_BY_CALLBACK) return no_connection();
  // Error statuses are caught both when on_header aborted and when curl finished anyway. With
  // empty_on_404, a 404 becomes an empty JSON list, so a series with no points is not an error.
  if (transfer.status_refused || (code == CURLE_OK && transfer.status >= 400)) {
    if (empty_on_404 && transfer.status == 404) return {true, "[]"};
    return {false, fmt::format("{} respondeu com erro {}", host, transfer.status), transfer.status};
  }
  if (code != CURLE_OK) {
    // If the final headers arrived or the body hit the cap, the server answered but the body is
    // unusable. Otherwise (no DNS, refused connection, TLS failure, timeout before headers) it
    // reads as no connection.
    if (transfer.too_big || transfer.final_headers) return {false, fmt::format("resposta ilegível de {}", host)};
    return no_connection();
  }
  return {true, sanitize_utf8(transfer.body)};
}

bool refused_as_unknown(const HttpResult& result) {
  // Client errors refuse the code itself, except 408 and 429, which are time-out and rate
  // refusals; 5xx and results without a 4xx status don't count.
  return !result.ok && result.status >= 400 && result.status < 500 && result.status != 408 && result.status != 429;
}

std::string url_host(std::string_view url) {
  std::string_view rest = url;
  if (const auto scheme = rest.find("://"); scheme != std::string_view::npos) rest = rest.substr(scheme + 3);
  if (const auto second = rest.find("://"); second != std::string_view::npos) rest = rest.substr(0, second);
  if (const auto slash = rest.find('/'); slash != std::string_view::npos) rest = rest.substr(0, slash);
  return std::string(rest);
}

std::string format_br_date(dates::Date date) {
  // Day/month/year zero-padded, as series_url sends them: 0001-01-03 gives 03/01/0001.
  return fmt::format("{:02}/{:02}/{:04}", date.day, date.month, date.year);
}

std::string url_escape(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Unreserved characters stay as they are. Every other byte, each byte of a multibyte character
    // included, becomes %XX in upper case: "^BVSP" becomes "%5EBVSP".
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out.push_back(ch);
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

std::string sanitize_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t consumed = 1;
    const std::size_t length = utf8_sequence(bytes, i, consumed);
    if (length > 0) {
      out.append(bytes.substr(i, length));
      i += length;
    } else {
      // Each broken sequence becomes one U+FFFD: E2 82 followed by "A" gives U+FFFD, then "A".
      out += "\xEF\xBF\xBD";
      i += consumed;
    }
  }
  return out;
}

json parse_answer(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  // Counts bracket nesting outside strings, following backslash escapes so an escaped quote
  // doesn't end a string. Text nested deeper than kMaxJsonDepth comes back discarded without being
  // parsed.
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return json(json::value_t::discarded);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  // Parse errors also give a discarded value instead of throwing; member() treats it as a
  // non-object.
  return json::parse(text, nullptr, false);
}

std::optional<std::int64_t> parse_fixed_decimal(std::string_view input, unsigned decimals) {
  const std::string trimmed = text::trim(input);
  std::string_view text = trimmed;
  bool negative = false;
  // One leading '-' is allowed; '+' is not.
  if (text.starts_with('-')) {
    negative = true;
    text.remove_prefix(1);
  }
  std::string_view whole = text;
  std::string_view fraction;
  if (const auto point = text.find('.'); point != std::string_view::npos) {
    whole = text.substr(0, point);
    fraction = text.substr(point + 1);
  }
  // The whole part needs digits (".5" fails) but the fraction may be empty ("5." is 5); exponents,
  // commas and a second point fail as non-digits.
  if (whole.empty() || !only_digits(whole) || !only_digits(fraction)) return std::nullopt;
  std::int64_t value = 0;
  const auto push = [&value](char digit) {
    const int d = digit - '0';
    // A digit that would overflow int64 is refused rather than wrapped.
    if (value > (std::numeric_limits<std::int64_t>::max() - d) / 10) return false;
    value = value * 10 + d;
    return true;
  };
  for (const char c : whole) {
    if (!push(c)) return std::nullopt;
  }
  // Missing fraction digits are padded with zeros: with decimals 2, "7.1" gives 710.
  for (unsigned k = 0; k < decimals; ++k) {
    if (!push(k < fraction.size() ? fraction[k] : '0')) return std::nullopt;
  }
  // Rounds half up on the first dropped digit only, on the magnitude: "12.345" gives 1235 and
  // "-1.005" gives -101.
  if (fraction.size() > decimals && fraction[decimals] >= '5') {
    if (value == std::numeric_limits<std::int64_t>::max()) return std::nullopt;
    ++value;
  }
  return negative ? -value : value;
}

std::int64_t times_100_rounded(double value) {
  // NaN gives 0. Scaled values past ±2^63 saturate, since casting them is undefined. std::round
  // takes halves away from zero.
  if (std::isnan(value)) return 0;
  const double scaled = value * 100.0;
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (scaled >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (scaled <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(std::round(scaled));
}

std::optional<std::int64_t> json_number_to_cents(const json& value) {
  std::string text;
  double number = 0;
  // Strings are parsed as written, integers through their decimal text, and floats through the
  // shortest round-trip text, so 350000.5 reads as "350000.5" and gives exactly 35000050.
  if (value.is_string()) {
    text = value.get<std::string>();
  } else if (value.is_number_integer()) {
    text = value.is_number_unsigned() ? std::to_string(value.get<std::uint64_t>())
                                      : std::to_string(value.get<std::int64_t>());
    number = value.get<double>();
  } else if (value.is_number_float()) {
    number = value.get<double>();
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    text.assign(buffer, result.ptr);
  } else {
    return std::nullopt;
  }
  // Shortest text may be scientific for very large or small floats. Then a finite, non-negative
  // JSON number is scaled in floating point, while a string with an exponent is refused.
  if (text.find_first_of("eE") != std::string::npos) {
    if (!value.is_number() || !std::isfinite(number) || number < 0) return std::nullopt;
    return times_100_rounded(number);
  }
  const auto cents = parse_fixed_decimal(text, 2);
  // Negative prices are refused.
  if (!cents || *cents < 0) return std::nullopt;
  return cents;
}

}  // namespace valmora::api::online
