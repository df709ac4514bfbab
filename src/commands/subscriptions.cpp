// Commands of the subscriptions overview: the known and detected subscriptions and ignoring a
// detected one.
#include <span>
#include <string>

#include "core/src/services/subscriptions/subscriptions.h"
#include "src/commands/command.h"
#include "src/commands/tables.h"

namespace valmora::commands {

namespace subscriptions = services::subscriptions;

// Each field pairs a JSON key with a member. These keys, such as "lastAmount" and "increaseBp",
// are the ones the overview answer carries.
template <>
struct Describe<subscriptions::DetectedSubscription> {
  using T = subscriptions::DetectedSubscription;
  static constexpr auto describe() {
    return record("DetectedSubscription", field("key", &T::key), field("description", &T::description),
                  field("lastAmount", &T::last_amount), field("previousAmount", &T::previous_amount),
                  field("increaseBp", &T::increase_bp), field("months", &T::months), field("lastDate", &T::last_date),
                  field("accountId", &T::account_id), field("creditCardId", &T::credit_card_id),
                  field("categoryId", &T::category_id), field("sourceName", &T::source_name));
  }
};

template <>
struct Describe<subscriptions::KnownSubscription> {
  using T = subscriptions::KnownSubscription;
  static constexpr auto describe() {
    return record("KnownSubscription", field("recurringId", &T::recurring_id), field("description", &T::description),
                  field("monthlyAmount", &T::monthly_amount), field("sourceName", &T::source_name));
  }
};

template <>
struct Describe<subscriptions::SubscriptionsOverview> {
  using T = subscriptions::SubscriptionsOverview;
  static constexpr auto describe() {
    return record("SubscriptionsOverview", field("detected", &T::detected), field("known", &T::known),
                  field("monthlyTotal", &T::monthly_total), field("yearlyTotal", &T::yearly_total));
  }
};

namespace {

// Read from the command's JSON. "today" is the only field, and an unparsable date is refused with
// an invalid input error.
struct TodayArgs {
  TodayText today;
  static constexpr auto describe() { return record("Args", field("today", &TodayArgs::today)); }
};

// The key is handed to the service exactly as it was sent.
struct IgnoreArgs {
  std::string key;
  TodayText today;
  static constexpr auto describe() {
    return record("Args", field("key", &IgnoreArgs::key), field("today", &IgnoreArgs::today));
  }
};

// Forwards the database and today's date to detect_subscriptions and answers its result unchanged.
subscriptions::SubscriptionsOverview subscriptions_overview(Ctx& ctx, TodayArgs args) {
  return subscriptions::detect_subscriptions(ctx.db, args.today);
}

// Answers the overview the service returns after ignoring the key, so the client sees the result
// without a second call.
subscriptions::SubscriptionsOverview ignore_subscription(Ctx& ctx, IgnoreArgs args) {
  return subscriptions::ignore_subscription(ctx.db, args.key, args.today);
}

// Binds each name the client calls to its handler.
constexpr Command kSubscriptionCommands[] = {
    command<subscriptions_overview>("subscriptions_overview"),
    command<ignore_subscription>("ignore_subscription"),
};

}  // namespace

// A span over the namespace-scope array, valid for the whole program.
std::span<const Command> subscription_commands() { return kSubscriptionCommands; }

}  // namespace valmora::commands
