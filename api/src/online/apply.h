#pragma once
// The last stage of a refresh: the fetched answers written to the database in one transaction
// (rate series, holidays, quotes, price histories), indexed investments brought to today and
// inflation-linked goals moved with the IPCA, with each attempted feature's outcome recorded.
#include <cstdint>
#include <string>
#include <vector>

#include "api/src/online/fetch.h"
#include "core/src/db/db.h"
#include "core/src/services/online/features.h"

namespace valmora::api::online {

// One stored value that a refresh changed.
struct RefreshChange {
  std::string kind;  // "investment" or "goal"
  std::string id;
  std::string name;
  std::int64_t before = 0;
  std::int64_t after = 0;
};

struct RefreshResult {
  std::vector<services::online::OnlineStatus> statuses;
  std::vector<RefreshChange> changes;
  std::vector<std::string> errors;  // one line per failed series, holiday year or quote
};

// Applies `data` (the answers to `plan`) as of `today` ("YYYY-MM-DD"). A failure of one series,
// holiday year or quote becomes a line in `errors`; any other failure is thrown and nothing of
// the call stays in the database. The caller holds the database lock.
[[nodiscard]] RefreshResult apply_online_results(db::Db& db, const FetchPlan& plan, const FetchedOnlineData& data,
                                                 const std::string& today);

// Compact JSON: {"statuses":[...],"changes":[...],"errors":[...]}, keys in that order.
[[nodiscard]] std::string serialize_refresh_result(const RefreshResult& result);

}  // namespace valmora::api::online
