#pragma once
// The national holidays that the business-day rules of one command use (card due dates,
// recurring entries, the calendar, the import of statements). They come from the online cache
// and count only while the online holiday feature is switched on.
#include "core/src/dates/dates.h"
#include "core/src/db/db.h"

namespace valmora::services::online {

// The holiday set: empty while the holiday feature is off (online_feature_enabled; nothing else
// is read then); otherwise the union of the dates of every cached "feriados:<year>" row. A payload
// that is not a JSON array, and an element that is not a "%Y-%m-%d" date text, are skipped.
// Only a database failure throws (AppError{DbError}). Reads only.
[[nodiscard]] dates::HolidaySet load_holidays(db::Db& db);

}  // namespace valmora::services::online
