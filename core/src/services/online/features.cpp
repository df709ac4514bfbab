/*
 * Keeps each online feature's switch in settings and its refresh bookkeeping in a "meta:" row of
 * the online cache. record_feature_outcome writes that row as JSON with okAt and error.
 * feature_meta reads it back into the status the interface shows, and feature_is_stale parses okAt
 * as an RFC 3339 time and measures it against the system clock. The meta key is built from the
 * settings key, so both name tables must stay in step.
 */
#include "core/src/services/online/features.h"

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "core/src/dates/clock.h"
#include "core/src/dates/dates.h"
#include "core/src/services/online/cache.h"
#include "core/src/services/settings/settings.h"
#include "core/src/text/json_depth.h"

namespace valmora::services::online {
namespace {

constexpr auto kSelectMeta = R"sql(SELECT payload, fetched_at FROM online_cache WHERE key = ?1)sql";
constexpr auto kSelectOkAt = R"sql(SELECT json_extract(payload, '$.okAt') FROM online_cache WHERE key = ?1)sql";

// The value of `count` decimal digits at text[pos..], or nothing.
std::optional<int> digits(std::string_view text, std::size_t pos, std::size_t count) {
  // Checking the bounds first makes short text read as nothing instead of reading past its end.
  if (pos + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    // Builds the value digit by digit: "2026" goes 2, 20, 202, 2026.
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// An RFC 3339 date-time ("2026-03-02T14:05:09.250Z", "2026-03-02t14:05:09-03:00") as nanoseconds
// since the epoch (128 bits: years far from today do not fit 64), or nothing when it is not one.
std::optional<__int128> parse_rfc3339_ns(std::string_view text) {
  const auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
  // Twenty characters is the shortest accepted form, "YYYY-MM-DDTHH:MM:SSZ". This check also makes
  // indices 10 through 19 safe to read below.
  if (!year || !month || !day || text.size() < 20 || text[4] != '-' || text[7] != '-') return std::nullopt;
  if (text[10] != 'T' && text[10] != 't') return std::nullopt;
  // from_ymd rejects impossible dates such as month 13, so those read as no date-time.
  const auto date = dates::Date::from_ymd(*year, *month, *day);
  const auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
  if (!date || !hour || !minute || !second || text[13] != ':' || text[16] != ':') return std::nullopt;
  // A second of 60 is let through so that a leap second parses.
  if (*hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
  std::size_t pos = 19;
  std::int64_t nanos = 0;
  if (text[pos] == '.') {
    ++pos;
    const std::size_t start = pos;
    // The first fraction digit weighs 10^8 ns: ".250" gives 2×10^8 + 5×10^7 = 250,000,000. Past
    // the ninth digit the scale reaches 0, so further digits add nothing.
    std::int64_t scale = 100000000;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      nanos += (text[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    if (pos == start) return std::nullopt;
  }
  // A time that ends right after its fraction has no zone, so it is refused.
  if (pos >= text.size()) return std::nullopt;
  std::int64_t offset_seconds = 0;
  if (text[pos] == 'Z' || text[pos] == 'z') {
    ++pos;
  } else if (text[pos] == '+' || text[pos] == '-') {
    // An offset must be exactly "±hh:mm" and must end the text.
    const auto oh = digits(text, pos + 1, 2), om = digits(text, pos + 4, 2);
    if (!oh || !om || pos + 6 != text.size() || text[pos + 3] != ':' || *oh > 23 || *om > 59) return std::nullopt;
    // "-03:00" gives -10800. Subtracting it below turns 14:05 local into 17:05 UTC.
    offset_seconds = (*oh * 3600 + *om * 60) * (text[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  const std::int64_t seconds = date->to_days() * 86400 + *hour * 3600 + *minute * 60 + *second - offset_seconds;
  // Widens to 128 bits before scaling to nanoseconds, so years far from now cannot overflow.
  return static_cast<__int128>(seconds) * 1000000000 + nanos;
}

// The callback runs only when a row exists, so a missing meta row leaves the result empty.
std::optional<std::string> previous_ok_at(db::Db& db, OnlineFeature feature) {
  std::optional<std::string> out;
  db.query(kSelectOkAt, [&](const db::Row& r) { out = r.opt_text(0); }, meta_key(feature));
  return out;
}

}  // namespace

std::string_view feature_text(OnlineFeature feature) {
  switch (feature) {
    case OnlineFeature::rates: return "rates";
    case OnlineFeature::holidays: return "holidays";
    case OnlineFeature::quotes: return "quotes";
  }
  // Reached only by a value outside the enum; it falls back to the first feature's name.
  return "rates";
}

std::string_view settings_key(OnlineFeature feature) {
  switch (feature) {
    case OnlineFeature::rates: return "online_rates";
    case OnlineFeature::holidays: return "online_holidays";
    case OnlineFeature::quotes: return "online_quotes";
  }
  return "online_rates";
}

// For example, rates gives "meta:online_rates".
std::string meta_key(OnlineFeature feature) { return "meta:" + std::string(settings_key(feature)); }

bool online_feature_enabled(db::Db& db, OnlineFeature feature) {
  const auto value = settings::get_setting(db, settings_key(feature));
  return value && *value == "1";
}

void set_online_feature(db::Db& db, OnlineFeature feature, bool enabled) {
  settings::put_setting(db, settings_key(feature), enabled ? "1" : "0");
}

OnlineStatus feature_meta(db::Db& db, OnlineFeature feature) {
  OnlineStatus status;
  status.feature = feature;
  struct MetaRow {
    std::string payload;
    std::string fetched_at;
  };
  const auto row = db.query_one(
      kSelectMeta, [](const db::Row& r) { return MetaRow{r.text(0), r.text(1)}; }, meta_key(feature));
  if (row) {
    const auto parsed = text::parse_stored_json(row->payload);
    // A payload that is not a JSON object shows the row's fetched_at and no error.
    if (!parsed.is_object()) {
      status.last_fetch = row->fetched_at;
    } else {
      std::optional<std::string> ok_at, error;
      // An okAt or error member that is not a string is ignored: {"error":7} shows fetched_at and
      // no error.
      if (const auto it = parsed.find("okAt"); it != parsed.end() && it->is_string()) ok_at = it->get<std::string>();
      if (const auto it = parsed.find("error"); it != parsed.end() && it->is_string()) error = it->get<std::string>();
      status.last_error = error;
      if (ok_at) {
        status.last_fetch = ok_at;
      } else if (!error) {
        status.last_fetch = row->fetched_at;
      }
    }
  }
  // The switch is read on its own, so a feature with no meta row still reports whether it is on.
  status.enabled = online_feature_enabled(db, feature);
  return status;
}

std::vector<OnlineStatus> load_online_statuses(db::Db& db) {
  std::vector<OnlineStatus> out;
  out.reserve(kOnlineFeatures.size());
  for (const auto feature : kOnlineFeatures) out.push_back(feature_meta(db, feature));
  return out;
}

bool feature_is_stale(db::Db& db, OnlineFeature feature) {
  const auto ok_at = previous_ok_at(db, feature);
  if (!ok_at) return true;
  const auto then = parse_rfc3339_ns(*ok_at);
  // An okAt that cannot be parsed counts as stale, so the next refresh fetches again.
  if (!then) return true;
  const __int128 now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  // Division truncates toward zero, as the whole seconds elapsed are counted.
  const __int128 elapsed = (now - *then) / 1000000000;
  // An okAt in the future makes elapsed negative, so the feature counts as fresh.
  return elapsed >= kStaleAfterSeconds;
}

void record_feature_outcome(db::Db& db, OnlineFeature feature, const std::optional<std::string>& error,
                            bool partly_done) {
  const std::string now = dates::utc_now_stamp();
  // Read before the upsert, because the upsert replaces the whole row.
  const auto previous = previous_ok_at(db, feature);
  nlohmann::json payload = nlohmann::json::object();
  if (error) {
    payload["error"] = *error;
    // A partial success moves okAt to now despite the error; a plain failure carries the earlier
    // okAt, or null.
    const auto ok_at = partly_done ? std::optional<std::string>(now) : previous;
    payload["okAt"] = ok_at ? nlohmann::json(*ok_at) : nlohmann::json(nullptr);
  } else {
    payload["okAt"] = now;
  }
  upsert_online_cache(db, meta_key(feature),
                      payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace valmora::services::online
