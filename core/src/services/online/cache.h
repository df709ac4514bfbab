#pragma once
// The cache of online answers (`online_cache`): one row per key, written only through
// upsert_online_cache and read from here by everything that needs rates, holidays or quotes.
// Keys: "taxa:cdi", "taxa:selic", "taxa:ipca" (rate series), "feriados:{year}", "cotacao:{symbol}"
// and the features' "meta:" rows. The cache belongs to the whole database, not to a family.
#include <cstdint>
#include <map>
#include <string_view>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"

namespace valmora::services::online {

// The central bank's series kept in the cache.
enum class RateSeries { cdi, selic, ipca };

// "taxa:cdi", "taxa:selic", "taxa:ipca".
[[nodiscard]] std::string_view series_key(RateSeries series);

// Date → rate in percent × 10^6 (the fraction × 10^8: a daily 0,040168% is 40168), oldest first.
using RateMap = std::map<dates::Date, std::int64_t>;

// The cached series. No row, or a payload that is not a JSON object whose every value is an
// integer within 64 bits, reads as the empty map (never an error); members whose names are not
// dates "YYYY-MM-DD" are skipped. Database failures pass through as AppError{DbError}.
[[nodiscard]] RateMap load_cached_series(db::Db& db, RateSeries series);

// The one writer of the cache: inserts the row, or replaces the payload of an existing key and
// sets its fetched_at to now. A payload that is not valid JSON fails as AppError{DbError}.
void upsert_online_cache(db::Db& db, std::string_view key, std::string_view payload);

}  // namespace valmora::services::online
