#pragma once
// The family's other possessions (vehicles, real estate, other goods), kept by value apart from
// accounts and investments so that the net worth counts nothing twice. Every command answers the
// refreshed asset list; when it throws, nothing was written.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/error/app_error.h"

namespace valmora::services::assets {

enum class AssetType { Vehicle, RealEstate, Other };

// "vehicle", "real_estate", "other".
[[nodiscard]] std::string_view to_text(AssetType type);
// A stored text other than "vehicle" and "real_estate" reads as Other.
[[nodiscard]] AssetType read_asset_type(std::string_view stored);

struct Asset {
  std::string id;
  std::string name;
  AssetType type = AssetType::Other;
  std::int64_t current_value = 0;
  std::optional<std::string> responsible_user_id;
  bool active = true;
};

// Every asset of the current family: active first, then by name (SQLite's NOCASE, A–Z folded
// only), then by id; the checked sum of the active values.
struct AssetList {
  std::vector<Asset> assets;
  std::int64_t active_total = 0;
};

// What create_asset and update_asset receive.
struct AssetInput {
  std::string name;
  AssetType type = AssetType::Other;
  std::int64_t current_value = 0;
  std::optional<std::string> responsible_user_id;
};

// AppError{NotFound} "bem não encontrado".
[[nodiscard]] AppError asset_not_found();

// One row of the asset query: id, name, type, current_value, responsible_user_id, active.
[[nodiscard]] Asset read_asset_row(const db::Row& row);

// Throws NotFound without a family, "soma monetária excedeu o limite" on overflow.
[[nodiscard]] AssetList load_assets(db::Db& db);

// Create and update run in one transaction each and check, in this order, the name (label
// "do bem"), the value (label "o valor atual") and the responsible member.
AssetList create_asset(db::Db& db, const AssetInput& in);
// An archived asset can be edited and stays archived.
AssetList update_asset(db::Db& db, std::string_view id, const AssetInput& in);
// One statement; the value checked as in create_asset.
AssetList update_asset_value(db::Db& db, std::string_view id, std::int64_t current_value);
// Rewrites the flag even when it already holds that value.
AssetList archive_asset(db::Db& db, std::string_view id);
AssetList reactivate_asset(db::Db& db, std::string_view id);
// The owner check belongs to the caller; active and archived assets alike.
AssetList delete_asset(db::Db& db, std::string_view id);

}  // namespace valmora::services::assets
