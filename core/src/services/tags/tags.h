#pragma once
// The family's tags (free labels that entries carry beside their category) with their usage,
// and the report by tag: the confirmed income and expense of the entries carrying each tag in a
// period. Entries get their tags through the ledger; here a tag is only created, renamed and
// deleted (its links go with it). Each operation throws AppError with the first failing rule's
// message; a failed change writes nothing (each change is one statement).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"

namespace valmora::services::tags {

// The label of a tag name in the name messages ("informe o nome da tag").
inline constexpr std::string_view kTagNameLabel = "da tag";

// A tag with the number of its entries that are not cancelled.
struct TagUsage {
  std::string id;
  std::string name;
  std::int64_t usage = 0;
};

// The period of the report, both ends included, as "YYYY-MM-DD".
struct TagPeriod {
  std::string from;
  std::string to;
};

// One tag's line of the report.
struct TagReportRow {
  std::string id;
  std::string name;
  std::int64_t income = 0;   // centavos
  std::int64_t expense = 0;  // centavos
  std::int64_t count = 0;    // entries counted
};

// The current family's tags ordered by name under SQLite's NOCASE, then id. NotFound "a família
// ainda não foi criada".
[[nodiscard]] std::vector<TagUsage> list_tags_with_usage(db::Db& db);

// AppError{InvalidInput} "já existe a tag {stored name}" when a tag other than `id` has the same
// name after normalize_text (case, Latin accents and blanks ignored).
void check_tag_name_free(db::Db& db, std::string_view name, std::optional<std::string_view> id);

std::vector<TagUsage> create_tag(db::Db& db, std::string_view name);
// The name is checked before the tag is looked up; NotFound "tag não encontrada".
std::vector<TagUsage> rename_tag(db::Db& db, const std::string& id, std::string_view name);
// Deletes the tag and its links, also when entries carry it; NotFound "tag não encontrada".
std::vector<TagUsage> delete_tag(db::Db& db, const std::string& id);

// The report for the period: per tag, the confirmed incomes and expenses (card purchases
// included) dated within it, each entry's whole amount for each of its tags; tags without such
// entries are left out. Sorted by expense (largest first), then by the lower-cased name.
// Refusals: "a data inicial é inválida", "a data final é inválida", "a data inicial é depois da
// final", "soma monetária excedeu o limite".
[[nodiscard]] std::vector<TagReportRow> report_by_tag(db::Db& db, const TagPeriod& period);

}  // namespace valmora::services::tags
