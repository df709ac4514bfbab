// The asset list: ordering, the active total and the reading of stored kinds.
#include "core/src/services/assets/assets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/src/db/test_support.h"
#include "core/src/testing/test_helpers.h"

namespace valmora::services::assets {
namespace {

// Each test gets a migrated temporary database with two families. Rows put under f2 check that
// loading stays within the current family, which the expected lists show is f1.
class AssetListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.exec("INSERT INTO families (id, name, created_at) VALUES ('f1', 'Casa', '2020-01-01T00:00:00.000Z')");
    db_.exec("INSERT INTO families (id, name, created_at) VALUES ('f2', 'Outra', '2099-01-01T00:00:00.000Z')");
  }
  void put(const char* id, const char* family, const char* name, const char* type, std::int64_t value,
           int active = 1) {
    db_.exec("INSERT INTO assets (id, family_id, name, type, current_value, active) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
             id, family, name, type, value, active);
  }
  // Reduces a list to its ids so the whole order can be compared in one assertion.
  std::vector<std::string> ids(const AssetList& list) {
    std::vector<std::string> out;
    for (const auto& a : list.assets) out.push_back(a.id);
    return out;
  }

  db::Db db_ = db::open_migrated_temp_db();
};

TEST_F(AssetListTest, OrderTotalAndKinds) {
  put("a5", "f1", "casa", "real_estate", 5);
  put("a1", "f1", "Casa", "vehicle", 1);
  put("a2", "f1", "Barco", "other", 2);
  put("a3", "f1", "Ácaro", "other", 3);  // NOCASE folds A–Z only: "Á" sorts after every ASCII letter
  put("a4", "f1", "Antigo", "other", 40, 0);
  put("a6", "f2", "Da outra", "other", 100);
  const AssetList list = load_assets(db_);
  // Active rows come first. Barco sorts first, then Casa and casa, which tie under NOCASE and
  // split by id (a1 before a5), then Ácaro. The archived a4 comes last, and a6 of f2 is absent.
  EXPECT_EQ(ids(list), (std::vector<std::string>{"a2", "a1", "a5", "a3", "a4"}));
  // The total is 5 + 1 + 2 + 3. The archived 40 and the other family's 100 are left out.
  EXPECT_EQ(list.active_total, 11);
  EXPECT_EQ(list.assets[0].type, AssetType::Other);
  EXPECT_EQ(list.assets[1].type, AssetType::Vehicle);
  EXPECT_EQ(list.assets[2].type, AssetType::RealEstate);
  EXPECT_FALSE(list.assets[4].active);
}

TEST_F(AssetListTest, StoredKindOutsideTheThreeReadsAsOther) {
  EXPECT_EQ(read_asset_type("vehicle"), AssetType::Vehicle);
  EXPECT_EQ(read_asset_type("real_estate"), AssetType::RealEstate);
  EXPECT_EQ(read_asset_type("Vehicle"), AssetType::Other);
  // The table's CHECK keeps other texts out; a database edited by hand can still hold one.
  put("a1", "f1", "Carro", "vehicle", 1);
  db_.exec_script("PRAGMA ignore_check_constraints = ON; UPDATE assets SET type = 'barco';"
                  "PRAGMA ignore_check_constraints = OFF;");
  EXPECT_EQ(load_assets(db_).assets.at(0).type, AssetType::Other);
}

// INT64_MAX plus 1 cannot fit, so loading refuses the whole list rather than returning a wrapped
// total.
TEST_F(AssetListTest, ActiveTotalOverflow) {
  put("a1", "f1", "Um", "other", INT64_MAX);
  put("a2", "f1", "Dois", "other", 1);
  testing::expect_error([&] { (void)load_assets(db_); }, ErrorKind::InvalidInput, "soma monetária excedeu o limite");
}

}  // namespace
}  // namespace valmora::services::assets
