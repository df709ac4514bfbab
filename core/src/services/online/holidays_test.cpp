/*
 * Checks that cached holidays count only while the switch holds exactly "1", and that the set is
 * the union of the year rows with unreadable entries skipped.
 */
#include "core/src/services/online/holidays.h"

#include <gtest/gtest.h>

#include "core/src/db/test_support.h"

namespace valmora::services::online {
namespace {

dates::Date d(int y, int m, int day) { return *dates::Date::from_ymd(y, m, day); }

class Holidays : public ::testing::Test {
 protected:
  void cache(std::string_view key, std::string_view payload) {
    db.exec("INSERT INTO online_cache (key, payload) VALUES (?1, ?2)", key, payload);
  }
  void set_switch(std::string_view value) {
    db.exec("INSERT INTO settings (key, value) VALUES ('online_holidays', ?1) "
            "ON CONFLICT (key) DO UPDATE SET value = ?1",
            value);
  }

  db::TempDb temp = db::make_temp_db();
  db::Db& db = temp.db;
};

TEST_F(Holidays, CountOnlyWhileTheFeatureIsOn) {
  cache("feriados:2025", R"(["2025-01-01","2025-04-21"])");
  EXPECT_TRUE(load_holidays(db).empty());  // no setting at all
  // The empty text is off too. set_switch upserts, so each case overwrites the one settings row.
  for (const char* off : {"0", "true", " 1", ""}) {
    set_switch(off);
    EXPECT_TRUE(load_holidays(db).empty()) << off;
  }
  set_switch("1");
  EXPECT_EQ(load_holidays(db), (dates::HolidaySet{d(2025, 1, 1), d(2025, 4, 21)}));
}

TEST_F(Holidays, UnionOfYearsSkippingWhatDoesNotRead) {
  set_switch("1");
  // Month 13, a slashed date, a number and null are skipped, and the repeated Christmas date is
  // kept once.
  cache("feriados:2025", R"(["2025-12-25","2025-13-01","25/12/2025",7,null,"2025-12-25"])");
  cache("feriados:2026", R"(["2026-01-01"])");
  // An object payload is not an array, so 2027 adds nothing.
  cache("feriados:2027", R"({"2027-01-01":true})");
  // Rows without the "feriados:" prefix are never read, even when they hold dates.
  cache("taxa:cdi", R"({"2026-02-16":1})");
  cache("meta:online_holidays", R"({"error":null,"okAt":"2026-01-02"})");
  EXPECT_EQ(load_holidays(db), (dates::HolidaySet{d(2025, 12, 25), d(2026, 1, 1)}));
}

}  // namespace
}  // namespace valmora::services::online
