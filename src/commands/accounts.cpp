// Commands of the accounts and their balances.
#include <span>
#include <string>
#include <vector>

#include "core/src/services/accounts/accounts.h"
#include "core/src/services/accounts/balances.h"
#include "src/commands/command.h"
#include "src/commands/tables.h"

namespace valmora::commands {

namespace accounts = services::accounts;

// Pairs each account type with the text it has in requests and replies, such as "checking"; a text
// outside this list is refused as an unknown value when the arguments are read.
template <>
struct EnumText<accounts::AccountType> {
  using E = accounts::AccountType;
  static constexpr EnumName<E> kNames[] = {{E::Checking, "checking"},     {E::Digital, "digital"},
                                           {E::Savings, "savings"},       {E::Cash, "cash"},
                                           {E::Wallet, "wallet"},         {E::Investment, "investment"},
                                           {E::Benefit, "benefit"},       {E::Other, "other"}};
};

// The benefit kinds in the same way, as "meal" or "food" in the JSON.
template <>
struct EnumText<accounts::BenefitKind> {
  using E = accounts::BenefitKind;
  static constexpr EnumName<E> kNames[] = {
      {E::Meal, "meal"}, {E::Food, "food"}, {E::Flex, "flex"}, {E::Fuel, "fuel"}, {E::Other, "other"}};
};

// Names the keys of the account input in the request, in camelCase, each bound to the member it
// fills before the service is called.
template <>
struct Describe<accounts::AccountInput> {
  using T = accounts::AccountInput;
  static constexpr auto describe() {
    return record("AccountInput", field("name", &T::name), field("institution", &T::institution),
                  field("type", &T::type), field("ownerUserId", &T::owner_user_id),
                  field("initialBalance", &T::initial_balance), field("initialBalanceDate", &T::initial_balance_date),
                  field("benefitKind", &T::benefit_kind), field("benefitProvider", &T::benefit_provider));
  }
};

// The reply's keys for one account; currentBalance and active come from the service, not from the
// input.
template <>
struct Describe<accounts::AccountView> {
  using T = accounts::AccountView;
  static constexpr auto describe() {
    return record("AccountView", field("id", &T::id), field("name", &T::name), field("institution", &T::institution),
                  field("type", &T::type), field("ownerUserId", &T::owner_user_id),
                  field("initialBalance", &T::initial_balance), field("initialBalanceDate", &T::initial_balance_date),
                  field("currentBalance", &T::current_balance), field("active", &T::active),
                  field("benefitKind", &T::benefit_kind), field("benefitProvider", &T::benefit_provider));
  }
};

// A reply with every account and activeTotal; each write command below answers this whole list
// rather than the changed account alone.
template <>
struct Describe<accounts::AccountList> {
  using T = accounts::AccountList;
  static constexpr auto describe() {
    return record("AccountList", field("accounts", &T::accounts), field("activeTotal", &T::active_total));
  }
};

template <>
struct Describe<accounts::AccountBalance> {
  using T = accounts::AccountBalance;
  static constexpr auto describe() {
    return record("AccountBalance", field("accountId", &T::account_id), field("current", &T::current),
                  field("projected", &T::projected));
  }
};

namespace {

// The create arguments carry the account under the key "input", so a request reads {"input":
// {...}}.
struct CreateArgs {
  accounts::AccountInput input;
  static constexpr auto describe() { return record("Args", field("input", &CreateArgs::input)); }
};

// Update takes the account id beside the same input object.
struct UpdateArgs {
  std::string id;
  accounts::AccountInput input;
  static constexpr auto describe() {
    return record("Args", field("id", &UpdateArgs::id), field("input", &UpdateArgs::input));
  }
};

// Each command takes the context and its read arguments, passes ctx.db to the matching service
// call and answers its result as is.
accounts::AccountList list_accounts(Ctx& ctx) { return accounts::load_account_list(ctx.db); }

accounts::AccountList create_account(Ctx& ctx, CreateArgs args) { return accounts::add_account(ctx.db, args.input); }

accounts::AccountList update_account(Ctx& ctx, UpdateArgs args) {
  return accounts::edit_account(ctx.db, args.id, args.input);
}

// Archiving maps to deactivate_account and reactivating to restore_account; both answer the list,
// where an archived account stays with active false.
accounts::AccountList archive_account(Ctx& ctx, IdArgs args) { return accounts::deactivate_account(ctx.db, args.id); }

accounts::AccountList reactivate_account(Ctx& ctx, IdArgs args) {
  return accounts::restore_account(ctx.db, args.id);
}

accounts::AccountList delete_account(Ctx& ctx, IdArgs args) { return accounts::delete_account(ctx.db, args.id); }

// Balances come back as a plain array, one entry per account, archived ones included.
std::vector<accounts::AccountBalance> get_account_balances(Ctx& ctx) {
  return accounts::load_account_balances(ctx.db);
}

// The name each command is called by; OwnerOnly::yes marks the five writes, so another member may
// only list accounts and read balances.
constexpr Command kAccountCommands[] = {
    command<list_accounts>("list_accounts"),
    command<create_account>("create_account", OwnerOnly::yes),
    command<update_account>("update_account", OwnerOnly::yes),
    command<archive_account>("archive_account", OwnerOnly::yes),
    command<reactivate_account>("reactivate_account", OwnerOnly::yes),
    command<delete_account>("delete_account", OwnerOnly::yes),
    command<get_account_balances>("get_account_balances"),
};

}  // namespace

// The table is a namespace-scope constexpr array, so the span stays valid for the whole run.
std::span<const Command> account_commands() { return kAccountCommands; }

}  // namespace valmora::commands
