#pragma once
// How one row of the change history becomes a line: the audited tables with their labels, the
// column labels and articles, the display form of stored values, record names and summaries.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/history/history.h"

namespace valmora::services::history {

using json = nlohmann::json;

// An audited table: its name, the label of its lines and its name with article.
struct AuditedTable {
  std::string_view entity;
  std::string_view label;
  std::string_view with_article;
};

// The fifteen audited tables, in their fixed order.
[[nodiscard]] std::span<const AuditedTable> audited_tables();
[[nodiscard]] const AuditedTable* find_audited_table(std::string_view entity);

// What one load_history call shares: the connection and the names already looked up, keyed by
// (table, id); a miss is kept too.
struct HistoryContext {
  db::Db& db;
  std::map<std::pair<std::string, std::string>, std::optional<std::string>> names;
};

// The `name` of the row `id` of a referenced table (users, categories, accounts, projects,
// investments, credit_cards), through the cache. Nothing when no row has that id, for another
// table, or when the lookup fails.
[[nodiscard]] std::optional<std::string> lookup_reference_name(HistoryContext& ctx, std::string_view table,
                                                               const std::string& id);

// value ÷ divisor with the fraction's trailing zeros stripped and "%" after: (1250, 100) → "12,5%",
// (1500, 100) → "15%", (5, 100) → "0,05%". `divisor` is a power of ten.
[[nodiscard]] std::string format_scaled_percent(std::int64_t value, std::int64_t divisor);

// The display form of a stored value of `column`; nothing for null and empty text.
[[nodiscard]] std::optional<std::string> format_history_value(HistoryContext& ctx, std::string_view column,
                                                              const json& value);

// The Portuguese label of a column of `entity`.
[[nodiscard]] std::string column_label(std::string_view entity, std::string_view column);

// Whether `column` is never shown.
[[nodiscard]] bool is_hidden_column(std::string_view entity, std::string_view column);

// The display name of a record of `entity` from one row object; nothing when it has none.
[[nodiscard]] std::optional<std::string> history_record_name(HistoryContext& ctx, std::string_view entity,
                                                             const json& row);

// True when `changes` holds exactly one change, of `column`, and the stored old and new values
// of that column are `old_text` and `new_text` (a number compares by its digits).
[[nodiscard]] bool is_single_change_from_to(const std::vector<HistoryChange>& changes, const json& old_row,
                                            const json& new_row, std::string_view column, std::string_view old_text,
                                            std::string_view new_text);

// One audit_log row as read.
struct AuditRow {
  std::int64_t id = 0;
  std::string created_at;
  std::optional<std::string> user_id;
  std::optional<std::string> user_name;
  std::string entity;
  std::optional<std::string> entity_id;
  std::string action;
  std::optional<std::string> payload;
};

// The line of one row, or nothing when it shows nothing (another table, or an update without
// visible changes).
[[nodiscard]] std::optional<HistoryEntry> build_history_entry(HistoryContext& ctx, const AuditRow& row);

}  // namespace valmora::services::history
