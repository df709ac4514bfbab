/*
 * Stores, checks and lists the current family's accounts. Each changing operation resolves the
 * family, loads the stored row where one must exist, validates the input, checks the name against
 * other active accounts and writes, all inside one transaction. It then rebuilds the whole list
 * with fresh balances after the commit. Two tables map the type and benefit enums to the
 * lower-case texts stored in the database, in both directions. `check_movement_account` and
 * `parse_iso_date` guard a movement's account and date separately from those operations.
 */
#include "core/src/services/accounts/accounts.h"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "core/src/db/migrations.h"
#include "core/src/ids/uuid.h"
#include "core/src/money/money.h"
#include "core/src/services/accounts/balances.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/text/text.h"

namespace valmora::services::accounts {
namespace {

// Lookups in both directions scan this table linearly. The fallback in `to_text` is reached only
// for a value outside the eight listed.
constexpr std::array<std::pair<AccountType, std::string_view>, 8> kAccountTypes{{
    {AccountType::Checking, "checking"},
    {AccountType::Digital, "digital"},
    {AccountType::Savings, "savings"},
    {AccountType::Cash, "cash"},
    {AccountType::Wallet, "wallet"},
    {AccountType::Investment, "investment"},
    {AccountType::Benefit, "benefit"},
    {AccountType::Other, "other"},
}};

// Same two-way use as `kAccountTypes`, with the same "other" fallback in `to_text`.
constexpr std::array<std::pair<BenefitKind, std::string_view>, 5> kBenefitKinds{{
    {BenefitKind::Meal, "meal"},
    {BenefitKind::Food, "food"},
    {BenefitKind::Flex, "flex"},
    {BenefitKind::Fuel, "fuel"},
    {BenefitKind::Other, "other"},
}};

// The column order is the contract of `read_account_row` (indices 0 to 9). The family filter makes
// another family's id read as no row.
constexpr auto kLoadAccount = R"sql(
SELECT id, name, institution, type, owner_user_id, initial_balance, initial_balance_date, active,
       benefit_kind, benefit_provider
FROM accounts WHERE family_id = ?1 AND id = ?2)sql";

// `active DESC` puts active rows (1) before archived ones (0). NOCASE orders "banco" before
// "Caixa", and `id` breaks equal names.
constexpr auto kListAccounts = R"sql(
SELECT id, name, institution, type, owner_user_id, initial_balance, initial_balance_date, active,
       benefit_kind, benefit_provider
FROM accounts WHERE family_id = ?1
ORDER BY active DESC, name COLLATE NOCASE, id)sql";

// Yields 0 or 1, so `query_int` answers a plain membership flag.
constexpr auto kIsFamilyMember =
    "SELECT EXISTS (SELECT 1 FROM family_members WHERE family_id = ?1 AND user_id = ?2)";

// Only active rows are read; the case-insensitive comparison happens in C++ through
// `same_name_ignoring_case`.
constexpr auto kActiveNames = "SELECT id, name FROM accounts WHERE family_id = ?1 AND active = 1";

constexpr auto kInsertAccount = R"sql(
INSERT INTO accounts (id, family_id, name, institution, type, owner_user_id, initial_balance,
                      initial_balance_date, benefit_kind, benefit_provider)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10))sql";

// Entries of every type, pending or confirmed, count; cancelled ones do not.
constexpr auto kFirstMovement = R"sql(
SELECT MIN(date) FROM transactions
WHERE (account_id = ?1 OR destination_account_id = ?1) AND status <> 'cancelled')sql";

// Parameters 1 to 8 are the values, 9 the id and 10 the family; `edit_account` binds them in this
// order.
constexpr auto kUpdateAccount = R"sql(
UPDATE accounts
SET name = ?1, institution = ?2, type = ?3, owner_user_id = ?4, initial_balance = ?5,
    initial_balance_date = ?6, benefit_kind = ?7, benefit_provider = ?8,
    updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?9 AND family_id = ?10)sql";

constexpr auto kSetActive = R"sql(
UPDATE accounts SET active = ?1, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?2 AND family_id = ?3)sql";

constexpr auto kDeleteAccount = "DELETE FROM accounts WHERE id = ?1 AND family_id = ?2";

constexpr auto kMovementAccount =
    "SELECT name, active, initial_balance_date FROM accounts WHERE id = ?1 AND family_id = ?2";

// Turns an absent kind into an absent text, so non-benefit accounts bind nothing for the kind.
std::optional<std::string_view> benefit_text(const std::optional<BenefitKind>& kind) {
  if (!kind) return std::nullopt;
  return to_text(*kind);
}

}  // namespace

std::string_view to_text(AccountType type) {
  for (const auto& [value, name] : kAccountTypes) {
    if (value == type) return name;
  }
  return "other";
}

std::string_view to_text(BenefitKind kind) {
  for (const auto& [value, name] : kBenefitKinds) {
    if (value == kind) return name;
  }
  return "other";
}

// Exact and case-sensitive: "Checking" or " checking" answer nullopt.
std::optional<AccountType> account_type_from_text(std::string_view text) {
  for (const auto& [value, name] : kAccountTypes) {
    if (name == text) return value;
  }
  return std::nullopt;
}

std::optional<BenefitKind> benefit_kind_from_text(std::string_view text) {
  for (const auto& [value, name] : kBenefitKinds) {
    if (name == text) return value;
  }
  return std::nullopt;
}

// Stored text is read leniently: an unrecognised value such as "loan" becomes Other instead of
// failing the row.
AccountType read_account_type(std::string_view stored) {
  return account_type_from_text(stored).value_or(AccountType::Other);
}

std::optional<BenefitKind> read_benefit_kind(std::string_view stored) { return benefit_kind_from_text(stored); }

// `current_balance` stays 0 here; `load_account_list` fills it afterwards. A NULL or any value
// other than 1 in `active` reads as archived.
AccountView read_account_row(const db::Row& row) {
  AccountView v;
  v.id = row.text(0);
  v.name = row.text(1);
  v.institution = row.opt_text(2);
  v.type = read_account_type(row.text(3));
  v.owner_user_id = row.opt_text(4);
  v.initial_balance = row.int64(5);
  v.initial_balance_date = row.text(6);
  v.current_balance = 0;
  v.active = !row.is_null(7) && row.int64(7) == 1;
  // The kind stays absent both when the column is NULL and when its text is unknown.
  if (auto kind = row.opt_text(8)) v.benefit_kind = read_benefit_kind(*kind);
  v.benefit_provider = row.opt_text(9);
  return v;
}

// The checks run in a fixed order, so only the first failing rule's message is thrown.
ValidatedAccount validate_account_input(db::Db& db, std::string_view family_id, const AccountInput& in) {
  ValidatedAccount out;
  out.name = text::clean_name(in.name, "da conta");
  out.institution = text::clean_optional_text(in.institution, "o nome da instituição");
  // Both bounds are inclusive: ±kOpeningBalanceLimit passes, and limit + 1 fails.
  if (in.initial_balance < -kOpeningBalanceLimit || in.initial_balance > kOpeningBalanceLimit) {
    throw invalid_input("o saldo inicial está fora do limite permitido");
  }
  out.initial_balance = in.initial_balance;
  out.initial_balance_date = dates::parse_date_field(in.initial_balance_date, "a data do saldo inicial");
  // An owner that is blank after trimming means no owner and skips the membership query.
  if (in.owner_user_id) {
    std::string owner = text::trim(*in.owner_user_id);
    if (!owner.empty()) {
      // A missing result counts as 0, so it is treated as not a member.
      if (db.query_int(kIsFamilyMember, family_id, owner).value_or(0) == 0) {
        throw invalid_input("o titular precisa ser um membro da família");
      }
      out.owner_user_id = std::move(owner);
    }
  }
  out.type = in.type;
  // Benefit fields are copied only for Benefit accounts; any other type leaves them absent, so an
  // edit to Checking clears the stored kind and provider.
  if (in.type == AccountType::Benefit) {
    if (!in.benefit_kind) throw invalid_input("escolha o tipo do vale (refeição, alimentação...)");
    out.benefit_kind = in.benefit_kind;
    out.benefit_provider = text::clean_optional_text(in.benefit_provider, "o nome da operadora");
  }
  return out;
}

// `skip_id` lets an account keep its own name in other letters. For example, with "CASA" stored,
// adding "Casa" is refused, but editing that same row to "Casa" passes.
void ensure_unique_active_account_name(db::Db& db, std::string_view family_id, std::string_view name,
                                       std::optional<std::string_view> skip_id) {
  bool taken = false;
  db.query(
      kActiveNames,
      [&](const db::Row& row) {
        if (taken) return;
        if (skip_id && row.text(0) == *skip_id) return;
        if (text::same_name_ignoring_case(name, row.text(1))) taken = true;
      },
      family_id);
  if (taken) throw invalid_input(fmt::format("já existe uma conta ativa chamada {}", name));
}

AccountView load_account(db::Db& db, std::string_view family_id, std::string_view account_id) {
  // The family filter in the query makes another family's id throw NotFound, just like a missing
  // one.
  auto view = db.query_one(kLoadAccount, read_account_row, family_id, account_id);
  if (!view) throw not_found("conta não encontrada");
  return std::move(*view);
}

AccountList load_account_list(db::Db& db) {
  const std::string family = current_family_id(db);
  AccountList list;
  db.query(kListAccounts, [&](const db::Row& row) { list.accounts.push_back(read_account_row(row)); }, family);
  // The balance is computed per account after all rows are read; archived accounts get their
  // balance too, even though the total skips them.
  for (auto& account : list.accounts) account.current_balance = account_balance(db, account.id).current;
  // Only active balances are summed; for example, 1000 and 5000 active with -300 archived gives
  // 6000.
  list.active_total = money::sum_money_if(
      list.accounts, [](const AccountView& a) { return a.active; }, &AccountView::current_balance);
  return list;
}

bool set_account_active(db::Db& db, std::string_view family_id, std::string_view account_id, bool active) {
  return db.exec(kSetActive, active, account_id, family_id) > 0;
}

// The inner block ends the transaction before the list is read. Validation, the uniqueness check
// and the insert therefore see and write one consistent state.
AccountList add_account(db::Db& db, const AccountInput& in) {
  {
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    const ValidatedAccount v = validate_account_input(db, family, in);
    ensure_unique_active_account_name(db, family, v.name, std::nullopt);
    const std::string id = ids::new_uuid_v7();
    db.exec(kInsertAccount, id, family, v.name, v.institution, to_text(v.type), v.owner_user_id, v.initial_balance,
            v.initial_balance_date, benefit_text(v.benefit_kind), v.benefit_provider);
    tx.commit();
  }
  return load_account_list(db);
}

AccountList edit_account(db::Db& db, std::string_view account_id, const AccountInput& in) {
  {
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    // Loading first makes an unknown id answer NotFound before any validation message.
    const AccountView stored = load_account(db, family, account_id);
    const ValidatedAccount v = validate_account_input(db, family, in);
    // An archived account may take any name: the name is checked again when it is reactivated.
    if (stored.active) ensure_unique_active_account_name(db, family, v.name, account_id);
    // `first` is doubly optional: the outer value is empty without a row, and the inner one is
    // empty when MIN finds no movement. Plain string comparison orders "%Y-%m-%d" dates correctly.
    // For example, a first movement on 2025-03-05 refuses 2025-03-06 and accepts 2025-03-05.
    if (auto first = db.query_one(kFirstMovement, [](const db::Row& r) { return r.opt_text(0); }, account_id);
        first && *first && **first < v.initial_balance_date) {
      throw invalid_input(
          fmt::format("esta conta tem lançamentos desde {}; a data do saldo inicial não pode ser depois disso",
                      format_br_date(**first)));
    }
    db.exec(kUpdateAccount, v.name, v.institution, to_text(v.type), v.owner_user_id, v.initial_balance,
            v.initial_balance_date, benefit_text(v.benefit_kind), v.benefit_provider, account_id, family);
    tx.commit();
  }
  return load_account_list(db);
}

// Runs no explicit transaction because archiving is one statement. Repeating it rewrites the same
// value and refreshes `updated_at`.
AccountList deactivate_account(db::Db& db, std::string_view account_id) {
  const std::string family = current_family_id(db);
  (void)load_account(db, family, account_id);
  set_account_active(db, family, account_id, false);
  return load_account_list(db);
}

AccountList restore_account(db::Db& db, std::string_view account_id) {
  {
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    const AccountView stored = load_account(db, family, account_id);
    // An already active account is left untouched. An archived one must not clash with an active
    // name, because renames of archived accounts are not checked.
    if (!stored.active) {
      ensure_unique_active_account_name(db, family, stored.name, account_id);
      set_account_active(db, family, account_id, true);
    }
    tx.commit();
  }
  return load_account_list(db);
}

AccountList delete_account(db::Db& db, std::string_view account_id) {
  {
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    (void)load_account(db, family, account_id);
    // Only a foreign-key failure becomes the archive suggestion; any other error is rethrown, and
    // the uncommitted transaction writes nothing.
    try {
      db.exec(kDeleteAccount, account_id, family);
    } catch (const AppError& e) {
      if (db::is_foreign_key_error(e)) {
        throw invalid_input(
            "esta conta já foi usada e não pode ser excluída; arquive-a para escondê-la sem perder o histórico");
      }
      throw;
    }
    tx.commit();
  }
  return load_account_list(db);
}

void check_movement_account(db::Db& db, std::string_view family_id, std::string_view account_id, dates::Date date,
                            std::optional<std::string_view> kept_account_id) {
  struct Found {
    std::string name;
    bool active;
    std::string opening;
  };
  auto found = db.query_one(
      kMovementAccount,
      [](const db::Row& r) { return Found{r.text(0), !r.is_null(1) && r.int64(1) == 1, r.text(2)}; }, account_id,
      family_id);
  if (!found) throw not_found("conta não encontrada");
  // `kept_account_id` lets a movement stay on an archived account it is already on, while new use
  // of that account is refused.
  if (!found->active && !(kept_account_id && *kept_account_id == account_id)) {
    throw invalid_input(fmt::format("a conta {} está inativa", found->name));
  }
  // The stored opening date goes through the same strict reader, so a malformed stored value
  // throws "data do saldo inicial inválida".
  const dates::Date opening = parse_iso_date(found->opening, "data do saldo inicial");
  // The opening day itself is allowed. For example, with an opening of 2025-03-01, 2025-02-28 is
  // refused and 2025-03-01 passes.
  if (date < opening) {
    throw invalid_input(fmt::format("a conta {} começa em {}: o que aconteceu antes já está no saldo inicial",
                                    found->name, format_br_date(found->opening)));
  }
}

dates::Date parse_iso_date(std::string_view text, std::string_view label) {
  // The length check rejects padded or short forms such as " 2024-02-05" or "2024-2-05", whatever
  // `Date::parse` would accept.
  if (text.size() == 10) {
    if (auto d = dates::Date::parse(text)) return *d;
  }
  throw invalid_input(fmt::format("{} inválida", label));
}

std::string format_br_date(std::string_view iso_date) {
  // For example, "2025-03-05" becomes "05/03/2025"; text that does not parse is returned as it is.
  auto d = dates::Date::parse(iso_date);
  if (!d) return std::string(iso_date);
  return fmt::format("{:02}/{:02}/{:04}", d->day, d->month, d->year);
}

}  // namespace valmora::services::accounts
