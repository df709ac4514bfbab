/*
 * Decides what an online refresh should fetch, reading only the database and filling a FetchPlan.
 * classify_quote_symbol turns a stored investment code into the symbol a service is asked for.
 * quote_requests and history_requests run it over the investments table, and cached_holiday_years
 * reads which holiday years are already cached. plan_online_refresh combines these with the
 * feature switches, the staleness checks and the cached rate series; plan_quotes_refresh builds
 * only the quotes and histories part.
 */
#include "api/src/online/plan.h"

#include <array>
#include <charconv>
#include <utility>

#include "core/src/dates/clock.h"
#include "core/src/services/online/features.h"
#include "core/src/text/text.h"

namespace valmora::api::online {

namespace {

using services::online::OnlineFeature;

// Codes longer than this are refused before any character check, so "ABCDEFGHIJKLM" (13 bytes)
// gets no symbol.
constexpr std::size_t kMaxQuoteCodeBytes = 12;
// Rates never start further back than this: from 2026-03-02 the start is 2016-03-04.
constexpr std::int64_t kRatesLookBackDays = 3650;
// A cached series whose first point lies at most this many days after the start counts as complete
// at its old end.
constexpr std::int64_t kInTimeDays = 7;
// Histories start at most this far back: from 2026-03-02 that is 2021-03-03.
constexpr std::int64_t kHistoryLookBackDays = 1825;

// Matched after upper-casing; the coin id is sent in place of the ticker.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kCryptoTickers = {{
    {"BTC", "bitcoin"},
    {"ETH", "ethereum"},
    {"SOL", "solana"},
    {"USDT", "tether"},
    {"USDC", "usd-coin"},
    {"BNB", "binancecoin"},
    {"XRP", "ripple"},
    {"ADA", "cardano"},
}};

// Only the first-created family is read; ordering by name without case, then by id, keeps the
// order stable.
constexpr auto kQuoteInvestments = R"sql(SELECT id, quote_symbol FROM investments
WHERE family_id = (SELECT id FROM families ORDER BY created_at LIMIT 1)
  AND active = 1 AND quote_symbol IS NOT NULL AND quantity_e8 > 0
ORDER BY name COLLATE NOCASE, id)sql";
// Investments that already hold a 'history' row are left out, so a history keeps being asked for
// until one is stored.
constexpr auto kHistoryInvestments = R"sql(SELECT i.id, i.quote_symbol, i.application_date FROM investments i
WHERE i.active = 1 AND i.quote_symbol IS NOT NULL AND i.quantity_e8 > 0
  AND NOT EXISTS (SELECT 1 FROM investment_values v WHERE v.investment_id = i.id AND v.source = 'history'))sql";
// SQLite's LIKE ignores the case of ASCII letters, so cached_holiday_years checks the prefix again
// in code.
constexpr auto kHolidayKeys = "SELECT key FROM online_cache WHERE key LIKE 'feriados:%'";
// MIN compares the dates as text, and the result is parsed again before use.
constexpr auto kEarliestApplication =
    "SELECT MIN(application_date) FROM investments WHERE active = 1 AND application_date IS NOT NULL";

// Plain ASCII ranges, independent of the locale.
bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

dates::Date minus_days(dates::Date date, std::int64_t days) { return dates::Date::from_days(date.to_days() - days); }

}  // namespace

std::optional<QuoteSymbol> classify_quote_symbol(std::string_view input) {
  const std::string code = text::to_upper(text::trim(input));
  if (code.empty() || code.size() > kMaxQuoteCodeBytes || !text::is_quote_symbol_text(code)) return std::nullopt;
  for (const auto& [ticker, coin] : kCryptoTickers) {
    if (code == ticker) return QuoteSymbol{QuoteKind::crypto, std::string(coin)};
  }
  // Four letters followed by one to three digits: "PETR4" and "HGLG11" qualify. "PETR1234" is too
  // long, and "PETR4.SA" has a dot at index 5, so both go out unchanged.
  bool b3 = code.size() >= 5 && code.size() <= 7;
  for (std::size_t i = 0; b3 && i < code.size(); ++i) b3 = i < 4 ? ascii_letter(code[i]) : ascii_digit(code[i]);
  return QuoteSymbol{QuoteKind::stock, b3 ? code + ".SA" : code};
}

std::vector<QuoteRequest> quote_requests(db::Db& db) {
  std::vector<QuoteRequest> requests;
  if (!services::online::online_feature_enabled(db, OnlineFeature::quotes)) return requests;
  db.query(kQuoteInvestments, [&](const db::Row& row) {
    const std::string code = row.text(1);
    // The stored code travels next to its symbol; a code that does not classify is skipped without
    // a message.
    if (auto symbol = classify_quote_symbol(code)) requests.push_back({std::move(*symbol), row.text(0), code});
  });
  return requests;
}

std::vector<HistoryRequest> history_requests(db::Db& db, dates::Date today) {
  const dates::Date floor = minus_days(today, kHistoryLookBackDays);
  std::vector<HistoryRequest> requests;
  db.query(kHistoryInvestments, [&](const db::Row& row) {
    dates::Date from = floor;
    // An application date after the floor replaces it; a missing or unparsable one keeps the
    // floor.
    if (const auto applied = row.opt_text(2)) {
      if (const auto date = dates::Date::parse(*applied); date && *date > floor) from = *date;
    }
    // An investment applied today or later has no past to fetch.
    if (from >= today) return;
    const auto symbol = classify_quote_symbol(row.text(1));
    if (!symbol || symbol->kind != QuoteKind::stock) return;
    requests.push_back({row.text(0), symbol->value, from});
  });
  return requests;
}

std::set<std::int32_t> cached_holiday_years(db::Db& db) {
  std::set<std::int32_t> years;
  db.query(kHolidayKeys, [&](const db::Row& row) {
    const std::string key = row.text(0);
    constexpr std::string_view kPrefix = "feriados:";
    if (!key.starts_with(kPrefix) || key.size() == kPrefix.size()) return;
    std::string_view rest = std::string_view(key).substr(kPrefix.size());
    // from_chars takes no '+', so one leading '+' is dropped here. A second '+' or any trailing
    // character, as in "+2027x", keeps the key from counting.
    if (rest.starts_with('+')) rest.remove_prefix(1);
    if (rest.empty() || rest.starts_with('+')) return;
    std::int32_t year = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), year);
    if (error == std::errc{} && end == rest.data() + rest.size()) years.insert(year);
  });
  return years;
}

FetchPlan plan_online_refresh(db::Db& db, const std::string& today_text, bool force) {
  using services::online::RateSeries;
  FetchPlan plan;
  const dates::Date today = dates::parse_today(today_text);
  if (services::online::online_feature_enabled(db, OnlineFeature::rates)) {
    std::optional<dates::Date> earliest;
    if (const auto text = db.query_one(kEarliestApplication, [](const db::Row& row) { return row.opt_text(0); })) {
      if (*text) {
        // An application dated today or later does not move the start.
        if (const auto date = dates::Date::parse(**text); date && *date < today) earliest = date;
      }
    }
    dates::Date start = minus_days(today, kRatesLookBackDays);
    if (earliest && *earliest > start) start = *earliest;
    const bool stale = services::online::feature_is_stale(db, OnlineFeature::rates);
    for (const auto series : {RateSeries::cdi, RateSeries::selic, RateSeries::ipca}) {
      const auto cached = services::online::load_cached_series(db, series);
      std::optional<dates::Date> last;
      std::optional<dates::Date> first;
      if (!cached.empty()) {
        first = cached.begin()->first;
        last = cached.rbegin()->first;
      }
      // With applications to cover, an empty cache, or one starting more than 7 days after the
      // start, is fetched from the start. From 2016-03-04 the limit is 2016-03-11, so a cache
      // beginning 2016-03-12 is refetched. Otherwise only newer points are asked for, and only
      // when forced or stale.
      if (earliest && (!first || first->to_days() > start.to_days() + kInTimeDays)) {
        plan.series.push_back({last, series, start});
      } else if (force || stale) {
        plan.series.push_back({last, series, std::nullopt});
      }
    }
  }
  if (services::online::online_feature_enabled(db, OnlineFeature::holidays)) {
    const auto cached = cached_holiday_years(db);
    // This year and the next, each skipped while cached unless forced.
    for (const std::int32_t year : {today.year, today.year + 1}) {
      if (force || !cached.contains(year)) plan.holiday_years.push_back(year);
    }
  }
  // quote_requests checks the switch again; histories follow the same condition.
  if (services::online::online_feature_enabled(db, OnlineFeature::quotes) &&
      (force || services::online::feature_is_stale(db, OnlineFeature::quotes))) {
    plan.quotes = quote_requests(db);
    plan.histories = history_requests(db, today);
  }
  return plan;
}

FetchPlan plan_quotes_refresh(db::Db& db, const std::string& today_text) {
  FetchPlan plan;
  plan.quotes = quote_requests(db);
  // An empty quote list, as when the quotes feature is off, also skips the histories and the date
  // parsing.
  if (plan.quotes.empty()) return plan;
  plan.histories = history_requests(db, dates::parse_today(today_text));
  return plan;
}

}  // namespace valmora::api::online
