/*
 * Stores and reads a family's assets, scoping every statement to the family returned by
 * current_family_id. Each command validates its input, performs one write, then reloads the whole
 * list through load_assets, which also sums the active values. Create and full update validate
 * through check_input inside a db::Transaction. The value-only update, archive, reactivate and
 * delete issue one write each and turn a zero-row or false result into asset_not_found, so no list
 * is returned for an id outside the family.
 */
#include "core/src/services/assets/assets.h"

#include "core/src/db/migrations.h"
#include "core/src/ids/uuid.h"
#include "core/src/money/money.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/text/text.h"

namespace valmora::services::assets {
namespace {

// Active rows come first because active holds 1 or 0 and sorts descending. The trailing id decides
// ties that NOCASE leaves, e.g. "Casa" and "casa" fall back to id order.
constexpr auto kLoadAssets = R"sql(
SELECT id, name, type, current_value, responsible_user_id, active FROM assets
WHERE family_id = ?1 ORDER BY active DESC, name COLLATE NOCASE, id)sql";

constexpr auto kInsertAsset = R"sql(
INSERT INTO assets (id, family_id, name, type, current_value, responsible_user_id)
VALUES (?1, ?2, ?3, ?4, ?5, ?6))sql";

// ?1 and ?2 only select the row. Matching the family as well as the id makes an id of another
// family affect zero rows, which update_asset reports as not found. The active flag is not
// touched, so an archived asset stays archived.
constexpr auto kUpdateAsset = R"sql(
UPDATE assets SET name = ?3, type = ?4, current_value = ?5, responsible_user_id = ?6,
       updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND family_id = ?2)sql";

constexpr auto kUpdateAssetValue = R"sql(
UPDATE assets SET current_value = ?3, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND family_id = ?2)sql";

constexpr std::string_view kValueLabel = "o valor atual";

struct AssetValues {
  std::string name;
  std::int64_t current_value = 0;
  std::optional<std::string> responsible_user_id;
};

// The order of the checks decides which error the user sees first: name, then value, then
// responsible member. The member check reads the database for the same family the write will use.
AssetValues check_input(db::Db& db, const std::string& family, const AssetInput& in) {
  AssetValues v;
  v.name = text::clean_name(in.name, "do bem");
  v.current_value = money::check_money_limit(in.current_value, kValueLabel);
  v.responsible_user_id = check_responsible_member(db, family, in.responsible_user_id);
  return v;
}

// Shared by archive and reactivate. A false answer from set_record_active becomes asset_not_found,
// and no list is loaded.
AssetList set_active(db::Db& db, std::string_view id, bool active) {
  const std::string family = current_family_id(db);
  if (!db::set_record_active(db, db::RecordTable::Assets, family, id, active)) throw asset_not_found();
  return load_assets(db);
}

}  // namespace

std::string_view to_text(AssetType type) {
  switch (type) {
    case AssetType::Vehicle:
      return "vehicle";
    case AssetType::RealEstate:
      return "real_estate";
    case AssetType::Other:
      break;
  }
  return "other";
}

AssetType read_asset_type(std::string_view stored) {
  if (stored == "vehicle") return AssetType::Vehicle;
  if (stored == "real_estate") return AssetType::RealEstate;
  return AssetType::Other;
}

AppError asset_not_found() { return not_found("bem não encontrado"); }

Asset read_asset_row(const db::Row& row) {
  Asset a;
  a.id = row.text(0);
  a.name = row.text(1);
  a.type = read_asset_type(row.text(2));
  a.current_value = row.int64(3);
  a.responsible_user_id = row.opt_text(4);
  // Any stored value other than 1 reads as archived.
  a.active = row.int64(5) == 1;
  return a;
}

AssetList load_assets(db::Db& db) {
  const std::string family = current_family_id(db);
  AssetList list;
  db.query(kLoadAssets, [&](const db::Row& row) { list.assets.push_back(read_asset_row(row)); }, family);
  // Archived assets stay in the list but not in the total. With active values 5, 1, 2, 3 and an
  // archived 40, the total is 11. The sum is checked, so overflow throws instead of wrapping.
  list.active_total = money::sum_money_if(list.assets, &Asset::active, &Asset::current_value);
  return list;
}

AssetList create_asset(db::Db& db, const AssetInput& in) {
  // The transaction covers the family lookup, the member check and the insert, so a refusal in any
  // of them leaves no row behind.
  db::Transaction tx(db);
  const std::string family = current_family_id(db);
  const AssetValues v = check_input(db, family, in);
  db.exec(kInsertAsset, ids::new_uuid_v7(), family, v.name, to_text(in.type), v.current_value,
          v.responsible_user_id);
  tx.commit();
  // The reload runs after the commit, so the answered list includes the new row.
  return load_assets(db);
}

AssetList update_asset(db::Db& db, std::string_view id, const AssetInput& in) {
  db::Transaction tx(db);
  const std::string family = current_family_id(db);
  const AssetValues v = check_input(db, family, in);
  if (db.exec(kUpdateAsset, id, family, v.name, to_text(in.type), v.current_value, v.responsible_user_id) == 0) {
    throw asset_not_found();  // the transaction rolls back on the way out
  }
  tx.commit();
  return load_assets(db);
}

// No transaction is opened here: the range check runs before the single UPDATE, so a refused value
// writes nothing.
AssetList update_asset_value(db::Db& db, std::string_view id, std::int64_t current_value) {
  const std::string family = current_family_id(db);
  const std::int64_t value = money::check_money_limit(current_value, kValueLabel);
  if (db.exec(kUpdateAssetValue, id, family, value) == 0) throw asset_not_found();
  return load_assets(db);
}

AssetList archive_asset(db::Db& db, std::string_view id) { return set_active(db, id, false); }

AssetList reactivate_asset(db::Db& db, std::string_view id) { return set_active(db, id, true); }

// Removes active and archived rows alike. A false answer becomes asset_not_found.
AssetList delete_asset(db::Db& db, std::string_view id) {
  const std::string family = current_family_id(db);
  if (!db::delete_record(db, db::RecordTable::Assets, family, id)) throw asset_not_found();
  return load_assets(db);
}

}  // namespace valmora::services::assets
