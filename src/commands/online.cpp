// Commands of the online features: their status and their switches.
#include <span>
#include <vector>

#include "core/src/services/online/features.h"
#include "src/commands/command.h"
#include "src/commands/tables.h"

namespace valmora::commands {

namespace online = services::online;

// Each OnlineFeature value maps to its lower-case text, and parsing is case-sensitive. A bad value
// such as `Rates` is rejected with a message that lists `rates`, `holidays` and `quotes` in this
// order.
template <>
struct EnumText<online::OnlineFeature> {
  using E = online::OnlineFeature;
  static constexpr EnumName<E> kNames[] = {{E::rates, "rates"}, {E::holidays, "holidays"}, {E::quotes, "quotes"}};
};

template <>
struct Describe<online::OnlineStatus> {
  using T = online::OnlineStatus;
  static constexpr auto describe() {
    // The camelCase keys lastFetch and lastError are the names the client sees for the snake_case
    // members.
    return record("OnlineStatus", field("feature", &T::feature), field("enabled", &T::enabled),
                  field("lastFetch", &T::last_fetch), field("lastError", &T::last_error));
  }
};

namespace {

// The test passes these arguments either as an object or as an array in this field order. A
// missing `enabled` is rejected, so the defaults do not fill in absent fields.
struct SetFeatureArgs {
  online::OnlineFeature feature = online::OnlineFeature::rates;
  bool enabled = false;
  static constexpr auto describe() {
    return record("Args", field("feature", &SetFeatureArgs::feature), field("enabled", &SetFeatureArgs::enabled));
  }
};

std::vector<online::OnlineStatus> online_status(Ctx& ctx) { return online::load_online_statuses(ctx.db); }

// The change is written first and every status is then reloaded, so the reply shows the state
// after the switch.
std::vector<online::OnlineStatus> set_online_feature(Ctx& ctx, SetFeatureArgs args) {
  online::set_online_feature(ctx.db, args.feature, args.enabled);
  return online::load_online_statuses(ctx.db);
}

// The owner check on set_online_feature comes after argument parsing: a bad feature from a
// non-owner still gets an argument error.
constexpr Command kOnlineCommands[] = {
    command<online_status>("online_status"),
    command<set_online_feature>("set_online_feature", OwnerOnly::yes),
};

}  // namespace

// The table has static storage, so the returned span stays valid.
std::span<const Command> online_commands() { return kOnlineCommands; }

}  // namespace valmora::commands
