#include "core/src/services/history/history.h"

#include <algorithm>

#include "core/src/error/app_error.h"
#include "core/src/services/history/render.h"

namespace valmora::services::history {

namespace {

// ?1 is the JSON array of the audited tables; an absent filter (NULL) passes every row. The
// dates compare the row's stamp turned into the computer's local date. The rows are read newest
// first along an index in that order, so a page reads its own rows and stops: the log's own
// order (its ids) when neither the user nor the table is chosen, the user's index or the
// table's index (speed script) otherwise. The cursor is a range on the id ("below ?2" is "up to
// ?2 - 1", and no cursor is "up to the largest id").
#define VALMORA_HISTORY_COLUMNS                                                        \
  "SELECT a.id, a.created_at, a.user_id, u.name, a.entity, a.entity_id, a.action, a.payload\n" \
  "FROM audit_log a LEFT JOIN users u ON u.id = a.user_id\n"
#define VALMORA_HISTORY_FILTERS                                                 \
  "  AND a.id <= COALESCE(?2 - 1, 9223372036854775807)\n"                     \
  "  AND (?5 IS NULL OR date(a.created_at, 'localtime') >= ?5)\n"            \
  "  AND (?6 IS NULL OR date(a.created_at, 'localtime') <= ?6)\n"            \
  "ORDER BY a.id DESC\n"                                                       \
  "LIMIT ?7"

constexpr auto kHistoryBatch = VALMORA_HISTORY_COLUMNS
    "WHERE +a.entity IN (SELECT value FROM json_each(?1))\n"
    "  AND (?3 IS NULL OR a.user_id = ?3)\n"
    "  AND (?4 IS NULL OR a.entity = ?4)\n" VALMORA_HISTORY_FILTERS;

constexpr auto kHistoryBatchOfUser = VALMORA_HISTORY_COLUMNS
    "WHERE a.user_id = ?3\n"
    "  AND +a.entity IN (SELECT value FROM json_each(?1))\n"
    "  AND (?4 IS NULL OR a.entity = ?4)\n" VALMORA_HISTORY_FILTERS;

constexpr auto kHistoryBatchOfTable = VALMORA_HISTORY_COLUMNS
    "WHERE a.entity = ?4\n"
    "  AND +a.entity IN (SELECT value FROM json_each(?1))\n"
    "  AND (?3 IS NULL OR a.user_id = ?3)\n" VALMORA_HISTORY_FILTERS;

#undef VALMORA_HISTORY_COLUMNS
#undef VALMORA_HISTORY_FILTERS

// Ignores the user, table and date filters on purpose: the cursor only says that older rows exist.
constexpr auto kOlderRowExists = R"sql(
SELECT EXISTS (SELECT 1 FROM audit_log WHERE entity IN (SELECT value FROM json_each(?1)) AND id < ?2))sql";

std::uint32_t effective_limit(const std::optional<std::uint32_t>& limit) {
  if (!limit) return kDefaultLimit;
  return std::clamp<std::uint32_t>(*limit, 1, kMaxLimit);
}

std::string audited_tables_json() {
  json names = json::array();
  for (const AuditedTable& t : audited_tables()) names.push_back(std::string(t.entity));
  return names.dump();
}

}  // namespace

HistoryPage load_history(db::Db& db, const HistoryFilter& filter) {
  if (filter.entity && find_audited_table(*filter.entity) == nullptr) {
    throw invalid_input("tipo de registro desconhecido");
  }
  if (filter.from && filter.to && *filter.from > *filter.to) {
    throw invalid_input("a data inicial é depois da final");
  }
  const std::uint32_t limit = effective_limit(filter.limit);
  const std::string tables = audited_tables_json();

  HistoryContext ctx{db, {}};
  HistoryPage page;
  std::optional<std::int64_t> cursor = filter.before;
  const char* const batch_sql = filter.entity    ? kHistoryBatchOfTable
                                : filter.user_id ? kHistoryBatchOfUser
                                                 : kHistoryBatch;
  for (;;) {
    std::vector<AuditRow> batch;
    db.query(
        batch_sql,
        [&](const db::Row& r) {
          batch.push_back(AuditRow{r.int64(0), r.text(1), r.opt_text(2), r.opt_text(3), r.text(4), r.opt_text(5),
                                   r.text(6), r.opt_text(7)});
        },
        tables, cursor, filter.user_id, filter.entity, filter.from, filter.to, kBatchRows);

    for (const AuditRow& row : batch) {
      cursor = row.id;
      if (auto entry = build_history_entry(ctx, row)) page.entries.push_back(std::move(*entry));
      if (page.entries.size() == limit) {
        if (db.query_int(kOlderRowExists, tables, row.id).value_or(0) != 0) page.next_before = row.id;
        return page;
      }
    }
    if (static_cast<std::int64_t>(batch.size()) < kBatchRows) return page;
  }
}

}  // namespace valmora::services::history
