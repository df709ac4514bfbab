#include "core/src/services/reports/balance_evolution.h"

#include "core/src/money/money.h"
#include "core/src/services/accounts/balances.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/reports/period.h"

namespace valmora::services::reports {
namespace {

constexpr auto kActiveAccounts =
    R"sql(SELECT id FROM accounts WHERE family_id = ?1 AND active = 1 ORDER BY created_at, id)sql";

}  // namespace

std::vector<BalancePoint> balance_evolution(db::Db& db, std::int32_t year, std::uint32_t month, std::uint32_t months) {
  const std::vector<ReportMonth> run = month_list(year, month, months);
  const std::string family = current_family_id(db);
  std::vector<std::string> account_ids;
  db.query(kActiveAccounts, [&](const db::Row& row) { account_ids.push_back(row.text(0)); }, family);

  std::vector<BalancePoint> points;
  points.reserve(run.size());
  for (const ReportMonth& m : run) {
    BalancePoint p{m.year, m.month, last_day_text(m.year, m.month), 0, 0};
    for (const std::string& id : account_ids) {
      if (const auto balance = accounts::account_balance_at(db, id, p.date)) {
        p.balance = money::add_money(p.balance, *balance);
        ++p.accounts;
      }
    }
    points.push_back(std::move(p));
  }
  return points;
}

}  // namespace valmora::services::reports
