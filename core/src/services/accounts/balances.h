#pragma once
// Account balances are never stored: they are computed from the opening balance and the
// entries of the ledger every time they are asked for. Only reads; no transaction of its own.
//
// How an entry moves an account: income and redemption add to `account_id`; a transfer takes
// from `account_id` and adds to `destination_account_id`; expense, card_payment and investment
// take from `account_id`. Cancelled entries never count; pending ones only in `projected`.
//
// Every sum is checked: SQLite's own "integer overflow" and an overflow of the program's
// additions both throw AppError{InvalidInput} "soma monetária excedeu o limite".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/money/money.h"

namespace valmora::services::accounts {

struct AccountBalance {
  std::string account_id;
  std::int64_t current = 0;    // opening balance + net of the confirmed entries, whatever their dates
  std::int64_t projected = 0;  // current + net of the pending entries
};

// The net movement of one account over all its entries of one status ("confirmed" or
// "pending"), with no limit of date. Outside a transaction the sums read last are given again
// while no row has changed through the connection, no other connection has committed and no
// restore has copied pages over the database since (Db::generation, total_changes,
// data_version): the dashboard's readers ask for the same balances one after another.
std::int64_t account_net_movement(db::Db& db, std::string_view account_id, std::string_view status);

// Current and projected balance of one account. The family is not compared: callers pass ids
// read from the family's own accounts. Throws NotFound "conta não encontrada".
AccountBalance account_balance(db::Db& db, std::string_view account_id);

// The balance at the end of `date` (read by parse_date_field with the label "a data do saldo",
// so "a data do saldo é inválida" for a bad date), counting confirmed entries dated up to it,
// those before the opening date included. None when the account's opening date comes after
// `date`: the account did not exist yet, and each caller decides what that means (0 for the
// ledger's own needs, left out by the reports). Throws NotFound "conta não encontrada".
std::optional<std::int64_t> account_balance_at(db::Db& db, std::string_view account_id, std::string_view date);

// account_balance_at for each of `dates`, in the same order, with the same answers and errors
// (every date is read first); the entries are summed once, in ascending order of the dates,
// however many dates there are.
std::vector<std::optional<std::int64_t>> account_balances_at(db::Db& db, std::string_view account_id,
                                                             const std::vector<std::string>& dates);

// The balances of every account of the current family, archived ones included, ordered by
// created_at, then id. Without a family: an empty list. The first error ends it.
std::vector<AccountBalance> load_account_balances(db::Db& db);

// True for the database error whose library text is exactly "integer overflow".
bool is_sum_overflow(const AppError& error);

// Runs `work`, turning SQLite's "integer overflow" of an aggregate into the money-sum error.
// Any other error passes unchanged.
template <class F>
auto with_sum_overflow_check(F&& work) -> decltype(work()) {
  try {
    return work();
  } catch (const AppError& e) {
    if (is_sum_overflow(e)) throw AppError(ErrorKind::InvalidInput, std::string(money::kSumOverflowMessage));
    throw;
  }
}

}  // namespace valmora::services::accounts
