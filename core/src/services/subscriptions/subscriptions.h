#pragma once
// What the family pays every month: the active monthly expense rules (known subscriptions) and
// the charges that repeat month after month among its ordinary confirmed expenses (detected
// subscriptions), with the monthly and yearly totals. Detected charges are grouped by the
// normalize_description key; the keys the user chose to ignore live in the settings row
// "subscriptions_ignored", shared by the whole database.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"

namespace valmora::services::subscriptions {

// The settings key of the ignored keys: a compact JSON array of texts, in the order ignored.
inline constexpr std::string_view kIgnoredKey = "subscriptions_ignored";

// A charge that repeated in at least three consecutive calendar months up to a recent one.
struct DetectedSubscription {
  std::string key;          // the normalised description shared by the charges
  std::string description;  // the last charge's, as typed
  std::int64_t last_amount = 0;
  std::optional<std::int64_t> previous_amount;  // the charge of the month before the last
  std::optional<std::int64_t> increase_bp;      // the rise to last_amount when 501 bp or more
  std::uint32_t months = 0;                     // the run of consecutive months, 3 or more
  std::string last_date;                        // "%Y-%m-%d"
  std::optional<std::string> account_id;
  std::optional<std::string> credit_card_id;
  std::optional<std::string> category_id;
  std::optional<std::string> source_name;  // the card's name, else the account's

  bool operator==(const DetectedSubscription&) const = default;
};

// An active monthly expense rule.
struct KnownSubscription {
  std::string recurring_id;
  std::string description;
  std::int64_t monthly_amount = 0;  // the rule's amount ÷ its interval in months (truncated)
  std::optional<std::string> source_name;

  bool operator==(const KnownSubscription&) const = default;
};

struct SubscriptionsOverview {
  std::vector<DetectedSubscription> detected;  // largest last charge first, then by key
  std::vector<KnownSubscription> known;        // by the rules' own amounts, largest first
  std::int64_t monthly_total = 0;              // every known monthly amount + every detected last amount
  std::int64_t yearly_total = 0;               // monthly_total × 12, saturated at the int64 bounds
};

// (new − previous) × 10000 ÷ previous, truncated toward zero and saturated at the int64 bounds;
// nothing without a previous amount or when it is 0.
[[nodiscard]] std::optional<std::int64_t> change_bp(std::optional<std::int64_t> previous, std::int64_t next);

// The ignored keys. A missing row, or a value that is not a JSON array of texts, reads as the
// empty list; a database failure passes through as AppError{DbError}.
[[nodiscard]] std::vector<std::string> load_ignored_subscriptions(db::Db& db);

// The overview as of `today` ("%Y-%m-%d"). Charges are the family's confirmed expenses of the
// 370 days up to today that no recurring rule generated, excluding purchases in more than one
// installment. Throws AppError{InvalidInput} "a data de hoje é inválida" before reading anything,
// NotFound "a família ainda não foi criada", InvalidInput "soma monetária excedeu o limite" when
// the monthly total overflows; a database failure passes through. Reads only.
[[nodiscard]] SubscriptionsOverview detect_subscriptions(db::Db& db, std::string_view today);

// Adds `key`, trimmed of blanks at both ends (not normalised), to the ignored keys unless it is
// empty or already there, and rewrites the settings row even when nothing was added (an
// unreadable stored list is replaced). The write stands alone, outside any transaction, and is
// done before `today` is looked at: with an invalid today the key stays stored while the error
// "a data de hoje é inválida" is thrown. Answers detect_subscriptions(today).
[[nodiscard]] SubscriptionsOverview ignore_subscription(db::Db& db, std::string_view key, std::string_view today);

}  // namespace valmora::services::subscriptions
