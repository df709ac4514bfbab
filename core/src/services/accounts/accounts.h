#pragma once
// The family's accounts: the account record and its checks, the six account operations behind
// the account commands, the account list with balances that each of them answers, and the two
// checks every movement on an account goes through (`check_movement_account`, `parse_iso_date`).
// Every operation throws AppError; nothing is written when it does, unless the contract says
// the change was already committed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"

namespace valmora::services::accounts {

// Opening balances lie within plus or minus this bound (R$ 1 trilhão).
inline constexpr std::int64_t kOpeningBalanceLimit = 100000000000000;

enum class AccountType { Checking, Digital, Savings, Cash, Wallet, Investment, Benefit, Other };
enum class BenefitKind { Meal, Food, Flex, Fuel, Other };

// The lower-case text of a type or kind, as in JSON and in the database.
std::string_view to_text(AccountType type);
std::string_view to_text(BenefitKind kind);
// Exact readers for input: none for a text that is not one of the values.
std::optional<AccountType> account_type_from_text(std::string_view text);
std::optional<BenefitKind> benefit_kind_from_text(std::string_view text);
// Readers of stored texts: an unknown type reads as Other, an unknown kind as absent.
AccountType read_account_type(std::string_view stored);
std::optional<BenefitKind> read_benefit_kind(std::string_view stored);

// The argument record of create_account and update_account.
struct AccountInput {
  std::string name;
  std::optional<std::string> institution;
  AccountType type = AccountType::Checking;
  std::optional<std::string> owner_user_id;
  std::int64_t initial_balance = 0;
  std::string initial_balance_date;
  std::optional<BenefitKind> benefit_kind;
  std::optional<std::string> benefit_provider;
};

// The cleaned values that create and update write.
struct ValidatedAccount {
  std::string name;
  std::optional<std::string> institution;
  AccountType type = AccountType::Checking;
  std::optional<std::string> owner_user_id;
  std::int64_t initial_balance = 0;
  std::string initial_balance_date;
  std::optional<BenefitKind> benefit_kind;
  std::optional<std::string> benefit_provider;
};

// One account as answered.
struct AccountView {
  std::string id;
  std::string name;
  std::optional<std::string> institution;
  AccountType type = AccountType::Other;
  std::optional<std::string> owner_user_id;
  std::int64_t initial_balance = 0;
  std::string initial_balance_date;
  std::int64_t current_balance = 0;
  bool active = true;
  std::optional<BenefitKind> benefit_kind;
  std::optional<std::string> benefit_provider;
};

// The answer of every account command: active accounts first, each group by name (NOCASE),
// ties by id; activeTotal is the checked sum of the active accounts' current balances.
struct AccountList {
  std::vector<AccountView> accounts;
  std::int64_t active_total = 0;
};

// Cleans and checks an input, in this order: name, institution, opening balance, opening
// date, owner, benefit fields. Throws AppError{InvalidInput} with the first rule's message.
// Reads family_members only.
ValidatedAccount validate_account_input(db::Db& db, std::string_view family_id, const AccountInput& in);

// Throws AppError{InvalidInput} "já existe uma conta ativa chamada {name}" when another active
// account of the family (not `skip_id`) bears the name ignoring case.
void ensure_unique_active_account_name(db::Db& db, std::string_view family_id, std::string_view name,
                                       std::optional<std::string_view> skip_id);

// The family's account with that id (currentBalance left at 0). Throws AppError{NotFound}
// "conta não encontrada".
AccountView load_account(db::Db& db, std::string_view family_id, std::string_view account_id);

// The current family's AccountList. Throws NotFound "a família ainda não foi criada" without a
// family and InvalidInput "soma monetária excedeu o limite" when a balance or the total overflows.
AccountList load_account_list(db::Db& db);

// Writes `active` and `updated_at` of the family's account (one statement); answers whether a
// row changed.
bool set_account_active(db::Db& db, std::string_view family_id, std::string_view account_id, bool active);

// The account operations. Each runs its own database transaction where it changes rows (archive
// is one statement) and answers the refreshed list, read after the commit: should that read
// fail, the change stays committed and its error is thrown.
AccountList add_account(db::Db& db, const AccountInput& in);
AccountList edit_account(db::Db& db, std::string_view account_id, const AccountInput& in);
AccountList deactivate_account(db::Db& db, std::string_view account_id);
AccountList restore_account(db::Db& db, std::string_view account_id);
// Deletes an account nothing references. A used account (any row pointing at it, a cancelled
// entry included) is refused with the message that suggests archiving.
AccountList delete_account(db::Db& db, std::string_view account_id);

// Whether the account may carry a movement on `date`. Throws NotFound "conta não encontrada"
// (the id is not trimmed), InvalidInput "a conta {} está inativa" for an archived account other
// than `kept_account_id`, and "a conta {} começa em {dd/mm/yyyy}: ..." before the opening date.
void check_movement_account(db::Db& db, std::string_view family_id, std::string_view account_id,
                            dates::Date date, std::optional<std::string_view> kept_account_id);

// The strict reader of entry dates: exactly ten bytes "%Y-%m-%d" naming a real day, not
// trimmed. Throws AppError{InvalidInput} "{label} inválida".
dates::Date parse_iso_date(std::string_view text, std::string_view label);

// "%d/%m/%Y" of a "%Y-%m-%d" text; the text unchanged when it does not read as such a date.
std::string format_br_date(std::string_view iso_date);

// Maps one row of the account query (id, name, institution, type, owner_user_id,
// initial_balance, initial_balance_date, active, benefit_kind, benefit_provider).
AccountView read_account_row(const db::Row& row);

}  // namespace valmora::services::accounts
