// The investment commands on a fixed date, with the online rates on. CTest runs this suite under
// faketime at 2025-03-11 (see src/CMakeLists.txt); run any other way, the tests skip themselves.
#include <gtest/gtest.h>

#include <string>

#include "core/src/dates/clock.h"
#include "core/src/db/test_support.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

class InvestmentCommandsAtFixedClock : public ::testing::Test {
 protected:
  void SetUp() override {
    if (dates::local_today() != dates::Date{2025, 3, 11}) GTEST_SKIP() << "runs under faketime at 2025-03-11";
    app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
    app_.invoke("set_online_feature", {{"feature", "rates"}, {"enabled", true}});
    app_.db().exec(R"(INSERT INTO online_cache (key, payload) VALUES ('taxa:cdi',
        '{"2025-03-07":40168,"2025-03-10":40168,"2025-03-11":40168,"2025-03-12":40168}'))");
  }

  static json cdb(std::string_view name) {
    return {{"name", name},          {"type", "cdb"},        {"investedAmount", 1000000}, {"currentValue", 1000000},
            {"applicationDate", "2025-03-07"}, {"indexer", "cdi"}, {"indexerPercentBp", 11000}};
  }
  static json line(const json& list, std::string_view name) {
    for (const auto& v : list["investments"]) {
      if (v["name"] == name) return v;
    }
    throw std::runtime_error("investment not in the list");
  }

  Invoker app_{db::open_migrated_temp_db()};
};

TEST_F(InvestmentCommandsAtFixedClock, SaturdayDepositAndItsUndo) {
  auto v = line(app_.invoke("create_investment", {{"input", cdb("CDB 110%")}}), "CDB 110%");
  EXPECT_EQ(v["accruedUntil"], "2025-03-06");
  const std::string id = v["id"].get<std::string>();
  // Made on the 11th, dated Saturday the 8th: it enters on Monday's rate and brings its interest.
  v = line(app_.invoke("deposit_investment", {{"id", id}, {"input", {{"amount", 50000}, {"date", "2025-03-08"}}}}),
           "CDB 110%");
  EXPECT_EQ(v["currentValue"], 1051370);
  EXPECT_EQ(v["accruedUntil"], "2025-03-11");
  EXPECT_EQ(v["investedAmount"], 1050000);
  const auto movement = app_.invoke("investment_movements", {{"id", id}})[0]["id"].get<std::int64_t>();
  v = line(app_.invoke("undo_investment_movement", {{"id", id}, {"movementId", movement}}), "CDB 110%");
  EXPECT_EQ(v["currentValue"], 1001326);
  EXPECT_EQ(v["investedAmount"], 1000000);

  // Rebuilt from the application date, the index gives the same value: no index value is shown.
  v = line(app_.invoke("rebuild_investment_from_index", {{"id", id}}), "CDB 110%");
  EXPECT_EQ(v["currentValue"], 1001326);
  EXPECT_TRUE(v["indexValue"].is_null());
  // A value typed by hand counts from yesterday on; the list shows what the index would give.
  v = line(app_.invoke("update_investment_value", {{"id", id}, {"currentValue", 990000}}), "CDB 110%");
  EXPECT_EQ(v["accruedUntil"], "2025-03-10");
  EXPECT_EQ(v["indexValue"], 1001326);

  // With the rates off, an indexed investment moves like any other.
  app_.invoke("set_online_feature", {{"feature", "rates"}, {"enabled", false}});
  v = line(app_.invoke("deposit_investment", {{"id", id}, {"input", {{"amount", 1000}, {"date", "2025-03-08"}}}}),
           "CDB 110%");
  EXPECT_EQ(v["currentValue"], 991000);
  EXPECT_EQ(app_.invoke_error("rebuild_investment_from_index", {{"id", id}}).message,
            "ligue as taxas online e atualize: a série do índice ainda não cobre a data da aplicação");
}

TEST_F(InvestmentCommandsAtFixedClock, CurrentCdiFromAShortCache) {
  EXPECT_EQ(app_.invoke("current_cdi_annual"), 1065);
}

}  // namespace
}  // namespace valmora::commands
