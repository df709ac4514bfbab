#pragma once
// The change history: the rows that the change-history triggers write into `audit_log`, read
// newest first and rendered as Portuguese lines with the changed fields in display form. The
// history belongs to the whole database, not to one family; only the owner reads it (the
// command checks that). Nothing here writes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/src/db/db.h"

namespace valmora::services::history {

// Lines of a page when no limit is asked, and the most a page holds.
inline constexpr std::uint32_t kDefaultLimit = 50;
inline constexpr std::uint32_t kMaxLimit = 200;
// Rows read from the log in one batch.
inline constexpr std::int64_t kBatchRows = 300;

struct HistoryFilter {
  std::optional<std::string> user_id{};
  std::optional<std::string> entity{};   // one of the fifteen audited tables
  std::optional<std::string> from{};     // local dates "%Y-%m-%d", compared as text
  std::optional<std::string> to{};
  std::optional<std::int64_t> before{};  // only rows with a smaller id
  std::optional<std::uint32_t> limit{};  // absent 50; 0 counts as 1; above 200 as 200
};

struct HistoryChange {
  std::string field;
  std::string label;
  std::optional<std::string> old_value;
  std::optional<std::string> new_value;
  bool operator==(const HistoryChange&) const = default;
};

struct HistoryEntry {
  std::int64_t id = 0;
  std::string at;
  std::optional<std::string> user_id;
  std::optional<std::string> user_name;
  std::string entity;
  std::string entity_label;
  std::optional<std::string> entity_id;
  std::optional<std::string> record_name;
  std::string action;  // insert, update, delete, archive, restore, cancel
  std::string summary;
  std::vector<HistoryChange> changes;
};

struct HistoryPage {
  std::vector<HistoryEntry> entries;
  std::optional<std::int64_t> next_before;  // the `before` of the next page
};

// One page of the history, newest first. Checks the filter first: AppError{InvalidInput}
// "tipo de registro desconhecido" for an unknown entity, "a data inicial é depois da final" when
// from > to. Rows that produce no line (updates of hidden columns only) are passed over but move
// the cursor. `next_before` is set when the page filled and an older row of the audited tables
// exists (whatever the filters). A database failure is AppError{DbError}.
[[nodiscard]] HistoryPage load_history(db::Db& db, const HistoryFilter& filter);

}  // namespace valmora::services::history
