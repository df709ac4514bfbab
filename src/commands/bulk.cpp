// Commands that change many entries at once and undo the latest such change.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/src/services/bulk/bulk.h"
#include "src/commands/command.h"
#include "src/commands/tables.h"

namespace valmora::commands {

namespace bulk = services::bulk;

// Three ways: an absent key keeps (the field's default), null clears, a text sets.
template <>
struct JsonType<bulk::ClearableChange> {
  // Named in the type error for a value that is neither null nor a string.
  static std::string expected() { return "a string"; }
  // Reached only for a key that is present, so the flag is true in both results. null gives a
  // change with no value, which clears. A string gives a change with that value, so an empty
  // string sets rather than clears: the tests show an empty responsibleUserId being looked up and
  // not found.
  static bulk::ClearableChange read(const json& v) {
    if (v.is_null()) return {true, std::nullopt};
    if (!v.is_string()) detail::invalid_type(v, expected());
    return {true, v.get<std::string>()};
  }
  // Writes only the value, so a change that clears comes out as null.
  static json write(const bulk::ClearableChange& c) { return c.value ? json(*c.value) : json(nullptr); }
};

// The members read through field_or_default may be absent and take their default. An empty changes
// object still parses, and the service refuses it with "escolha o que mudar". Keys not named here,
// such as "other" in the tests, are ignored.
template <>
struct Describe<bulk::BulkChanges> {
  using T = bulk::BulkChanges;
  static constexpr auto describe() {
    return record("BulkChanges", field("categoryId", &T::category_id), field_or_default("addTags", &T::add_tags),
                  field_or_default("removeTags", &T::remove_tags), field("accountId", &T::account_id),
                  field_or_default("responsibleUserId", &T::responsible_user_id),
                  field_or_default("projectId", &T::project_id), field("status", &T::status));
  }
};

// One entry left unchanged, with its description and the reason for skipping it.
template <>
struct Describe<bulk::BulkSkip> {
  using T = bulk::BulkSkip;
  static constexpr auto describe() {
    return record("BulkSkip", field("id", &T::id), field("description", &T::description),
                  field("reason", &T::reason));
  }
};

// batchId is null when no entry changed. On success, updated plus the size of skipped equals the
// number of distinct ids.
template <>
struct Describe<bulk::BulkResult> {
  using T = bulk::BulkResult;
  static constexpr auto describe() {
    return record("BulkResult", field("updated", &T::updated), field("skipped", &T::skipped),
                  field("batchId", &T::batch_id));
  }
};

namespace {

// ids may repeat and come in any order. The tests show each distinct id visited once, in ascending
// id order.
struct BulkArgs {
  std::vector<std::string> ids;
  bulk::BulkChanges changes;
  static constexpr auto describe() {
    return record("Args", field("ids", &BulkArgs::ids), field("changes", &BulkArgs::changes));
  }
};

// The id of the batch to undo. Only the newest batch not yet undone is accepted.
struct UndoArgs {
  std::string batchId;
  static constexpr auto describe() { return record("Args", field("batchId", &UndoArgs::batchId)); }
};

bulk::BulkResult bulk_update_transactions(Ctx& ctx, BulkArgs args) {
  return bulk::bulk_update_transactions(ctx.db, args.ids, args.changes);
}

// Answers the number of items in the batch record. The tests show this counts items that match no
// entry of the family.
std::int64_t undo_bulk_update(Ctx& ctx, UndoArgs args) { return bulk::undo_bulk_update(ctx.db, args.batchId); }

// The invocable names of the two bulk handlers.
constexpr Command kBulkCommands[] = {
    command<bulk_update_transactions>("bulk_update_transactions"),
    command<undo_bulk_update>("undo_bulk_update"),
};

}  // namespace

// The array has static storage, so the span stays valid for the whole program.
std::span<const Command> bulk_commands() { return kBulkCommands; }

}  // namespace valmora::commands
