#pragma once
// The two online refreshes, refresh_online and refresh_quotes, as background tasks: the plan is
// made under the database lock on a worker thread, the requests run on the pool for blocking
// work with the lock released, and the answers are applied under the lock again. The call is
// answered once, when the task ends.
#include <functional>
#include <string>

#include "api/src/online/fetch.h"
#include "src/app/request_channel.h"

namespace valmora::app {
struct AppState;
}

namespace valmora::commands::online {

// The requests of one refresh: the plan and the client's date in, one answer per request out.
using Fetcher = std::function<api::online::FetchedOnlineData(const api::online::FetchPlan&, const std::string&)>;

// The fetch of the program: `context` (fixed at start-up) and fetch_online_data.
[[nodiscard]] Fetcher run_online_fetch(const api::online::OnlineContext& context);

// Starts refresh_online {today, force}; `reply` receives the RefreshResult or the error value.
void start_refresh_online(app::AppState& state, std::string today, bool force, app::ReplyFn reply,
                          Fetcher fetch = {});

// Starts refresh_quotes {today}.
void start_refresh_quotes(app::AppState& state, std::string today, app::ReplyFn reply, Fetcher fetch = {});

}  // namespace valmora::commands::online
