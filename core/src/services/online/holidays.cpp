/*
 * Builds the holiday set from every cached "feriados:" row, and reads those rows only while the
 * holiday switch is on. Each payload is parsed leniently, so an unreadable row or element is
 * dropped instead of failing the command.
 */
#include "core/src/services/online/holidays.h"

#include <string>

#include <nlohmann/json.hpp>

#include "core/src/services/online/features.h"
#include "core/src/text/json_depth.h"

namespace valmora::services::online {
namespace {

constexpr auto kCachedHolidays = "SELECT payload FROM online_cache WHERE key LIKE 'feriados:%'";

void add_dates(const std::string& payload, dates::HolidaySet& set) {
  const auto parsed = text::parse_stored_json(payload);
  if (!parsed.is_array()) return;
  for (const auto& element : parsed) {
    if (!element.is_string()) continue;
    // Invalid dates are dropped, and a date repeated across years or within a row is kept once by
    // the set.
    if (const auto date = dates::Date::parse(element.get_ref<const std::string&>())) set.insert(*date);
  }
}

}  // namespace

dates::HolidaySet load_holidays(db::Db& db) {
  dates::HolidaySet set;
  // Checking the switch first means no cache row is read while the feature is off.
  if (!online_feature_enabled(db, OnlineFeature::holidays)) return set;
  db.query(kCachedHolidays, [&](const db::Row& r) { add_dates(r.text(0), set); });
  return set;
}

}  // namespace valmora::services::online
