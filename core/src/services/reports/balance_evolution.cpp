/*
 * Builds a month-end balance series for the current family. month_list gives the months of the
 * run, and the family's active accounts are listed. accounts::account_balances_at then gives each
 * account's balance at every month end, as a vector aligned with `ends`. Each month's point sums
 * the accounts that have a value at that end and counts them.
 */
#include "core/src/services/reports/balance_evolution.h"

#include <optional>

#include "core/src/money/money.h"
#include "core/src/services/accounts/balances.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/reports/period.h"

namespace valmora::services::reports {
namespace {

// ?1 is the family id. The ORDER BY fixes the order of account_ids, and so the order in which the
// accounts' balances are added for each month.
constexpr auto kActiveAccounts =
    R"sql(SELECT id FROM accounts WHERE family_id = ?1 AND active = 1 ORDER BY created_at, id)sql";

}  // namespace

std::vector<BalancePoint> balance_evolution(db::Db& db, std::int32_t year, std::uint32_t month, std::uint32_t months) {
  const std::vector<ReportMonth> run = month_list(year, month, months);
  const std::string family = current_family_id(db);
  std::vector<std::string> account_ids;
  db.query(kActiveAccounts, [&](const db::Row& row) { account_ids.push_back(row.text(0)); }, family);

  std::vector<std::string> ends;
  ends.reserve(run.size());
  for (const ReportMonth& m : run) ends.push_back(last_day_text(m.year, m.month));
  // Each account's balances at every month end in one pass over its entries.
  std::vector<std::vector<std::optional<std::int64_t>>> balances;
  balances.reserve(account_ids.size());
  // balances[k][i] is account k's balance at ends[i], so the index i used below picks the same
  // month for every account.
  for (const std::string& id : account_ids) balances.push_back(accounts::account_balances_at(db, id, ends));

  std::vector<BalancePoint> points;
  points.reserve(run.size());
  for (std::size_t i = 0; i < run.size(); ++i) {
    BalancePoint p{run[i].year, run[i].month, ends[i], 0, 0};
    for (const auto& account : balances) {
      // An empty optional leaves the account out of both the month's sum and its count. A month
      // where no account has a value gives balance 0 and accounts 0.
      if (const auto& balance = account[i]) {
        // add_money throws the money-sum error on overflow, which ends the whole report.
        p.balance = money::add_money(p.balance, *balance);
        ++p.accounts;
      }
    }
    points.push_back(std::move(p));
  }
  return points;
}

}  // namespace valmora::services::reports
