#include "core/src/services/online/cache.h"
#include "core/src/text/json_depth.h"

#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace valmora::services::online {
namespace {

constexpr auto kSelectPayload = R"sql(SELECT payload FROM online_cache WHERE key = ?1)sql";
constexpr auto kUpsert = R"sql(INSERT INTO online_cache (key, payload) VALUES (?1, ?2)
ON CONFLICT (key) DO UPDATE SET payload = excluded.payload, fetched_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))sql";

// The member's value when it is a whole number within 64 bits.
std::optional<std::int64_t> whole_number(const nlohmann::json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(u);
    }
  }
  return std::nullopt;
}

// One unreadable value spoils the whole series: a half-read series would value investments wrongly.
RateMap parse_series(const std::string& payload) {
  const auto parsed = text::parse_stored_json(payload);
  if (!parsed.is_object()) return {};
  RateMap out;
  for (const auto& [name, value] : parsed.items()) {
    const auto rate = whole_number(value);
    if (!rate) return {};
    if (const auto date = dates::Date::parse(name)) out[*date] = *rate;
  }
  return out;
}

// Reading ten years of daily rates takes about a millisecond, and a portfolio listing reads the
// same series once for each investment that follows it. The last reading of each series is kept
// beside the exact text it was read from, and used again while the stored text is the same.
struct ReadSeries {
  std::string payload;
  RateMap rates;
};
std::mutex g_read_mutex;
std::map<std::string, ReadSeries, std::less<>> g_read;  // by cache key

}  // namespace

std::string_view series_key(RateSeries series) {
  switch (series) {
    case RateSeries::cdi: return "taxa:cdi";
    case RateSeries::selic: return "taxa:selic";
    case RateSeries::ipca: return "taxa:ipca";
  }
  return "taxa:cdi";
}

RateMap load_cached_series(db::Db& db, RateSeries series) {
  const std::string_view key = series_key(series);
  auto payload = db.query_one(kSelectPayload, [](const db::Row& r) { return r.text(0); }, key);
  if (!payload) return {};
  {
    std::lock_guard lock(g_read_mutex);
    if (const auto it = g_read.find(key); it != g_read.end() && it->second.payload == *payload) return it->second.rates;
  }
  RateMap out = parse_series(*payload);
  std::lock_guard lock(g_read_mutex);
  g_read.insert_or_assign(std::string(key), ReadSeries{std::move(*payload), out});
  return out;
}

void upsert_online_cache(db::Db& db, std::string_view key, std::string_view payload) { db.exec(kUpsert, key, payload); }

}  // namespace valmora::services::online
