// Commands of the family's other assets (vehicles, real estate, other goods); each answers the
// refreshed asset list.
#include <span>
#include <string>

#include "core/src/services/assets/assets.h"
#include "src/commands/command.h"
#include "src/commands/tables.h"

namespace valmora::commands {

namespace assets = services::assets;

// These are the texts read and written for the asset type; "real_estate" is spelled with an
// underscore.
template <>
struct EnumText<assets::AssetType> {
  using E = assets::AssetType;
  static constexpr EnumName<E> kNames[] = {
      {E::Vehicle, "vehicle"}, {E::RealEstate, "real_estate"}, {E::Other, "other"}};
};

// The field order here fixes the array form of an asset input: name, type, currentValue,
// responsibleUserId, as assets_test sends ["Bicicleta","vehicle",7,null].
template <>
struct Describe<assets::AssetInput> {
  using T = assets::AssetInput;
  static constexpr auto describe() {
    return record("AssetInput", field("name", &T::name), field("type", &T::type),
                  field("currentValue", &T::current_value), field("responsibleUserId", &T::responsible_user_id));
  }
};

// Unlike the input, the written asset also carries its id and the active flag.
template <>
struct Describe<assets::Asset> {
  using T = assets::Asset;
  static constexpr auto describe() {
    return record("Asset", field("id", &T::id), field("name", &T::name), field("type", &T::type),
                  field("currentValue", &T::current_value), field("responsibleUserId", &T::responsible_user_id),
                  field("active", &T::active));
  }
};

template <>
struct Describe<assets::AssetList> {
  using T = assets::AssetList;
  static constexpr auto describe() {
    // The list and its activeTotal are written together as the answer of each asset command.
    return record("AssetList", field("assets", &T::assets), field("activeTotal", &T::active_total));
  }
};

namespace {

// The input is wrapped under the "input" key, so the arguments are {"input": {...}}.
struct CreateArgs {
  assets::AssetInput input;
  static constexpr auto describe() { return record("Args", field("input", &CreateArgs::input)); }
};

struct UpdateArgs {
  std::string id;
  assets::AssetInput input;
  static constexpr auto describe() {
    return record("Args", field("id", &UpdateArgs::id), field("input", &UpdateArgs::input));
  }
};

// Revaluing takes only the id and a new value, leaving the other fields of the asset as they were.
struct ValueArgs {
  std::string id;
  std::int64_t current_value = 0;
  static constexpr auto describe() {
    return record("Args", field("id", &ValueArgs::id), field("currentValue", &ValueArgs::current_value));
  }
};

// Each command hands ctx.db and its read arguments to the asset service and answers the AssetList
// it returns.
assets::AssetList list_assets(Ctx& ctx) { return assets::load_assets(ctx.db); }

assets::AssetList create_asset(Ctx& ctx, CreateArgs args) { return assets::create_asset(ctx.db, args.input); }

assets::AssetList update_asset(Ctx& ctx, UpdateArgs args) {
  return assets::update_asset(ctx.db, args.id, args.input);
}

assets::AssetList update_asset_value(Ctx& ctx, ValueArgs args) {
  return assets::update_asset_value(ctx.db, args.id, args.current_value);
}

assets::AssetList archive_asset(Ctx& ctx, IdArgs args) { return assets::archive_asset(ctx.db, args.id); }

assets::AssetList reactivate_asset(Ctx& ctx, IdArgs args) { return assets::reactivate_asset(ctx.db, args.id); }

assets::AssetList delete_asset(Ctx& ctx, IdArgs args) { return assets::delete_asset(ctx.db, args.id); }

// Of these seven commands, only delete is marked OwnerOnly::yes; archive and the edits are open to
// any member.
constexpr Command kAssetCommands[] = {
    command<list_assets>("list_assets"),
    command<create_asset>("create_asset"),
    command<update_asset>("update_asset"),
    command<update_asset_value>("update_asset_value"),
    command<archive_asset>("archive_asset"),
    command<reactivate_asset>("reactivate_asset"),
    command<delete_asset>("delete_asset", OwnerOnly::yes),
};

}  // namespace

std::span<const Command> asset_commands() { return kAssetCommands; }

}  // namespace valmora::commands
