#pragma once
// The three online features (rates, holidays, quotes): their switches in `settings`, the
// bookkeeping of each one's last refresh in the cache ("meta:" rows) and the status the
// interface shows. The switches belong to the whole database, not to a family. Nothing here
// touches the network or opens a transaction; database failures pass through as AppError{DbError}.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"

namespace valmora::services::online {

// In the order of every status list.
enum class OnlineFeature { rates, holidays, quotes };

inline constexpr std::array<OnlineFeature, 3> kOnlineFeatures = {OnlineFeature::rates, OnlineFeature::holidays,
                                                                 OnlineFeature::quotes};

// "rates", "holidays", "quotes".
[[nodiscard]] std::string_view feature_text(OnlineFeature feature);
// "online_rates", "online_holidays", "online_quotes".
[[nodiscard]] std::string_view settings_key(OnlineFeature feature);
// "meta:" followed by the settings key.
[[nodiscard]] std::string meta_key(OnlineFeature feature);

// A refresh counts as stale from this many seconds after its last success (12 hours).
inline constexpr long long kStaleAfterSeconds = 43200;

// On only while the switch's row holds exactly "1"; a missing row or any other text is off.
[[nodiscard]] bool online_feature_enabled(db::Db& db, OnlineFeature feature);

// Writes the switch: "1" when enabled, "0" otherwise. Nothing is fetched or deleted.
void set_online_feature(db::Db& db, OnlineFeature feature, bool enabled);

// What the interface shows of one feature.
struct OnlineStatus {
  OnlineFeature feature = OnlineFeature::rates;
  bool enabled = false;
  std::optional<std::string> last_fetch;  // time of the last success, as stored
  std::optional<std::string> last_error;  // message of the last failure, absent after a success
};

// The status of one feature from its meta row. An unreadable meta payload never fails: it
// shows the row's fetched_at as the last fetch and no error.
[[nodiscard]] OnlineStatus feature_meta(db::Db& db, OnlineFeature feature);

// The three statuses, rates, holidays and quotes in this order; the first failure is thrown.
[[nodiscard]] std::vector<OnlineStatus> load_online_statuses(db::Db& db);

// Whether a refresh should fetch the feature again: true without a meta row, without a
// readable "okAt" date-time, or when 12 hours or more have passed since it (whole seconds, cut
// toward zero). An "okAt" in the future is fresh.
[[nodiscard]] bool feature_is_stale(db::Db& db, OnlineFeature feature);

// Records a refresh's outcome in the feature's meta row: {"okAt": now} after a success;
// {"error": text, "okAt": the previous okAt or null} after a failure (a failure never moves okAt).
// A refresh whose provider answered (`partly_done`: some answers applied, the provider has no
// usable price for a code or refuses it as unknown, or a rate series applied with its implausible
// points left out) records {"error": text, "okAt": now}: the feature was refreshed, and the failing
// part waits for the next refresh like the rest instead of making every opening fetch everything
// again.
void record_feature_outcome(db::Db& db, OnlineFeature feature, const std::optional<std::string>& error,
                            bool partly_done = false);

}  // namespace valmora::services::online
