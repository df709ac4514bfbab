// Commands of expense sharing and the settlements between members.
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/src/services/sharing/sharing.h"
#include "src/commands/command.h"
#include "src/commands/tables.h"

namespace valmora::commands {

namespace sharing = services::sharing;

// Registers the commands that divide an expense among family members and record settlements
// between them. The Describe specializations give the sharing service's types their JSON field
// names, so that share lists and settlement input can be read and views and overviews written out.
// Each handler passes ctx.db and its arguments to the service. add_settlement and undo_settlement
// answer a whole fresh overview rather than the single settlement.
template <>
struct Describe<sharing::Share> {
  using T = sharing::Share;
  static constexpr auto describe() { return record("Share", field("userId", &T::user_id), field("amount", &T::amount)); }
};

template <>
struct Describe<sharing::ShareView> {
  using T = sharing::ShareView;
  // ShareView uses the same two JSON names as Share, so a get_shares reply has the same shape as
  // set_shares input.
  static constexpr auto describe() {
    return record("ShareView", field("userId", &T::user_id), field("amount", &T::amount));
  }
};

template <>
struct Describe<sharing::SettlementInput> {
  using T = sharing::SettlementInput;
  static constexpr auto describe() {
    return record("SettlementInput", field("fromUserId", &T::from_user_id), field("toUserId", &T::to_user_id),
                  field("amount", &T::amount), field("date", &T::date), field("notes", &T::notes));
  }
};

template <>
struct Describe<sharing::MemberBalance> {
  using T = sharing::MemberBalance;
  static constexpr auto describe() {
    // paid, share and balance are in cents. In the tests, Ana pays 10000 with a share of 5000, so
    // her balance is 5000, while Bruno pays 0 with a share of 5000, so his is -5000.
    return record("MemberBalance", field("userId", &T::user_id), field("name", &T::name), field("paid", &T::paid),
                  field("share", &T::share), field("balance", &T::balance));
  }
};

template <>
struct Describe<sharing::Debt> {
  using T = sharing::Debt;
  static constexpr auto describe() {
    // A debt runs from the member who owes to the one owed. With the balances above, Bruno owes
    // Ana 5000.
    return record("Debt", field("fromUserId", &T::from_user_id), field("fromName", &T::from_name),
                  field("toUserId", &T::to_user_id), field("toName", &T::to_name), field("amount", &T::amount));
  }
};

template <>
struct Describe<sharing::SettlementView> {
  using T = sharing::SettlementView;
  static constexpr auto describe() {
    return record("SettlementView", field("id", &T::id), field("fromUserId", &T::from_user_id),
                  field("fromName", &T::from_name), field("toUserId", &T::to_user_id), field("toName", &T::to_name),
                  field("amount", &T::amount), field("date", &T::date), field("notes", &T::notes));
  }
};

template <>
struct Describe<sharing::SharingOverview> {
  using T = sharing::SharingOverview;
  static constexpr auto describe() {
    // The tests show that sharedCount also counts pending shared entries, even though these leave
    // every balance at 0.
    return record("SharingOverview", field("members", &T::members), field("debts", &T::debts),
                  field("settlements", &T::settlements), field("sharedCount", &T::shared_count));
  }
};

namespace {

struct TransactionIdArgs {
  // The member carries the JSON name itself, so the key is read as "transactionId".
  std::string transactionId;
  static constexpr auto describe() { return record("Args", field("transactionId", &TransactionIdArgs::transactionId)); }
};

struct SetSharesArgs {
  std::string transactionId;
  std::vector<sharing::Share> shares;
  static constexpr auto describe() {
    return record("Args", field("transactionId", &SetSharesArgs::transactionId), field("shares", &SetSharesArgs::shares));
  }
};

struct SettlementArgs {
  // The settlement fields sit nested under "input" in the arguments.
  sharing::SettlementInput input;
  static constexpr auto describe() { return record("Args", field("input", &SettlementArgs::input)); }
};

std::vector<sharing::ShareView> get_shares(Ctx& ctx, TransactionIdArgs args) {
  // An unknown id answers an empty list, whereas set_shares refuses the same id as not found.
  return sharing::get_shares(ctx.db, args.transactionId);
}

std::vector<sharing::ShareView> set_shares(Ctx& ctx, SetSharesArgs args) {
  // The service refuses negative parts, non-members, repeated members and totals that differ from
  // the expense. It drops zero parts and answers the kept parts ordered by member id. A refused
  // call leaves the earlier division in place.
  return sharing::set_shares(ctx.db, args.transactionId, args.shares);
}

sharing::SharingOverview sharing_overview(Ctx& ctx) { return sharing::load_sharing_overview(ctx.db); }

sharing::SharingOverview add_settlement(Ctx& ctx, SettlementArgs args) {
  return sharing::add_settlement(ctx.db, args.input);
}

// Undoing an unknown or already undone id is reported as not found.
sharing::SharingOverview undo_settlement(Ctx& ctx, IdArgs args) { return sharing::undo_settlement(ctx.db, args.id); }

// None of these commands is marked owner-only.
constexpr Command kSharingCommands[] = {
    command<get_shares>("get_shares"),
    command<set_shares>("set_shares"),
    command<sharing_overview>("sharing_overview"),
    command<add_settlement>("add_settlement"),
    command<undo_settlement>("undo_settlement"),
};

}  // namespace

// The span views a static table, so it stays valid for the whole run.
std::span<const Command> sharing_commands() { return kSharingCommands; }

}  // namespace valmora::commands
